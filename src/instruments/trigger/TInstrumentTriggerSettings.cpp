/*
 * Translates between the integers in which the instrument-wide trigger settings are stored and the
 * units callers use: ratios, seconds, samples and source masks. Each getter reads one setting
 * index through the inherited ReadSetting, and each setter writes one through WriteSetting. Times
 * and the pre-trigger ratio are fixed-point numbers, so a setter and its getter must agree on the
 * number of fraction bits. Limits are applied when writing, and times are rounded when reading.
 */
#include "instruments/trigger/TInstrumentTriggerSettings.h"

#include "foundation/PublishedTypes.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/PublishedSettings.h"
#include "instruments/trigger/TTrigger.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace itr = instrument_trigger_index;
using published_settings::SettingProperty;
using TInsTrigSettings = TInstrumentTriggerSettings;

// Entries with a getter alone are read-only: the used flag, the two maxima and the offered
// sources. The force-trigger setting is left out, so it cannot be reached through the published
// properties.
constexpr TPublishedProperty InstrumentTriggerSettingsProperties[] = {
    SettingProperty<&TInsTrigSettings::GetUsed>("Used", TypeInfoBoolean),
    SettingProperty<&TInsTrigSettings::GetPreSamples, &TInsTrigSettings::SetPreSamples>(
        "PreSamples", TypeInfoPercentage),
    SettingProperty<&TInsTrigSettings::GetHoldOff, &TInsTrigSettings::SetHoldOff>("HoldOff",
                                                                                  TypeInfoInt64),
    SettingProperty<&TInsTrigSettings::GetHoldOffMax>("HoldOffMax", TypeInfoInt64),
    SettingProperty<&TInsTrigSettings::GetDelay, &TInsTrigSettings::SetDelay>("Delay",
                                                                              TypeInfoDouble),
    SettingProperty<&TInsTrigSettings::GetDelayMax>("DelayMax", TypeInfoDouble),
    SettingProperty<&TInsTrigSettings::GetResolution, &TInsTrigSettings::SetResolution>(
        "Resolution", TypeInfoInteger),
    SettingProperty<&TInsTrigSettings::GetTimeOut, &TInsTrigSettings::SetTimeOut>("TimeOut",
                                                                                  TypeInfoDouble),
    SettingProperty<&TInsTrigSettings::GetSourceOR, &TInsTrigSettings::SetSourceOR>("SourceOR",
                                                                                    TypeInfoInt64),
    SettingProperty<&TInsTrigSettings::GetSourceAND, &TInsTrigSettings::SetSourceAND>(
        "SourceAND", TypeInfoInt64),
    SettingProperty<&TInsTrigSettings::GetSources>("Sources", TypeInfoInt64),
};
constinit const TPublishedClass TInstrumentTriggerSettings::Published{
    &TCachedSettings::Published, InstrumentTriggerSettingsProperties, {}};

namespace trigger_values {

// Removes the error of the binary fraction. A time-out of 0.1 s has no exact value in steps of
// 2^-32 s and reads back as about 0.1000000001; times 1e9, rounded and divided again, it is 0.1.
// This works because the stored step, about 0.23 ns here and 0.91 ps for 40 bits, is finer than
// the unit rounded to.
double RoundedTime(std::int64_t stored, int bits, double per)
{
    return static_cast<double>(Round(FixedToDouble(stored, bits) * per)) / per;
}

std::optional<std::int64_t> StoredRatio(double value) noexcept
{
    // Tested first because clamp compares, and every comparison with NaN is false, so NaN would
    // pass through it unchanged.
    if (std::isnan(value)) {
        return std::nullopt;
    }
    // 0.5 is stored as 2^51, while 1.5 is first cut to 1 and stored as 2^52.
    return FixedFromDouble(std::clamp(value, 0.0, 1.0), FixedFineBits);
}

} // namespace trigger_values

TSettingMask TInstrumentTriggerSettings::SaveMask() const noexcept
{
    return TSettingMask::FromBits(TriggerSettingsSaveMask);
}

bool TInstrumentTriggerSettings::GetUsed()
{
    return ReadSetting(itr::Used) != 0;
}

// The ratio is not rounded as the times are: 2^51 reads as exactly 0.5.
double TInstrumentTriggerSettings::GetPreSamples()
{
    return FixedToDouble(ReadSetting(itr::PreSamples), FixedFineBits);
}

std::int64_t TInstrumentTriggerSettings::GetHoldOff()
{
    return ReadSetting(itr::HoldOff);
}

std::int64_t TInstrumentTriggerSettings::GetHoldOffMax()
{
    return ReadSetting(itr::HoldOffMax);
}

double TInstrumentTriggerSettings::GetDelay()
{
    using namespace trigger_values;
    return RoundedTime(ReadSetting(itr::Delay), FixedTimeBits, 1e12);
}

double TInstrumentTriggerSettings::GetDelayMax()
{
    using namespace trigger_values;
    return RoundedTime(ReadSetting(itr::DelayMax), FixedTimeBits, 1e12);
}

std::int32_t TInstrumentTriggerSettings::GetResolution()
{
    // Keeps the low 32 bits and reads them as signed, so a stored 0xFFFFFFFF gives -1 whether or
    // not the upper half was sign-extended.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadSetting(itr::Resolution)));
}

double TInstrumentTriggerSettings::GetTimeOut()
{
    using namespace trigger_values;
    return RoundedTime(ReadSetting(itr::TimeOut), FixedRangeBits, 1e9);
}

std::int64_t TInstrumentTriggerSettings::GetSourceOR()
{
    return ReadSetting(itr::SourceOR);
}

std::int64_t TInstrumentTriggerSettings::GetSourceAND()
{
    return ReadSetting(itr::SourceAND);
}

std::int64_t TInstrumentTriggerSettings::GetSources()
{
    return ReadSetting(itr::Sources);
}

void TInstrumentTriggerSettings::SetPreSamples(double value)
{
    using namespace trigger_values;
    WriteSetting(itr::PreSamples, StoredRatio(value));
}

void TInstrumentTriggerSettings::SetHoldOff(std::int64_t value)
{
    // All negative values become the single stored value -1, so -5 reads back as -1.
    WriteSetting(itr::HoldOff, value < 0 ? -1 : value);
}

void TInstrumentTriggerSettings::SetDelay(double value)
{
    // Unlike hold-off and time-out, a negative delay is passed on as it is and not replaced by -1.
    WriteSetting(itr::Delay, FixedFromDouble(value, FixedTimeBits));
}

void TInstrumentTriggerSettings::SetResolution(std::int32_t value)
{
    WriteSetting(itr::Resolution, value);
}

void TInstrumentTriggerSettings::SetTimeOut(double value)
{
    // -0.5 becomes -1.0 and is stored as -2^32, the value for waiting without limit. NaN is not
    // less than 0, so it reaches the conversion, which gives nothing to write.
    WriteSetting(itr::TimeOut, FixedFromDouble(value < 0 ? -1.0 : value, FixedRangeBits));
}

void TInstrumentTriggerSettings::SetSourceOR(std::int64_t value)
{
    WriteSetting(itr::SourceOR, value);
}

void TInstrumentTriggerSettings::SetSourceAND(std::int64_t value)
{
    WriteSetting(itr::SourceAND, value);
}

// Goes the same way as the other setters, but the index is one that is never cached.
void TInstrumentTriggerSettings::SetForceTrigger(std::int64_t value)
{
    WriteSetting(itr::ForceTrigger, value);
}

std::int64_t TInstrumentTriggerSettings::GetForceTrigger()
{
    return ReadSetting(itr::ForceTrigger);
}

} // namespace kelvara
