/*
 * Maps a coupling to a text identifier and that to a unit text, with identifier 0 standing for no
 * unit. The bit form is reduced to the ordinal form and the display forms convert the plain
 * results, so the mapping itself lives in one switch.
 */
#include "instruments/hw/CouplingUnitTexts.h"

#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"

#include <bit>

namespace kelvara {

namespace {

constexpr std::uint32_t VoltTextID = 0x1000A4;
constexpr std::uint32_t AmpereTextID = 0x1000A5;
constexpr std::uint32_t OhmTextID = 0x1000A6;

WideString UnitOrUnknown(std::uint32_t textID)
{
    return textID == 0 ? WideString(u"?") : GlobalUnitText(textID);
}

std::uint32_t CouplingTextID(std::int32_t coupling) noexcept
{
    switch (coupling) {
    case 0:
    case 1:
        return VoltTextID;
    case 2:
    case 3:
        return AmpereTextID;
    case 4:
        return OhmTextID;
    default:
        return 0;
    }
}

} // namespace

WideString CouplingUnitText(std::int32_t coupling)
{
    return UnitOrUnknown(CouplingTextID(coupling));
}

// For example, 8 has its only bit at position 3 and gives ampere, while 3 has two bits and gives
// "?".
WideString ValueKindUnitText(std::uint32_t couplingBit)
{
    // A single bit stands for the coupling of its ordinal; 0 and combinations for none.
    return std::has_single_bit(couplingBit) ? CouplingUnitText(std::countr_zero(couplingBit))
                                            : UnitOrUnknown(0);
}

WideString CouplingDisplayUnitText(std::int32_t coupling)
{
    return UnitToDisplayText(CouplingUnitText(coupling));
}

WideString ValueKindDisplayUnitText(std::uint32_t couplingBit)
{
    return UnitToDisplayText(ValueKindUnitText(couplingBit));
}

} // namespace kelvara
