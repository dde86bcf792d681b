#include "instruments/trigger/TInstrumentTriggerSettings.h"

#include "foundation/PublishedTypes.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/PublishedSettings.h"
#include "instruments/trigger/TTrigger.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace idx = instrument_trigger_index;
using published_settings::SettingProperty;
using TSettings = TInstrumentTriggerSettings;

constexpr TPublishedProperty InstrumentTriggerSettingsProperties[] = {
    SettingProperty<&TSettings::GetUsed>("Used", TypeInfoBoolean),
    SettingProperty<&TSettings::GetPreSamples, &TSettings::SetPreSamples>("PreSamples",
                                                                          TypeInfoPercentage),
    SettingProperty<&TSettings::GetHoldOff, &TSettings::SetHoldOff>("HoldOff", TypeInfoInt64),
    SettingProperty<&TSettings::GetHoldOffMax>("HoldOffMax", TypeInfoInt64),
    SettingProperty<&TSettings::GetDelay, &TSettings::SetDelay>("Delay", TypeInfoDouble),
    SettingProperty<&TSettings::GetDelayMax>("DelayMax", TypeInfoDouble),
    SettingProperty<&TSettings::GetResolution, &TSettings::SetResolution>("Resolution",
                                                                          TypeInfoInteger),
    SettingProperty<&TSettings::GetTimeOut, &TSettings::SetTimeOut>("TimeOut", TypeInfoDouble),
    SettingProperty<&TSettings::GetSourceOR, &TSettings::SetSourceOR>("SourceOR", TypeInfoInt64),
    SettingProperty<&TSettings::GetSourceAND, &TSettings::SetSourceAND>("SourceAND", TypeInfoInt64),
    SettingProperty<&TSettings::GetSources>("Sources", TypeInfoInt64),
};
constinit const TPublishedClass TInstrumentTriggerSettings::Published{
    &TCachedSettings::Published, InstrumentTriggerSettingsProperties, {}};

namespace trigger_values {

double RoundedTime(std::int64_t stored, int bits, double per)
{
    return static_cast<double>(Round(FixedToDouble(stored, bits) * per)) / per;
}

std::optional<std::int64_t> StoredRatio(double value) noexcept
{
    if (std::isnan(value)) {
        return std::nullopt;
    }
    return FixedFromDouble(std::clamp(value, 0.0, 1.0), FixedFineBits);
}

} // namespace trigger_values

using namespace trigger_values;

TSettingMask TInstrumentTriggerSettings::SaveMask() const noexcept
{
    return TSettingMask::FromBits(TriggerSettingsSaveMask);
}

bool TInstrumentTriggerSettings::GetUsed()
{
    return ReadSetting(idx::Used) != 0;
}

double TInstrumentTriggerSettings::GetPreSamples()
{
    return FixedToDouble(ReadSetting(idx::PreSamples), FixedFineBits);
}

std::int64_t TInstrumentTriggerSettings::GetHoldOff()
{
    return ReadSetting(idx::HoldOff);
}

std::int64_t TInstrumentTriggerSettings::GetHoldOffMax()
{
    return ReadSetting(idx::HoldOffMax);
}

double TInstrumentTriggerSettings::GetDelay()
{
    return RoundedTime(ReadSetting(idx::Delay), FixedTimeBits, 1e12);
}

double TInstrumentTriggerSettings::GetDelayMax()
{
    return RoundedTime(ReadSetting(idx::DelayMax), FixedTimeBits, 1e12);
}

std::int32_t TInstrumentTriggerSettings::GetResolution()
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadSetting(idx::Resolution)));
}

double TInstrumentTriggerSettings::GetTimeOut()
{
    return RoundedTime(ReadSetting(idx::TimeOut), FixedRangeBits, 1e9);
}

std::int64_t TInstrumentTriggerSettings::GetSourceOR()
{
    return ReadSetting(idx::SourceOR);
}

std::int64_t TInstrumentTriggerSettings::GetSourceAND()
{
    return ReadSetting(idx::SourceAND);
}

std::int64_t TInstrumentTriggerSettings::GetSources()
{
    return ReadSetting(idx::Sources);
}

void TInstrumentTriggerSettings::SetPreSamples(double value)
{
    WriteSetting(idx::PreSamples, StoredRatio(value));
}

void TInstrumentTriggerSettings::SetHoldOff(std::int64_t value)
{
    WriteSetting(idx::HoldOff, value < 0 ? -1 : value);
}

void TInstrumentTriggerSettings::SetDelay(double value)
{
    WriteSetting(idx::Delay, FixedFromDouble(value, FixedTimeBits));
}

void TInstrumentTriggerSettings::SetResolution(std::int32_t value)
{
    WriteSetting(idx::Resolution, value);
}

void TInstrumentTriggerSettings::SetTimeOut(double value)
{
    WriteSetting(idx::TimeOut, FixedFromDouble(value < 0 ? -1.0 : value, FixedRangeBits));
}

void TInstrumentTriggerSettings::SetSourceOR(std::int64_t value)
{
    WriteSetting(idx::SourceOR, value);
}

void TInstrumentTriggerSettings::SetSourceAND(std::int64_t value)
{
    WriteSetting(idx::SourceAND, value);
}

void TInstrumentTriggerSettings::SetForceTrigger(std::int64_t value)
{
    WriteSetting(idx::ForceTrigger, value);
}

std::int64_t TInstrumentTriggerSettings::GetForceTrigger()
{
    return ReadSetting(idx::ForceTrigger);
}

} // namespace kelvara
