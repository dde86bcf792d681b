/*
 * Works out whether a step up or down is possible for the settings of an instrument or channel and
 * what such a step does, reading and writing them through ISettings. For most kinds of step a
 * watch mask says which changes matter, a visibility and an enabled check follow, and a last
 * function either returns the value for the caller to write or writes it itself. The steps of the
 * sample frequency and of the time resolution share the search in the list of frequencies and turn
 * to calculated frequencies where the list has no neighbour. Nothing is kept between calls here;
 * the one remembered value, the backup of the record length, belongs to the caller.
 */
#include "ui/instrument/core/ScopeStepRules.h"

#include "common/SeriesRoutines.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/settings/TCustomSettings.h"
#include "ui/instrument/core/ScopeActionRules.h"
#include "ui/instrument/core/ScopeItemRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

namespace ins = instrument_index;

// Serves as the number of divisions of a record and also as the number of sample periods in the
// shortest time per division.
constexpr double Divisions = 10;
// The longest record the time-per-division limit counts with.
constexpr std::int64_t TimePerDivRecordLimit = 100000;
// Values of the 1-2-5 series tried beyond the end of the list of sample frequencies.
constexpr int SampleFrequencyFallbackTries = 5;

// A sample frequency of 0 or less is no frequency to divide by or step from.
std::optional<std::int64_t> ReadFrequency(ISettings &settings)
{
    const std::optional<std::int64_t> f = ReadSetting(settings, ins::SampleFrequency);
    if (!f || *f <= 0) {
        return std::nullopt;
    }
    return f;
}

// The infinite bounds leave the limiting to the callers: StepSampleFrequency goes by what the
// instrument takes, TimeResolutionStepEnabled compares the result with the highest listed
// frequency.
double SeriesStep(double value, bool up)
{
    const double infinity = std::numeric_limits<double>::infinity();
    return NextSeriesValue(value, up, -infinity, infinity);
}

// The position of `frequency` in the list of sample frequencies; unreadable entries are
// passed over. -1 when it is not listed.
std::int64_t FrequencyPosition(ISettings &settings, std::int64_t frequency, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        // An empty optional never equals a number, so an entry that cannot be read does not end
        // the search.
        if (ReadSetting(settings, ins::SampleFrequencies, i) == frequency) {
            return i;
        }
    }
    return -1;
}

// The listed neighbour of the frequency at `position` in the direction of the step (the list
// runs from the highest frequency down); nothing when the frequency is not listed or at that
// end of the list.
bool HasListNeighbour(std::int64_t position, std::int64_t count, bool up)
{
    // The test for 0 or more matters going down: -1 (not listed) would otherwise pass as lying
    // below count - 1, and the step would go to entry 0, the highest frequency.
    return up ? position > 0 : position >= 0 && position < count - 1;
}

// Round(n x f2 / f) within 1 and `maximum`.
std::int64_t ScaledLength(std::int64_t n, std::int64_t f2, std::int64_t f, std::int64_t maximum)
{
    // The product is formed in double because two large 64-bit values could overflow. The
    // fixed-point scale of the frequencies cancels out: 1000 samples with f2 at half of f give
    // 500. Under the default rounding mode halves go to the even number, so 5 samples at half the
    // frequency give 2.
    const double length =
        std::nearbyint(static_cast<double>(n) * static_cast<double>(f2) / static_cast<double>(f));
    const double limited = std::max(1.0, std::min(length, static_cast<double>(maximum)));
    return maximum < 1 ? 1 : static_cast<std::int64_t>(limited);
}

} // namespace

std::uint64_t ListStepWatchMask(const TListStepSettings &list) noexcept
{
    return AccessMaskBits | SettingBit(list.Value) | SettingBit(list.List) | SettingBit(list.Count);
}

bool ListStepVisible(ISettings *settings, const TListStepSettings &list)
{
    // The first mask names the settings that must be readable, the second the one that must be
    // writable.
    return VisibleForNativeMasks(settings,
                                 SettingBit(list.Value) | SettingBit(list.List)
                                     | SettingBit(list.Count),
                                 SettingBit(list.Value));
}

bool ListStepEnabled(ISettings &settings, const TListStepSettings &list, bool up)
{
    if (!ItemWritable(settings, SettingBit(list.Value))
        || !ItemReadable(settings,
                         SettingBit(list.Value) | SettingBit(list.List) | SettingBit(list.Count))) {
        return false;
    }
    const std::optional<std::int64_t> value = ReadSetting(settings, list.Value);
    const std::optional<std::int64_t> count = ReadSetting(settings, list.Count);
    // Without at least one entry, going up would read the list at position -1.
    if (!value || !count || *count < 1) {
        return false;
    }
    // The list ascends, so comparing with one end is enough: with 1, 2, 5 and the value 5, up is
    // refused (5 is not above 5) and down is allowed (1 is below 5).
    const std::optional<std::int64_t> end = ReadSetting(settings, list.List, up ? *count - 1 : 0);
    return end && (up ? *end > *value : *end < *value);
}

