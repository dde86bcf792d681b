#include "processing/blocks/ProcessingBlocksRegistration.h"

#include "foundation/EnumItemInfo.h"
#include "processing/blocks/TIOAccumulators.h"
#include "processing/blocks/TSourceSignalGenerator.h"
#include "processing/workers/TWorkerGainOffset.h"

#include <array>
#include <cstdint>

namespace kelvara {

void RegisterProcessingBlocks()
{
    static constexpr std::array<std::uint32_t, 2> AutoGainTextIDs{0x100010, 0x100254};
    RegisterEnumItemTextIDs(&TypeInfoAutoGainSetting, AutoGainTextIDs);
    // Sine, triangle, square, noise.
    static constexpr std::array<std::uint32_t, 4> SignalTypeTextIDs{
        0x100011, 0x100012, 0x100013, 0x100015};
    RegisterEnumItemTextIDs(&TypeInfoSignalTypeSoft, SignalTypeTextIDs);
    static constexpr std::array<std::uint32_t, 2> MinimumMaximumTextIDs{0x100056, 0x100057};
    RegisterEnumItemTextIDs(&TypeInfoMinimumMaximum, MinimumMaximumTextIDs);
}

} // namespace kelvara
