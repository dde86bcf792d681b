/*
 * Seeds the program-wide random state from the loop's clock and attaches display text IDs to the
 * input mode enumeration.
 */
#include "synthesis/SynthesisRegistration.h"

#include "foundation/EnumItemInfo.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/rtl/ProgramRandom.h"
#include "synthesis/SignalGeneratorRawTypes.h"

#include <array>
#include <cstdint>

namespace kelvara {

void RegisterSynthesis(const TMessageLoop &loop)
{
    const std::int64_t clock =
        loop.HighResolutionFrequency() > 0 ? loop.HighResolutionCounter() : loop.Milliseconds();
    // The cast drops the high half of the count, leaving its fastest-changing bits.
    SetRandomState(static_cast<std::uint32_t>(clock));
    static constexpr std::array<std::uint32_t, 2> InputModeTextIDs{0x1001F0, 0x100103};
    RegisterEnumItemTextIDs(&TypeInfoGeneratorInputMode, InputModeTextIDs);
}

} // namespace kelvara
