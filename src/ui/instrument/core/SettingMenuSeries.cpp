/*
 * Computes the entries the setting menus offer and, from a setting's present value, the Tag or
 * check state that marks the current entry. Nothing is kept between calls, so a list and its
 * current entry agree only through shared Tag conventions. Time menus pass from a maximum
 * frequency to a 1-2-5 series, and MenuTimeMatches compares its entries with a MenuCurrentTime
 * result. Trigger source menus pair the Tags listed by TriggerSourceMenuEntries with the one
 * TriggerSourceMenuValue picks. Unreadable or unusable input mostly ends as an empty list, -1 or
 * the dialog Tag.
 */
#include "ui/instrument/core/SettingMenuSeries.h"

#include "common/JxMath.h"
#include "instruments/settings/FixedPoint.h"
#include "platform/rtl/CheckedMath.h"
#include "ui/instrument/core/SettingMenuRules.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelvara {

namespace {

constexpr std::int64_t SmallestRecordLength = 64;
constexpr std::int64_t SmallestDecimalRecordLength = 50;
constexpr double ConditionTimeLimit = 5e6;

// The largest power of `base` below `max` (or not above it with `orEqual`); for max of 2
// or less 1 when max is 2 and max otherwise.
std::int64_t LargestPowerBelow(std::int64_t max, std::int64_t base, bool orEqual)
{
    // Zero and negative max come back unchanged, which lets both loops of RecordLengthSeries end
    // at once.
    if (max <= 2) {
        return max == 2 ? 1 : max;
    }
    std::int64_t p = 1;
    // Comparing p with max / base first keeps p * base from overflowing. For max 1024 and base 2
    // the result is 512, or 1024 with orEqual.
    while (p <= max / base && (orEqual ? p * base <= max : p * base < max)) {
        p *= base;
    }
    return p;
}

int BitCount(std::uint64_t value) noexcept
{
    return std::popcount(value);
}

} // namespace

// For max 1000 this gives 1000, then 512, 256, 128, 64, then 1000 (starting the column), 500, 200,
// 100, 50.
std::vector<TRecordLengthEntry> RecordLengthSeries(std::int64_t max)
{
    std::vector<TRecordLengthEntry> series;
    series.push_back({max, max > 0 && IsPowerOfTwo64(static_cast<std::uint64_t>(max)), false});
    for (std::int64_t p = LargestPowerBelow(max, 2, /*orEqual=*/false); p >= SmallestRecordLength;
         p /= 2) {
        series.push_back({p, true, false});
    }
    bool first = true;
    for (std::int64_t d = LargestPowerBelow(max, 10, /*orEqual=*/true);; d /= 10) {
        for (const std::int64_t m : {5, 2, 1}) {
            const std::int64_t v = d * m;
            // Values fall steadily through 5, 2, 1 and the decades, so the first one below the
            // limit ends the whole series.
            if (v < SmallestDecimalRecordLength) {
                return series;
            }
            // Multiples above max are skipped, not counted as first, so the column break lands on
            // the first value really listed.
            if (v <= max) {
                series.push_back({v, false, first});
                first = false;
            }
        }
    }
}

std::vector<TMenuTimeEntry> MenuTimeSeries(double lowest, double highest)
{
    std::vector<TMenuTimeEntry> series;
    // The negated comparison also rejects NaN. An infinite highest would leave the loop below
    // without an end.
    if (!(lowest > 0) || !std::isfinite(lowest) || !std::isfinite(highest)) {
        return series;
    }
    const double l = std::log10(lowest);
    auto e = static_cast<std::int32_t>(std::floor(l));
    // Rounding absorbs the noise of log10 and pow: without it a mantissa of 2.0000001 would move
    // on to 5 and lose an entry. If the logarithm of 1e-5 falls just below -5, e is -6 and m is
    // 10, which the next step turns back into 1 with exponent -5.
    const double m = std::nearbyint(std::pow(10.0, l - e));
    std::int32_t mantissa = 1;
    if (m > 5) {
        ++e;
    } else {
        mantissa = m <= 1 ? 1 : m <= 2 ? 2 : 5;
    }
    for (;;) {
        const std::int64_t tag = MenuTimeTag(mantissa, e);
        // The value is read back from the Tag, so the entry holds exactly the time its Tag stands
        // for.
        const double value = MenuTimeTagValue(tag);
        if (!(value <= highest)) {
            return series;
        }
        series.push_back({mantissa, e, tag, value});
        if (mantissa == 5) {
            mantissa = 1;
            ++e;
        } else {
            mantissa = mantissa == 1 ? 2 : 5;
        }
    }
}

// At 200 MHz the measurement times start at 100 / 2e8 = 500 ns and the times per division at 50
// ns. Below 100 Hz the start lies above the upper end and the list is empty.
std::vector<TMenuTimeEntry> MenuTimeSeriesFor(double maxFrequency, bool perDivision)
{
    // A maximum sample frequency that reads 0 would make the series start at infinity.
    if (!(maxFrequency > 0) || !std::isfinite(maxFrequency)) {
        return {};
    }
    return perDivision ? MenuTimeSeries(10 / maxFrequency, 0.1)
                       : MenuTimeSeries(100 / maxFrequency, 1);
}

