#include "processing/blocks/ProcessingBlocksRegistration.h"

#include "foundation/EnumItemInfo.h"
#include "processing/blocks/TIODutyCycle.h"
#include "processing/workers/TWorkerGainOffset.h"

#include <array>
#include <cstdint>

namespace kelvara {

void RegisterProcessingBlocks()
{
    static constexpr std::array<std::uint32_t, 2> AutoGainTextIDs{0x100010, 0x100254};
    RegisterEnumItemTextIDs(&TypeInfoAutoGainSetting, AutoGainTextIDs);
    static constexpr std::array<std::uint32_t, 2> DutyTypeTextIDs{0x1001DB, 0x1001DC};
    RegisterEnumItemTextIDs(&TypeInfoDutyType, DutyTypeTextIDs);
}

} // namespace kelvara
