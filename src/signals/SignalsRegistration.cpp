/*
 * Hands a constant table of three text identifiers to the enumeration registry under the resample
 * mode's type information.
 */
#include "signals/SignalsRegistration.h"

#include "foundation/EnumItemInfo.h"
#include "signals/IWorkerResamplingMethod.h"

#include <array>
#include <cstdint>

namespace kelvara {

void RegisterSignals()
{
    static constexpr std::array<std::uint32_t, 3> ResampleModeTextIDs{0x100234, 0x10006B, 0x1000B0};
    RegisterEnumItemTextIDs(&TypeInfoResampleMode, ResampleModeTextIDs);
}

} // namespace kelvara
