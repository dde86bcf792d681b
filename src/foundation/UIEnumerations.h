#pragma once

#include "platform/rtl/TEnumSet.h"

#include <cstdint>

namespace kelvara {

// Enumerations shared by the settings, windows and measurements of all subsystems; the
// enumerators' ordinals are their positions, from 0.

enum class TTriState : std::uint8_t { tsUndefined, tsFalse, tsTrue };
// The instrument's own settings or its trigger settings.
enum class THWTR : std::uint8_t { htHW, htTR };
enum class TDomain : std::uint8_t { dmTime, dmFrequency };
enum class TObjectOrientation : std::uint8_t { ooHorizontal, ooVertical };
enum class TObjectPosition : std::uint8_t { opLeft, opRight, opBottom };
enum class TAxisType : std::uint8_t { atLinear, atLog };
enum class TTabPos : std::uint8_t { tpNone, tpBegin, tpEnd };
using TTabPosSet = TEnumSet<TTabPos, 3>;
// Settings of the current measurement, of the next measurement, of the device.
enum class TSettingsGroupEx : std::uint8_t { sgCur, sgNext, sgDevice };
// The groups of measurement settings only: sgCur and sgNext of TSettingsGroupEx.
enum class TSettingsGroup : std::uint8_t { sgCur, sgNext };
enum class TValidateType : std::uint8_t { vtNone, vtInteger, vtFloat };

constexpr TSettingsGroupEx ToSettingsGroupEx(TSettingsGroup group) noexcept
{
    return static_cast<TSettingsGroupEx>(group);
}

// The standard measurements; their captions, units and stored codes belong to the
// measurement table of the graph windows.
enum class TStdMeasurement : std::uint8_t {
    smLeft,
    smRight,
    smRightMinLeft,
    smTop,
    smBottom,
    smTopMinBottom,
    smSlope,
    smMax,
    smMin,
    smMaxMinMin,
    smRMS,
    smMean,
    smVariance,
    smStdDev,
    smFrequency,
    smPeriod,
    smDutyCycle,
    smDutyCycleInverted,
    smTHD,
    smCrest,
    smRiseTime,
    smFallTime,
    smSlewRate,
    smPower,
    smDBm,
    smPeriodCount,
    smPulseCount,
    smPulseCountNegative,
    smEdgeCountRising,
    smEdgeCountFalling
};
inline constexpr unsigned StdMeasurementCount = 30;
using TStdMeasurements = TEnumSet<TStdMeasurement, StdMeasurementCount>;

} // namespace kelvara