std::optional<std::int64_t>
ListStepValue(ISettings &settings, const TListStepSettings &list, bool up)
{
    const std::optional<std::int64_t> value = ReadSetting(settings, list.Value);
    const std::optional<std::int64_t> count = ReadSetting(settings, list.Count);
    if (!value || !count) {
        return std::nullopt;
    }
    // The current value need not be in the list. With 1, 2, 5 and the value 3, going up passes 2
    // and returns 5, while going down starts at the second last entry and returns 2. With a single
    // entry neither loop runs and nothing is returned.
    if (up) {
        for (std::int64_t i = 1; i < *count; ++i) {
            const std::optional<std::int64_t> entry = ReadSetting(settings, list.List, i);
            if (!entry) {
                break;
            }
            if (*entry > *value) {
                return entry;
            }
        }
    } else {
        for (std::int64_t i = *count - 2; i >= 0; --i) {
            const std::optional<std::int64_t> entry = ReadSetting(settings, list.List, i);
            if (!entry) {
                break;
            }
            if (*entry < *value) {
                return entry;
            }
        }
    }
    return std::nullopt;
}

std::uint64_t SampleFrequencyWatchMask() noexcept
{
    return AccessMaskBits | SettingBit(ins::SampleFrequency) | SettingBit(ins::SampleFrequencies)
           | SettingBit(ins::SampleFrequencyCount);
}

bool SampleFrequencyStepVisible(ISettings *settings)
{
    return VisibleForNativeMasks(settings,
                                 SettingBit(ins::SampleFrequency)
                                     | SettingBit(ins::SampleFrequencies)
                                     | SettingBit(ins::SampleFrequencyCount),
                                 SettingBit(ins::SampleFrequency));
}

bool SampleFrequencyStepEnabled(ISettings &settings, bool up)
{
    if (!ItemWritable(settings, SettingBit(ins::SampleFrequency))
        || !ItemReadable(settings,
                         SettingBit(ins::SampleFrequency) | SettingBit(ins::SampleFrequencies)
                             | SettingBit(ins::SampleFrequencyCount))) {
        return false;
    }
    const std::optional<std::int64_t> f = ReadFrequency(settings);
    if (!f || !ReadSetting(settings, ins::SampleFrequencyCount)) {
        return false;
    }
    if (!up) {
        return true;
    }
    // Position 0 holds the highest frequency, as the list descends. A frequency equal to it or
    // above it cannot go up.
    const std::optional<std::int64_t> highest = ReadSetting(settings, ins::SampleFrequencies, 0);
    return highest && *f < *highest;
}

bool StepSampleFrequency(ISettings &settings, bool up)
{
    const std::optional<std::int64_t> f = ReadFrequency(settings);
    const std::optional<std::int64_t> count = ReadSetting(settings, ins::SampleFrequencyCount);
    if (!f || !count) {
        return false;
    }
    const std::int64_t position = FrequencyPosition(settings, *f, *count);
    if (HasListNeighbour(position, *count, up)) {
        // Going up means a smaller position: with 1000, 500, 200 and the frequency 500 at position
        // 1, up writes entry 0 (1000) and down entry 2 (200). If the entry cannot be read nothing
        // is written, yet the result is true, because it only tells that the frequency and the
        // count were read.
        if (const auto entry =
                ReadSetting(settings, ins::SampleFrequencies, position + (up ? -1 : 1))) {
            (void)settings.Put(ins::SampleFrequency, *entry);
        }
        return true;
    }
    // Also reached by a frequency between two listed ones, since only an exact match has a
    // position.
    double x = FixedToDouble(*f, FixedFrequencyBits);
    for (int i = 0; i < SampleFrequencyFallbackTries; ++i) {
        // The series goes on from the value last tried, not from what the instrument took, so an
        // instrument that keeps its old frequency is offered a new value each time. From 100 going
        // down these are 50, 20, 10, 5 and 2 at most.
        x = SeriesStep(x, up);
        const std::optional<std::int64_t> wanted = FixedFromDouble(x, FixedFrequencyBits);
        if (!wanted || Failed(settings.Put(ins::SampleFrequency, *wanted))) {
            break;
        }
        const std::optional<std::int64_t> taken = ReadSetting(settings, ins::SampleFrequency);
        // Compared with the frequency before the step, not with the wanted one: a value the
        // instrument has rounded is accepted as long as it moved in the right direction.
        if (!taken || (up ? *taken > *f : *taken < *f)) {
            break;
        }
    }
    return true;
}

