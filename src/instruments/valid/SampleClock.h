#pragma once

#include "foundation/UIEnumerations.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/valid/InstrumentDescription.h"
#include "instruments/valid/TValidSettingsStore.h"
#include "platform/com/HResult.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// The arithmetic with which a validated instrument turns requested sample frequencies,
// record lengths, times and thresholds into ones its description allows. Each works on the
// description and the instrument's value store; lists per resolution are indexed by the
// position of the resolution in the next group's resolution list.
//
// Scales: sample frequencies Hz x 2^24; measurement time, delays and condition times
// s x 2^40; trigger time-out s x 2^32; SafeGround thresholds x 2^52; record lengths and
// hold-off in samples. Results: 0 unchanged, 1 (S_FALSE) moved to a nearby allowed value,
// S_VALUE_AT_LIMIT moved to a limit, E_NOTIMPL nothing to choose from.
//
// Integer quotients round halves to even, except the clock divider and the clock divided by
// it, which round halves away from zero. Fixed-point results saturate at the Int64 ends.

// The instrument-settings value of `index` in `group` (position 0).
std::int64_t
InstrumentValue(const TValidSettingsStore &store, TSettingsGroupEx group, TSettingIndex index);
// The group's Mode, ResolutionMode (ordinal) and Resolution.
TMeasuringMode GroupMode(const TValidSettingsStore &store, TSettingsGroupEx group);
std::int32_t GroupResolutionMode(const TValidSettingsStore &store, TSettingsGroupEx group);

// The entry of `list` nearest to `value`: below the first or above the last the end entry
// (S_VALUE_AT_LIMIT); between two entries the lower when below their midpoint, else the
// upper (1); an equal entry 0. An empty list gives 0 and E_NOTIMPL. `list` is ascending.
[[nodiscard]] HRESULT NearestValue(double &value, const std::vector<double> &list);

// The resolution an automatic resolution mode uses for `frequency`: the highest that
// reaches it, else the one with the smallest shortfall; FIXED (0) the group's Resolution.
std::int64_t ChooseResolution(const TInstrumentDescription &d,
                              const TValidSettingsStore &store,
                              TSettingsGroupEx group,
                              TMeasuringMode mode,
                              std::int32_t resolutionMode,
                              std::int64_t frequency,
                              std::uint64_t channelMask);

[[nodiscard]] HRESULT AdjustSampleFrequencyFor(const TInstrumentDescription &d,
                                               const TValidSettingsStore &store,
                                               std::int64_t &value,
                                               TMeasuringMode mode,
                                               std::int32_t resolutionMode,
                                               std::int64_t resolution,
                                               std::uint64_t channelMask);
// With the group's Mode, ResolutionMode, Resolution and enabled channels of the next group.
[[nodiscard]] HRESULT AdjustSampleFrequency(const TInstrumentDescription &d,
                                            const TValidSettingsStore &store,
                                            TSettingsGroupEx group,
                                            std::int64_t &value);
// Adjusts entries 0..last of `list`; answers the number of entries done.
std::int32_t AdjustSampleFrequencies(const TInstrumentDescription &d,
                                     const TValidSettingsStore &store,
                                     std::vector<std::int64_t> &list,
                                     std::int32_t last,
                                     TMeasuringMode mode,
                                     std::int32_t resolutionMode,
                                     std::int64_t resolution,
                                     std::uint64_t channelMask);
// The selectable sample frequencies below `maximum` in steps 1-2-5 (or 1-2.5-5) down to
// 50 Hz, adjusted with the next group's settings and without repeated entries; stored as
// the store's sample-frequency list (and its count at index 14 of the next group). The list
// holds at least the (adjusted) maximum. Answers the count.
std::int32_t BuildSampleFrequencyList(const TInstrumentDescription &d,
                                      TValidSettingsStore &store,
                                      std::int64_t maximum,
                                      std::uint64_t channelMask);
// The list before adjustment.
std::vector<std::int64_t> SampleFrequencySteps(std::int64_t maximum);

[[nodiscard]] HRESULT AdjustDataSizeFor(const TInstrumentDescription &d,
                                        const TValidSettingsStore &store,
                                        std::int64_t &value,
                                        TMeasuringMode mode,
                                        std::int64_t resolution);
[[nodiscard]] HRESULT AdjustDataSize(const TInstrumentDescription &d,
                                     const TValidSettingsStore &store,
                                     TSettingsGroupEx group,
                                     std::int64_t &value);
[[nodiscard]] HRESULT AdjustSafeGroundThreshold(const TInstrumentDescription &d,
                                                std::int32_t channel,
                                                std::int64_t &value);

