/*
 * Hands RegisterEnumItemTextIDs one list of text numbers for each of six enumerations, paired with
 * the type information that identifies the enumeration. The calls share no data here.
 */
#include "processing/blocks/ProcessingBlocksRegistration.h"

#include "foundation/EnumItemInfo.h"
#include "processing/blocks/TIOAccumulators.h"
#include "processing/blocks/TIODataCollector.h"
#include "processing/blocks/TIODutyCycle.h"
#include "processing/blocks/TSourceSignalGenerator.h"
#include "processing/workers/TWorkerGainOffset.h"

#include <array>
#include <cstdint>

namespace kelvara {

void RegisterProcessingBlocks()
{
    // The place in a list is what ties a text to an enumeration value, so a value added or moved
    // in the enumeration needs the same change in its list. Being static, the arrays outlive this
    // call, even if the registry keeps a view of them.
    static constexpr std::array<std::uint32_t, 2> AutoGainTextIDs{0x100010, 0x100254};
    RegisterEnumItemTextIDs(&TypeInfoAutoGainSetting, AutoGainTextIDs);
    static constexpr std::array<std::uint32_t, 2> DutyTypeTextIDs{0x1001DB, 0x1001DC};
    RegisterEnumItemTextIDs(&TypeInfoDutyType, DutyTypeTextIDs);
    static constexpr std::array<std::uint32_t, 2> FillModeTextIDs{0x10019B, 0x10019C};
    RegisterEnumItemTextIDs(&TypeInfoDataCollectorFillMode, FillModeTextIDs);
    static constexpr std::array<std::uint32_t, 6> FullOptionTextIDs{
        0x10019E, 0x1000E7, 0x1000D7, 0x10045A, 0x10019F, 0};
    RegisterEnumItemTextIDs(&TypeInfoDataCollectorFullOption, FullOptionTextIDs);
    // Sine, triangle, square, noise.
    static constexpr std::array<std::uint32_t, 4> SignalTypeTextIDs{
        0x100011, 0x100012, 0x100013, 0x100015};
    RegisterEnumItemTextIDs(&TypeInfoSignalTypeSoft, SignalTypeTextIDs);
    static constexpr std::array<std::uint32_t, 2> MinimumMaximumTextIDs{0x100056, 0x100057};
    RegisterEnumItemTextIDs(&TypeInfoMinimumMaximum, MinimumMaximumTextIDs);
}

} // namespace kelvara
