#include "instruments/InstrumentsRegistration.h"

#include "foundation/EnumItemInfo.h"
#include "instruments/settings/HWInterfaces.h"

#include <array>
#include <cstdint>

namespace kelvara {

void RegisterInstruments()
{
    static constexpr std::array<std::uint32_t, 2> MeasuringModeTexts{0x100069, 0x100068};
    static constexpr std::array<std::uint32_t, 3> ResolutionModeTexts{
        0x10018A, 0x1002E9, 0x1002EA};
    static constexpr std::array<std::uint32_t, 5> CouplingTexts{
        0x100331, 0x100332, 0x100333, 0x100334, 0x100335};
    static constexpr std::array<std::uint32_t, 3> ClockSourceTexts{0x10008D, 0x100203, 0x100330};
    static constexpr std::array<std::uint32_t, 3> ClockOutputTexts{0x100010, 0x10006B, 0x10018A};
    static constexpr std::array<std::uint32_t, 2> FixedBaseSettingTexts{0x10006B, 0x10006C};
    RegisterEnumItemTextIDs(&TypeInfoMeasuringMode, MeasuringModeTexts);
    RegisterEnumItemTextIDs(&TypeInfoResolutionMode, ResolutionModeTexts);
    RegisterEnumItemTextIDs(&TypeInfoCoupling, CouplingTexts);
    RegisterEnumItemTextIDs(&TypeInfoClockSource, ClockSourceTexts);
    RegisterEnumItemTextIDs(&TypeInfoClockOutput, ClockOutputTexts);
    RegisterEnumItemTextIDs(&TypeInfoFixedBaseSetting, FixedBaseSettingTexts);
}

} // namespace kelvara