std::uint64_t DataSizeWatchMask() noexcept
{
    return AccessMaskBits | SettingBit(ins::DataSize) | SettingBit(ins::DataSizeMax);
}

bool DataSizeStepVisible(ISettings *settings)
{
    return VisibleForNativeMasks(settings,
                                 SettingBit(ins::DataSize) | SettingBit(ins::DataSizeMax),
                                 SettingBit(ins::DataSize));
}

bool DataSizeStepEnabled(ISettings &settings, bool up)
{
    if (!ItemWritable(settings, SettingBit(ins::DataSize))
        || !ItemReadable(settings, SettingBit(ins::DataSize) | SettingBit(ins::DataSizeMax))) {
        return false;
    }
    const std::optional<std::int64_t> n = ReadSetting(settings, ins::DataSize);
    const std::optional<std::int64_t> m = ReadSetting(settings, ins::DataSizeMax);
    return n && m && (up ? *n < *m : *n > 1);
}

// Only calculates; the caller writes the result. It must pass the same `backup` for each step,
// starting with 0, and `backup` is already changed when the function returns, before the length is
// written.
std::optional<std::int64_t> DataSizeStepValue(ISettings &settings, bool up, std::int64_t &backup)
{
    const std::optional<std::int64_t> n = ReadSetting(settings, ins::DataSize);
    const std::optional<std::int64_t> m = ReadSetting(settings, ins::DataSizeMax);
    if (!n || !m) {
        return std::nullopt;
    }
    // Going up, the backup applies only at length 1; going down, only at the maximum. Example:
    // with a maximum of 4000, a step up from 3000 that is cut to 4000 stores 3000, and the next
    // step down from 4000 returns 3000 and sets the backup to 0.
    if (backup != 0 && *n == (up ? 1 : *m)) {
        const std::int64_t length = backup;
        backup = 0;
        return length;
    }
    // The lower limit is applied last, so the result is at least 1 even if the maximum reads as
    // less.
    const std::int64_t length = std::max<std::int64_t>(1, std::min(NextLengthStep(*n, up), *m));
    // A step that lands exactly on a limit is remembered as well, such as 2 going down to 1. The
    // comparison with the current length keeps a step that changes nothing from storing the limit
    // itself.
    if ((length == 1 || length == *m) && length != *n) {
        backup = *n;
    }
    return length;
}

std::uint64_t TimeResolutionWatchMask(bool up) noexcept
{
    // Going down the step also needs a sample frequency above 0, so it follows that too.
    if (!up) {
        // The enabled check also wants the list, its count and the maximum to be readable when
        // going down, but that follows from the access masks; their values play no part in it.
        return AccessMaskBits | SettingBit(ins::SampleFrequency) | SettingBit(ins::DataSize);
    }
    return AccessMaskBits | SettingBit(ins::SampleFrequency) | SettingBit(ins::SampleFrequencies)
           | SettingBit(ins::SampleFrequencyCount) | SettingBit(ins::DataSize)
           | SettingBit(ins::DataSizeMax);
}

bool TimeResolutionStepEnabled(ISettings &settings, bool up)
{
    if (!ItemReadable(settings,
                      SettingBit(ins::SampleFrequency) | SettingBit(ins::SampleFrequencies)
                          | SettingBit(ins::SampleFrequencyCount) | SettingBit(ins::DataSize)
                          | SettingBit(ins::DataSizeMax))
        || !ItemWritable(settings, SettingBit(ins::SampleFrequency) | SettingBit(ins::DataSize))) {
        return false;
    }
    const std::optional<std::int64_t> n = ReadSetting(settings, ins::DataSize);
    const std::optional<std::int64_t> f = ReadFrequency(settings);
    if (!n || !f) {
        return false;
    }
    // Going down shortens the record along with the frequency, and a record of one sample cannot
    // get shorter.
    if (!up) {
        return *n > 1;
    }
    const std::optional<std::int64_t> m = ReadSetting(settings, ins::DataSizeMax);
    const std::optional<std::int64_t> highest = ReadSetting(settings, ins::SampleFrequencies, 0);
    if (!m || !highest || *n >= *m || *f >= *highest) {
        return false;
    }
    // The next frequency is estimated from the 1-2-5 series without searching the list. It serves
    // only for this check and is not written.
    const std::optional<std::int64_t> f2 =
        FixedFromDouble(SeriesStep(FixedToDouble(*f, FixedFrequencyBits), up), FixedFrequencyBits);
    if (!f2 || *f2 > *highest) {
        return false;
    }
    // The longer record must still fit. With 6000 samples, a maximum of 10000 and a step from 1
    // MHz to 2 MHz, 12000 samples would be needed and the step is refused.
    return std::nearbyint(static_cast<double>(*n) * static_cast<double>(*f2)
                          / static_cast<double>(*f))
           <= static_cast<double>(*m);
}