bool MenuTimeMatches(const TMenuTimeEntry &entry, double current) noexcept
{
    // The test for zero or more turns away the -1 of MenuCurrentTime as well as NaN. The tolerance
    // scales with the entry because the times span many decades.
    return current >= 0 && std::abs(entry.Value - current) <= 1e-9 * entry.Value;
}

double MenuCurrentTime(std::optional<double> dataSize,
                       std::optional<double> sampleFrequency,
                       bool perDivision) noexcept
{
    if (!dataSize || !sampleFrequency || !(*sampleFrequency > 0) || !(*dataSize > 0)) {
        return -1;
    }
    // A time per division is a tenth of the record: 10000 samples at 1 MHz last 0.01 s, or 0.001 s
    // per division.
    return *dataSize / (*sampleFrequency * (perDivision ? 10 : 1));
}

// The limit must be finite, since passing it is the only way out of the loop. A limit of 60 gives
// 0, 10, 20, 50.
std::vector<std::int64_t> MicrosecondSeries(double limitMicroseconds)
{
    std::vector<std::int64_t> series;
    if (!(limitMicroseconds >= 0)) {
        return series;
    }
    series.push_back(0);
    for (std::int64_t decade = 10;; decade *= 10) {
        for (const std::int64_t m : {1, 2, 5}) {
            const std::int64_t value = m * decade;
            if (static_cast<double>(value) > limitMicroseconds) {
                return series;
            }
            series.push_back(value);
        }
    }
}

double DelayMenuLimit(std::optional<double> maxDelaySeconds) noexcept
{
    if (!maxDelaySeconds) {
        return ConditionTimeLimit;
    }
    return std::min(*maxDelaySeconds * 1e6, ConditionTimeLimit);
}

std::vector<std::int64_t> PreTriggerMenuTags()
{
    std::vector<std::int64_t> tags;
    for (std::int64_t percent = 0; percent <= 100; percent += 10) {
        tags.push_back(percent);
    }
    return tags;
}

std::vector<std::int64_t> LevelMenuTags(bool hysteresis)
{
    std::vector<std::int64_t> tags;
    for (std::int64_t n = 7; n >= 1; --n) {
        tags.push_back(n * 125);
    }
    if (hysteresis) {
        tags.push_back(50);
    }
    return tags;
}

std::vector<std::int64_t> TimeOutMenuTags()
{
    return {TimeOutInfiniteTag, 0, 10, 100, 1000, 10000};
}

std::vector<TCouplingRow> CouplingRows(std::uint64_t couplings,
                                       std::optional<std::uint64_t> secondRead,
                                       std::optional<std::int64_t> current)
{
    struct TRow
    {
        std::int32_t Coupling;
        bool Later;
    };
    // AC before DC; amperes and ohms only from a second read.
    constexpr TRow rows[] = {{1, false}, {0, false}, {3, true}, {2, true}, {4, true}};
    std::vector<TCouplingRow> result;
    for (const TRow &row : rows) {
        const std::uint64_t mask = row.Later ? secondRead.value_or(0) : couplings;
        if (row.Later && !secondRead) {
            continue;
        }
        if ((mask >> row.Coupling & 1) == 0) {
            continue;
        }
        const std::int64_t bit = std::int64_t{1} << row.Coupling;
        // The setting holds a bit, not an ordinal: a current value of 2 checks coupling 1, and so
        // does 0.
        const bool checked = current && (*current == bit || (row.Coupling == 1 && *current == 0));
        result.push_back({row.Coupling, checked});
    }
    return result;
}

