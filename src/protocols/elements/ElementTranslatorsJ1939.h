#pragma once

#include "protocols/elements/TCustomElementTranslator.h"

#include <cstddef>
#include <cstdint>

namespace kelvara {

// How a J1939 column shows its field.
enum class TJ1939TextKind : std::uint8_t { tkDecimal, tkHex2, tkBit };

// The J1939 fields of an extended CAN identifier (TCANMessage records), one bit field of
// dwID each. Base frames (bIDE false) show nothing, are equal to each other and sort before
// every extended frame; extended frames sort by the field.
class TCustomElementTranslatorJ1939 : public TCustomElementTranslator
{
public:
    // One column: its caption, the bits of dwID it shows and how, and its class GUID.
    struct TColumn
    {
        const char16_t *Caption;
        std::uint32_t Mask;
        TJ1939TextKind TextKind;
        const char *ClassID;
    };

    WideString GetString(PElementInfo aElementInfo) override;
    std::int32_t Compare(PElementInfo aElementInfo1, PElementInfo aElementInfo2) override;

protected:
    explicit TCustomElementTranslatorJ1939(const TColumn &column);

private:
    std::uint32_t FMask;
    TJ1939TextKind FTextKind;
};

// The columns of the classes below, in their order.
inline constexpr TCustomElementTranslatorJ1939::TColumn J1939Columns[] = {
    {u"Priority", 0x1C000000, TJ1939TextKind::tkDecimal, "{59347E7A-3B0A-4227-814B-05881EE572B9}"},
    {u"PGN", 0x03FFFF00, TJ1939TextKind::tkDecimal, "{6E4C25C3-41AE-4944-AC6F-F1926E74F5D8}"},
    {u"SourceAddress",
     0x000000FF,
     TJ1939TextKind::tkHex2,
     "{E8638147-F90D-476C-82D5-25D6601B116F}"},
    {u"Reserved", 0x02000000, TJ1939TextKind::tkBit, "{A471D5E6-415B-4A7F-8FB2-FE906948A594}"},
    {u"DataPage", 0x01000000, TJ1939TextKind::tkBit, "{AF100ADE-532C-4E47-A117-5CCE1CE41439}"},
    {u"PDU Format", 0x00FF0000, TJ1939TextKind::tkHex2, "{B2D5F2B6-8090-483F-A8DC-B7AF3BCAE2C6}"},
    {u"PDU Specific", 0x0000FF00, TJ1939TextKind::tkHex2, "{5E5BA133-F8D9-4B87-AD55-BB6D4AA24000}"},
};

template <std::size_t Index>
using TElementTranslatorJ1939Of =
    TElementTranslatorColumn<TCustomElementTranslatorJ1939, J1939Columns, Index>;

// Bits 26 to 28, in decimal.
using TElementTranslatorJ1939Priority = TElementTranslatorJ1939Of<0>;
// Bits 8 to 25 in decimal: always all 18 bits, the PDU-specific byte included.
using TElementTranslatorJ1939PGN = TElementTranslatorJ1939Of<1>;
// Bits 0 to 7 as "0x" and two hexadecimal digits.
using TElementTranslatorJ1939SourceAddress = TElementTranslatorJ1939Of<2>;
// Bit 25 as "1" or "0".
using TElementTranslatorJ1939Reserved = TElementTranslatorJ1939Of<3>;
// Bit 24 as "1" or "0".
using TElementTranslatorJ1939DataPage = TElementTranslatorJ1939Of<4>;
// Bits 16 to 23 as "0x" and two hexadecimal digits.
using TElementTranslatorJ1939PDUFormat = TElementTranslatorJ1939Of<5>;
// Bits 8 to 15 as "0x" and two hexadecimal digits.
using TElementTranslatorJ1939PDUSpecific = TElementTranslatorJ1939Of<6>;

} // namespace kelvara
