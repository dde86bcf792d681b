#pragma once

#include "foundation/CommonInterfaces.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"

#include <cstdint>
#include <optional>

namespace kelvara {

// What the step buttons of the instrument and channel dock bars decide: when a step is
// possible, which settings their state follows and which value a step writes. Each step
// goes to the next value the instrument allows for the range, the resolution, the sample
// frequency, the record length, the sample frequency with the record length that keeps the
// record's duration (time resolution) and the time per division. All functions read and
// write the next settings group of the bound instrument or channel; any failed read makes a
// step impossible, and a sample frequency of 0 or less counts as a failed read. Main thread.

// A value stepped through a list of allowed values in ascending order: the value, the list
// (read with the position put into the value) and the number of entries.
struct TListStepSettings
{
    TSettingIndex Value;
    TSettingIndex List;
    TSettingIndex Count;
};
// A channel's input range (x 2^32) and an instrument's resolution (bits).
inline constexpr TListStepSettings RangeStepSettings{
    TSettingIndex::si8, TSettingIndex::si9, TSettingIndex::si10};
inline constexpr TListStepSettings ResolutionStepSettings{
    TSettingIndex::si17, TSettingIndex::si18, TSettingIndex::si19};

// The settings whose change decides the enabled state: the two masks and the three values.
std::uint64_t ListStepWatchMask(const TListStepSettings &list) noexcept;
// Nil settings (nothing bound) or an instrument that writes the value and reads all three.
bool ListStepVisible(ISettings *settings, const TListStepSettings &list);
// The value can be written, all three read, and the list's lowest entry lies below the
// value (down) or its highest above it (up).
bool ListStepEnabled(ISettings &settings, const TListStepSettings &list, bool up);
// The entry to write: going down the highest entry below the value, going up the lowest
// above it. The highest entry is never a step down and the lowest never a step up; the
// search ends at an entry that cannot be read. Nothing when no entry qualifies.
std::optional<std::int64_t>
ListStepValue(ISettings &settings, const TListStepSettings &list, bool up);

// Sample frequency (x 2^24) through its list, highest first.
std::uint64_t SampleFrequencyWatchMask() noexcept;
bool SampleFrequencyStepVisible(ISettings *settings);
// Writable and readable with its list; going up the frequency must lie below the highest
// listed one, going down a step below the list is left to the fallback.
bool SampleFrequencyStepEnabled(ISettings &settings, bool up);
// Writes the neighbour in the list when the frequency is listed and not at that end; else
// tries at most five values of the 1-2-5 series beyond it, stopping at the first one the
// instrument takes beyond the start, and at a refused write or a failed read-back. False
// when the frequency or the list length could not be read: nothing was tried.
bool StepSampleFrequency(ISettings &settings, bool up);

// Record length (samples) up to its maximum.
std::uint64_t DataSizeWatchMask() noexcept;
// Also the rule of the time-resolution steps.
bool DataSizeStepVisible(ISettings *settings);
bool DataSizeStepEnabled(ISettings &settings, bool up);
// The record length to write. A step that the maximum (going up) or 1 (going down) cuts
// short remembers the length it left in `backup`; the next step back returns there and
// forgets it (0: nothing remembered). Nothing when a length could not be read.
std::optional<std::int64_t> DataSizeStepValue(ISettings &settings, bool up, std::int64_t &backup);

// Sample frequency with the record length scaled so that the record keeps its duration.
std::uint64_t TimeResolutionWatchMask(bool up) noexcept;
bool TimeResolutionStepEnabled(ISettings &settings, bool up);
// Writes the neighbouring listed frequency (or half or twice the frequency when it is not
// listed or at that end), reads back what the instrument took and writes the record length
// that keeps the duration, within 1 and the maximum; both changes reach the change
// handlers together. When the read-back fails the record length is left alone. False when
// a value could not be read: nothing was written.
bool StepTimeResolution(ISettings &settings, bool up);

// Time per division: seconds of a record over ten divisions.
std::uint64_t TimePerDivWatchMask() noexcept;
// The limits follow the list of sample frequencies and the maximum record length.
std::uint64_t TimePerDivLimitMask() noexcept;
inline constexpr double TimePerDivDefaultMin = 1e-9;
inline constexpr double TimePerDivDefaultMax = 1e7;
// Ten samples at the highest listed sample frequency; the default when it cannot be read or
// is not above 0.
double TimePerDivMin(ISettings &settings);
// The maximum record length (at most 100 000) at one sample a second over ten divisions;
// the default when the list of sample frequencies cannot be read.
double TimePerDivMax(ISettings &settings);
// In block measuring, with sample frequency and record length readable and one of them
// writable: the time per division lies above `limit` (down) or below it (up).
bool TimePerDivEnabled(ISettings &settings, bool up, double limit);

} // namespace kelvara