std::vector<TSourceMenuEntry> TriggerSourceMenuEntries(const TSourceMenuInput &input)
{
    using TKind = TSourceMenuEntry::TKind;
    namespace t = trigger_source_tag;
    const std::uint64_t s = input.Sources;
    const bool enabled = input.OrNow || input.AndNow;
    const auto hasText = [&](std::int64_t bit) { return (input.BitsWithText >> bit & 1) != 0; };
    std::vector<TSourceMenuEntry> entries;
    // The clamp to 64 keeps the shifts by j within the mask. Without an instrument the count is 0,
    // so the source bit loop further down starts at bit 0.
    const std::int32_t channels = input.IsInstrument ? std::clamp(input.ChannelCount, 0, 64) : 0;
    for (std::int32_t j = 0; j < channels; ++j) {
        const bool inSources = (s >> j & 1) != 0;
        const bool canBeUsed = static_cast<std::size_t>(j) < input.ChannelCanBeUsed.size()
                               && input.ChannelCanBeUsed[static_cast<std::size_t>(j)];
        // A channel that can natively be used but is not among the sources is still listed,
        // disabled.
        if ((inSources || canBeUsed) && hasText(j)) {
            entries.push_back({TKind::Channel, j, inSources});
        }
    }
    if (input.HasInputs) {
        for (std::size_t i = 0; i < input.InputWritable.size(); ++i) {
            entries.push_back({TKind::Input,
                               t::FirstInput + static_cast<std::int64_t>(i),
                               static_cast<bool>(input.InputWritable[i])});
        }
    } else {
        // Starting at channels avoids listing a channel's bit twice.
        for (std::int32_t i = channels; i < 64; ++i) {
            if ((s >> i & 1) != 0 && hasText(i)) {
                entries.push_back({TKind::SourceBit, i, enabled});
            }
        }
    }
    entries.push_back({TKind::Separator, 0, true});
    entries.push_back({TKind::Fixed, t::None, enabled});
    if (BitCount(s & static_cast<std::uint64_t>(ChannelSourceBits)) >= 2) {
        if (input.AndNative) {
            entries.push_back({TKind::Fixed, t::AllChannelsAND, enabled && input.AndNow});
        }
        if (input.OrNative) {
            entries.push_back({TKind::Fixed, t::AllChannelsOR, enabled && input.OrNow});
        }
    }
    // Without sources above bit 31 or inputs, these entries would mean the same as the channel
    // combinations above.
    if (((s >> 32) != 0 && BitCount(s) >= 2) || !input.InputWritable.empty()) {
        if (input.AndNative) {
            entries.push_back({TKind::Fixed, t::AllAND, enabled && input.AndNow});
        }
        // The present write mask here, where the AND entry asks the native one.
        if (input.OrNow) {
            entries.push_back({TKind::Fixed, t::AllOR, enabled && input.OrNow});
        }
    }
    if (!input.HasInputs && BitCount(s) >= 3) {
        entries.push_back({TKind::Dialog, t::Dialog, enabled});
    }
    return entries;
}

// The order of the tests decides between masks that fit several entries. With sources 3 and
// sourceAND 3 and no inputs, both AND combinations fit and the channel one, 101, wins; with bit 63
// also in both, only 103 fits.
std::int64_t TriggerSourceMenuValue(std::int64_t sourceOR,
                                    std::int64_t sourceAND,
                                    std::int64_t sources,
                                    const std::vector<bool> &inputsUsed)
{
    namespace t = trigger_source_tag;
    std::int64_t used = 0;
    std::int64_t value = t::Dialog;
    for (std::size_t i = 0; i < inputsUsed.size(); ++i) {
        if (inputsUsed[i]) {
            ++used;
            value = t::FirstInput + static_cast<std::int64_t>(i);
        }
    }
    const auto orBits = static_cast<std::uint64_t>(sourceOR);
    const auto andBits = static_cast<std::uint64_t>(sourceAND);
    const std::int64_t channelSources = sources & ChannelSourceBits;
    const bool noInputs = inputsUsed.empty();
    // The index in value counts only when exactly one input is used; with more it is merely the
    // last one found.
    if (used == 1 && ((orBits | andBits) & static_cast<std::uint64_t>(ChannelSourceBits)) == 0) {
        return value;
    }
    if (sourceOR == 0 && sourceAND == 0) {
        return t::None;
    }
    // A bit set in both masks counts once, and its number is the Tag.
    if (BitCount(orBits | andBits) == 1) {
        return std::countr_zero(orBits | andBits);
    }
    if (used == 0 && sourceOR == 0 && sourceAND == channelSources) {
        return t::AllChannelsAND;
    }
    if (used == 0 && sourceAND == 0 && sourceOR == channelSources) {
        return t::AllChannelsOR;
    }
    if (sourceOR == 0 && sourceAND == sources && noInputs) {
        return t::AllAND;
    }
    // With inputs present, OR over everything also needs each of them used, whereas the AND test
    // above demands that there are none.
    if (sourceAND == 0 && sourceOR == sources
        && (noInputs || used == static_cast<std::int64_t>(inputsUsed.size()))) {
        return t::AllOR;
    }
    return t::Dialog;
}

bool RatioMatchesTag(std::int64_t setting, double unit, std::int64_t tag) noexcept
{
    const double value = FixedToDouble(setting, FixedFineBits) * unit;
    // The tolerance covers ratios without an exact binary form, such as 10 percent; 2^51 with unit
    // 100 gives 50.
    return std::abs(value - static_cast<double>(tag)) < 0.001;
}

std::optional<std::int64_t> TimeOutMenuTag(std::int64_t setting)
{
    // One tenth of a second is stored as about 429496730, which rounds to Tag 100, and minus one
    // second gives the Tag for no limit.
    const std::int64_t milliseconds = Round(static_cast<double>(setting) / 4294967296.0 * 1000);
    if (milliseconds < TimeOutInfiniteTag) {
        return std::nullopt;
    }
    return milliseconds;
}

std::int64_t HoldOffMenuTag(std::int64_t setting) noexcept
{
    // The setting's own -1 has to become another Tag, because -1 already marks the dialog entry.
    return setting == -1 ? HoldOffAutoTag : setting == 0 ? 0 : DialogEntryTag;
}

std::int64_t MicrosecondTag(std::int64_t setting)
{
    // Rounding restores the menu's whole numbers: 10 microseconds stored as 10995116 read back as
    // 9.9999997.
    return Round(FixedToDouble(setting, FixedTimeBits) * 1e6);
}

} // namespace kelvara
