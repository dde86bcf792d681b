#pragma once

#include "instruments/settings/TCachedSettings.h"
#include "instruments/settings/TFreeStandingSettings.h"
#include "instruments/settings/TSettingsInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"

namespace kelvara {

// Setting indices of the instrument-wide trigger.
namespace instrument_trigger_index {
// Set in a change when the mask of writable settings changed.
inline constexpr TSettingIndex CanWrite = TSettingIndex::si1;
inline constexpr TSettingIndex Used = TSettingIndex::si2;
// Ratio 0 to 1 of the record before the trigger point, x 2^52.
inline constexpr TSettingIndex PreSamples = TSettingIndex::si3;
inline constexpr TSettingIndex Resolution = TSettingIndex::si4;
// Seconds x 2^32; -1 x 2^32 waits without limit.
inline constexpr TSettingIndex TimeOut = TSettingIndex::si5;
inline constexpr TSettingIndex SourceOR = TSettingIndex::si6;
inline constexpr TSettingIndex SourceAND = TSettingIndex::si7;
inline constexpr TSettingIndex Sources = TSettingIndex::si8;
// Kind and offered kinds of the instrument's external input 1.
inline constexpr TSettingIndex Kind = TSettingIndex::si9;
inline constexpr TSettingIndex Kinds = TSettingIndex::si10;
// Written to force a trigger; never cached.
inline constexpr TSettingIndex ForceTrigger = TSettingIndex::si13;
inline constexpr TSettingIndex HoldOff = TSettingIndex::si14;
inline constexpr TSettingIndex HoldOffMax = TSettingIndex::si15;
// Seconds x 2^40.
inline constexpr TSettingIndex Delay = TSettingIndex::si17;
inline constexpr TSettingIndex DelayMax = TSettingIndex::si18;
} // namespace instrument_trigger_index

// The instrument-wide trigger settings with typed accessors: the pre-trigger part as a ratio
// kept within 0 to 1, time-out (rounded to nanoseconds; negative values store -1) and delay
// (rounded to picoseconds) in seconds, saturating at the Int64 ends; hold-off in samples
// (negative values store -1). A failed read gives 0; a NaN is written nowhere. Saves indices
// 0 to 25. Main thread only.
class TInstrumentTriggerSettings
    : public TSettingsInterfaces<TCachedSettings, IInstrumentTriggerSettings, ITriggerSettings>
{
public:
    KELVARA_CLASS_GUID("{B1C7E42A-6D90-4F35-8A2B-E05F3C9D7146}")
    KELVARA_PUBLISHED_CLASS

    using TSettingsInterfaces::TSettingsInterfaces;

    bool GetUsed() override;
    double GetPreSamples() override;
    std::int64_t GetHoldOff() override;
    std::int64_t GetHoldOffMax() override;
    double GetDelay() override;
    double GetDelayMax() override;
    std::int32_t GetResolution() override;
    double GetTimeOut() override;
    std::int64_t GetSourceOR() override;
    std::int64_t GetSourceAND() override;
    std::int64_t GetSources() override;
    void SetPreSamples(double value) override;
    void SetHoldOff(std::int64_t value) override;
    void SetDelay(double value) override;
    void SetResolution(std::int32_t value) override;
    void SetTimeOut(double value) override;
    void SetSourceOR(std::int64_t value) override;
    void SetSourceAND(std::int64_t value) override;
    void SetForceTrigger(std::int64_t value) override;
    std::int64_t GetForceTrigger() override;

protected:
    TSettingMask SaveMask() const noexcept override;
};

// Instrument trigger settings that hold their own values, to read saved settings without an
// instrument.
class TInstrumentTriggerSettingsVirtual final
    : public TFreeStandingSettings<TInstrumentTriggerSettings>
{
public:
    KELVARA_CLASS_GUID("{4C8A1E93-2B57-4D60-9F14-7A3E0B6C5D28}")
};

// Helpers of the trigger accessors.
namespace trigger_values {
// value / 2^bits rounded to 1 / `per` (1e9: nanoseconds, 1e12: picoseconds).
double RoundedTime(std::int64_t stored, int bits, double per);
// A ratio kept within 0 to 1, x 2^52; nothing for NaN.
std::optional<std::int64_t> StoredRatio(double value) noexcept;
} // namespace trigger_values

} // namespace kelvara
