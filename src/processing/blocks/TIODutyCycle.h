#pragma once

#include "platform/rtl/TypeInfo.h"
#include "processing/blocks/TCustomFloatBlock.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// Which samples count as active: at or above the mid level (dtNormal) or at or below it
// (dtInverted).
enum class TDutyType : std::uint8_t { dtNormal, dtInverted };
inline constexpr std::array<std::string_view, 2> DutyTypeNames{"dtNormal", "dtInverted"};
inline constexpr TTypeInfo TypeInfoDutyType = EnumerationTypeInfo("TDutyType", DutyTypeNames);

// Where the period search stands at the end of a block.
enum class TDutyState : std::uint8_t { dsOff, dsActive, dsInActive };

// The duty cycle of a time-domain signal in percent, sample by sample: every output sample
// holds the share of its period during which the input was active. Each period's samples
// get its value when the period ends; the samples before the first complete period of a
// fresh block get the value of that period back to two periods before its end and 100 or 0
// by the first sample before that; a signal that stops switching reads 100 (stuck active)
// or 0 (stuck inactive) from the expected end of its last period on. Continued blocks of a
// stream go on with the period in progress. The mid level is set, or follows the middle of
// each block's extremes (moving 5 % of the way per continued block). The output keeps the
// percent unit and the range 0 .. 100. Settings in "DUTY" (inverted only) and "DUML" (the
// mid level, only while it is not automatic). Main thread only.
class TIODutyCycle : public TCustomFloatBlock
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{62B31113-1A4E-4662-ACDF-DC23D6629845}")

    explicit TIODutyCycle(IInterface *controller = nullptr);

    TDutyType GetDutyType() const noexcept { return FDutyType; }
    void SetDutyType(TDutyType value);
    double GetMidLevel() const noexcept { return FMidLevel; }
    // Switches the automatic level off; recomputes once.
    void SetMidLevel(double value);
    bool GetAutoMidLevel() const noexcept { return FAutoMidLevel; }
    void SetAutoMidLevel(bool value);
    // The input's unit; without input the volt.
    WideString GetMidLevelUnit() const;

    bool Compatible(ISource *aSource) override;

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;

private:
    // Recomputes the current block once, with the output's changes held.
    void Recompute();
    // Sets a setting that changes the output and recomputes; nothing when it holds value.
    template <class T>
    void ChangeSetting(T &field, T value, const char *item);
    void NewData(ISource *aSource);

    // The most samples a load may size the output to; negative outside loads.

    TDutyType FDutyType = TDutyType::dtNormal;
    bool FInStream = false;
    TDutyState FState = TDutyState::dsOff;
    double FMidLevel = 2;
    std::int32_t FInActive = 0;
    std::int32_t FActive = 0;
    std::int32_t FLastPeriod = 0;
    std::int32_t FLastPeriodTimeout = 0;
    double FDutyCycle = 0;
    bool FAutoMidLevel = true;
    double FAutoMidLevelHysteresis = 0;
};

} // namespace kelvara