bool StepTimeResolution(ISettings &settings, bool up)
{
    // All values are read before the first write, because the new length is calculated from the
    // old length and the old frequency, and the latter is overwritten below.
    const std::optional<std::int64_t> n = ReadSetting(settings, ins::DataSize);
    const std::optional<std::int64_t> m = ReadSetting(settings, ins::DataSizeMax);
    const std::optional<std::int64_t> f = ReadFrequency(settings);
    const std::optional<std::int64_t> count = ReadSetting(settings, ins::SampleFrequencyCount);
    if (!n || !m || !f || !count) {
        return false;
    }
    const std::int64_t position = FrequencyPosition(settings, *f, *count);
    // Both changes reach the change handlers in one notification.
    WithHeldChanges(settings, [&] {
        if (HasListNeighbour(position, *count, up)) {
            if (const auto entry =
                    ReadSetting(settings, ins::SampleFrequencies, position + (up ? -1 : 1))) {
                (void)settings.Put(ins::SampleFrequency, *entry);
            }
        } else {
            // Doubling is tested against half the 64-bit range first, since a signed overflow is
            // undefined; a frequency above that becomes FixedMax.
            const std::int64_t doubled =
                *f > std::numeric_limits<std::int64_t>::max() / 2 ? FixedMax : *f * 2;
            (void)settings.Put(ins::SampleFrequency, up ? doubled : *f / 2);
        }
        // The length follows the frequency the instrument really has now. If it kept the old one,
        // f2 equals f and the old length is written again, within its limits; if it doubled, 1000
        // samples become 2000.
        if (const std::optional<std::int64_t> f2 = ReadFrequency(settings)) {
            (void)settings.Put(ins::DataSize, ScaledLength(*n, *f2, *f, *m));
        }
    });
    return true;
}

std::uint64_t TimePerDivWatchMask() noexcept
{
    return AccessMaskBits | SettingBit(ins::Mode) | SettingBit(ins::SampleFrequency)
           | SettingBit(ins::DataSize);
}

// Kept apart from the watch mask because TimePerDivEnabled gets its limit as a parameter: these
// settings tell when that limit has to be calculated anew.
std::uint64_t TimePerDivLimitMask() noexcept
{
    return SettingBit(ins::SampleFrequencies) | SettingBit(ins::DataSizeMax);
}

double TimePerDivMin(ISettings &settings)
{
    const std::optional<std::int64_t> highest = ReadSetting(settings, ins::SampleFrequencies, 0);
    if (!highest || *highest <= 0) {
        return TimePerDivDefaultMin;
    }
    // FixedScale takes the fixed-point factor out of the frequency, which leaves seconds: at 1 MHz
    // the result is 10 / 1000000 = 0.00001 s.
    return Divisions * FixedScale(FixedFrequencyBits) / static_cast<double>(*highest);
}

double TimePerDivMax(ISettings &settings)
{
    // Only whether the entry can be read counts here; its value is not used.
    if (!ReadSetting(settings, ins::SampleFrequencies, 0)) {
        return TimePerDivDefaultMax;
    }
    const std::optional<std::int64_t> maximum = ReadSetting(settings, ins::DataSizeMax);
    // An unreadable maximum counts as the full limit. A maximum of 5000 samples gives 500 s, one
    // of 2000000 is cut to 100000 and gives 10000 s.
    const std::int64_t m =
        maximum ? std::min(*maximum, TimePerDivRecordLimit) : TimePerDivRecordLimit;
    return static_cast<double>(m) / Divisions;
}

bool TimePerDivEnabled(ISettings &settings, bool up, double limit)
{
    // One writable setting of the two is enough, as either of them changes the time per division.
    if (!ItemReadable(settings,
                      SettingBit(ins::SampleFrequency) | SettingBit(ins::DataSize)
                          | SettingBit(ins::Mode))
        || (settings.GetSupportsSet().Bits()
            & (SettingBit(ins::SampleFrequency) | SettingBit(ins::DataSize)))
               == 0) {
        return false;
    }
    const std::optional<std::int64_t> n = ReadSetting(settings, ins::DataSize);
    const std::optional<std::int64_t> f = ReadFrequency(settings);
    // An unreadable mode compares as unequal and so refuses the step too.
    if (!n || !f || ReadSetting(settings, ins::Mode) != BlockMeasureMode) {
        return false;
    }
    // Example: 10000 samples at 1 MHz last 0.01 s, which is 0.001 s per division. The comparison
    // below is strict, so exactly at the limit the step is refused.
    const double timePerDiv = static_cast<double>(*n) * FixedScale(FixedFrequencyBits)
                              / static_cast<double>(*f) / Divisions;
    return up ? timePerDiv < limit : timePerDiv > limit;
}

} // namespace kelvara
