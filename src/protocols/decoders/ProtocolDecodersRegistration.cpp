/*
 * Connects the decoders' enumerations with the text table, one list of text IDs for each type
 * information.
 */
#include "protocols/decoders/ProtocolDecodersRegistration.h"

#include "foundation/EnumItemInfo.h"
#include "protocols/decoders/TWorkerBitsToWord.h"
#include "protocols/decoders/TWorkerCrankshaftAngle.h"
#include "protocols/decoders/TWorkerEdgesToBoolean.h"

#include <array>
#include <cstdint>

namespace kelvara {

void RegisterProtocolDecoders()
{
    static constexpr std::array<std::uint32_t, 3> ClockEdgeTextIDs{0x100469, 0x10046A, 0x10046B};
    RegisterEnumItemTextIDs(&TypeInfoEdgesToBooleanClockEdge, ClockEdgeTextIDs);
    // The order of the IDs matters, not their size: this list runs downwards, 0x10045F before
    // 0x10045E, while the other two run upwards. Sorting it would change the list that is
    // registered.
    static constexpr std::array<std::uint32_t, 2> BitOrderTextIDs{0x10045F, 0x10045E};
    RegisterEnumItemTextIDs(&TypeInfoWorkerBitsToWordBitOrder, BitOrderTextIDs);
    static constexpr std::array<std::uint32_t, 2> TDCTextIDs{0x10044B, 0x10044C};
    RegisterEnumItemTextIDs(&TypeInfoTDC, TDCTextIDs);
}

} // namespace kelvara