// Whether channel `channel` may be enabled beside the channels of `channelMask`: not beside
// a channel it shares hardware with, and above the single-rate maximum only when it is a
// dual-rate channel.
bool CanEnableChannel(const TInstrumentDescription &d,
                      const TValidSettingsStore &store,
                      std::int32_t channel,
                      TMeasuringMode mode,
                      std::int64_t sampleFrequency,
                      std::int64_t resolution,
                      std::uint64_t channelMask);
// Position 1..ChannelCount a channel, beyond a trigger input; only in block mode.
bool CanUseChannelTrigger(const TInstrumentDescription &d,
                          const TValidSettingsStore &store,
                          std::int32_t position,
                          TMeasuringMode mode,
                          std::int64_t sampleFrequency,
                          std::int64_t resolution,
                          std::uint64_t channelMask,
                          std::uint64_t triggerSourceMask);

// A trigger time-out exists only in block mode.
[[nodiscard]] HRESULT
AdjustTimeOutFor(std::int64_t &value, TMeasuringMode mode, std::int64_t sampleFrequency);
[[nodiscard]] HRESULT AdjustTimeOut(const TValidSettingsStore &store, std::int64_t &value);
// Hold-off in samples, -1 for none.
[[nodiscard]] HRESULT AdjustHoldOff(const TInstrumentDescription &d,
                                    std::int64_t &value,
                                    TMeasuringMode mode,
                                    std::int64_t sampleFrequency);
[[nodiscard]] HRESULT AdjustDelayFor(const TInstrumentDescription &d,
                                     std::int64_t &value,
                                     TMeasuringMode mode,
                                     std::int64_t sampleFrequency);
[[nodiscard]] HRESULT
AdjustDelay(const TInstrumentDescription &d, const TValidSettingsStore &store, std::int64_t &value);
// The largest delay (s x 2^40) for the mode and sample frequency.
std::int64_t
DelayMax(const TInstrumentDescription &d, TMeasuringMode mode, std::int64_t sampleFrequency);
// Condition times are not restricted here; a driver may.
[[nodiscard]] HRESULT AdjustConditionTimeFor(std::int64_t &value,
                                             TMeasuringMode mode,
                                             std::int64_t sampleFrequency,
                                             std::int64_t kind,
                                             std::int64_t condition,
                                             bool second);
[[nodiscard]] HRESULT AdjustConditionTime(const TValidSettingsStore &store,
                                          std::int32_t position,
                                          bool second,
                                          std::int64_t &value);

// Limits a measurement time (s x 2^40) to what the group's record lengths and sample
// frequencies can reach.
[[nodiscard]] HRESULT ClampMeasurementTime(const TInstrumentDescription &d,
                                           const TValidSettingsStore &store,
                                           TSettingsGroupEx group,
                                           std::int64_t &value);
// MeasurementTime := DataSize / SampleFrequency in the instrument's group, marked changed.
void UpdateMeasurementTime(TValidSettingsStore &store, TSettingsGroupEx group);
// DataSize / SampleFrequency in s x 2^40; the largest Int64 when it does not fit.
std::int64_t MeasurementTimeFor(std::int64_t dataSize, std::int64_t sampleFrequency);

// The sample frequency and record length (at least 100, at most the special record-length
// maximum) for a measurement time of `time` seconds, preferring 12 bits or more with an
// automatic resolution mode; answers the time reached. Gives up after 102 passes.
double TimeBaseFor(const TInstrumentDescription &d,
                   const TValidSettingsStore &store,
                   double time,
                   std::int64_t &sampleFrequency,
                   std::int64_t &dataSize);

// Keeps sample frequency, record length and measurement time consistent after `setting` was
// written: which of the two fixes the base (`fixedBase`, bits of TFixedBaseSetting) decides
// what follows. Any setting other than SampleFrequency, DataSize, FixedBaseSettings and
// MeasurementTime gives E_NOTIMPL.
[[nodiscard]] HRESULT ApplyFixedBase(const TInstrumentDescription &d,
                                     const TValidSettingsStore &store,
                                     TSettingsGroupEx group,
                                     TSettingIndex setting,
                                     TFixedBaseSettings &fixedBase,
                                     std::int64_t &sampleFrequency,
                                     std::int64_t &dataSize,
                                     std::int64_t &measurementTime);

// Lets ClockSourceFrequency or ClockOutputFrequency follow the frequency list of the
// group's selected clock source or output: readable with a list, writable with two or more
// entries; in the next group the value moves to the nearest entry.
void UpdateClockFrequencyMasks(const TInstrumentDescription &d,
                               TValidSettingsStore &store,
                               TSettingsGroupEx group,
                               TSettingIndex setting);

} // namespace kelvara
