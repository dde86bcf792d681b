/*
 * Requested settings are pulled onto what the hardware description permits, and the frequency path
 * carries most of the logic. A frequency goes through AdjustSampleFrequencyFor into
 * AdjustSampleFrequencies, which settles a resolution, gathers that resolution's limits in a
 * TClock and lets AdjustOne quantise the value. With an automatic resolution mode,
 * ChooseResolution calls back into the same path in fixed mode to learn what each resolution can
 * reach. ApplyFixedBase sits on top and ties frequency, record length and measurement time
 * together, falling back on TimeBaseFor when no base is fixed. Most functions only read the store;
 * BuildSampleFrequencyList, UpdateMeasurementTime and UpdateClockFrequencyMasks write to it.
 */
#include "instruments/valid/SampleClock.h"

#include "common/JxMath.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/valid/ValidIndices_p.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

constexpr std::int32_t FixedModeOrdinal = static_cast<std::int32_t>(TResolutionMode::rmFixed);
// In this mode ChooseResolution skips resolutions flagged as enhanced, and TimeBaseFor ends its
// search at the first one.
constexpr std::int32_t AutoNativeOrdinal = static_cast<std::int32_t>(TResolutionMode::rmAutoNative);
// One hertz in the fixed-point frequency scale, so 50 * Hz is 50 Hz.
constexpr std::int64_t Hz = std::int64_t{1} << FixedFrequencyBits;

// a / b rounded, halves to even; a >= 0, b >= 1.
std::int64_t RoundDivEven(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    const std::int64_t r = a % b;
    // Comparing r with b - r instead of 2r with b avoids an overflow for a large b. 5 / 2 has r ==
    // rest and the even quotient 2, so it stays 2; 7 / 2 has the odd quotient 3 and becomes 4.
    const std::int64_t rest = b - r;
    if (r > rest || (r == rest && (q & 1) != 0)) {
        return q + 1;
    }
    return q;
}

// a / b rounded, halves away from zero; a >= 0, b >= 1.
std::int64_t RoundDivAway(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    const std::int64_t r = a % b;
    // A tie goes up whatever the quotient's parity: 5 / 2 gives 3 here but 2 in RoundDivEven.
    return r >= b - r ? q + 1 : q;
}

// 2a / b rounded, for an odd b (no halves), without forming 2a.
std::int64_t RoundTwiceDiv(std::int64_t a, std::int64_t b)
{
    // With a = q * b + r, 2a / b is 2q + 2r / b, so only the small remainder is doubled. For 7 and
    // 5 this is 1 * 2 plus 4 / 5 rounded to 1, giving 3 for the exact 2.8.
    return a / b * 2 + RoundDivEven(a % b * 2, b);
}

// Subtracts in unsigned arithmetic, because the gap between two Int64 values can exceed the Int64
// maximum and would overflow as a signed difference.
std::uint64_t Distance(std::int64_t a, std::int64_t b)
{
    return a >= b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                  : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

std::int64_t Saturated(double value)
{
    // Zero fraction bits turn the fixed-point conversion into one to a plain integer. Where the
    // conversion yields no value the result is 0, which the adjusting functions afterwards raise
    // to at least 1.
    return FixedFromDouble(value, 0).value_or(0);
}

// The entry of a per-resolution list: the only one, or that of resolution index i; a list
// too short for i gives its last entry (numbers), false (flags) or an empty list.
std::int64_t EntryFor(const std::vector<std::int64_t> &list, std::size_t i)
{
    if (list.empty()) {
        return 0;
    }
    return list.size() == 1 ? list[0] : list[std::min(i, list.size() - 1)];
}

bool FlagFor(const std::vector<bool> &list, std::size_t i)
{
    if (list.size() == 1) {
        return list[0];
    }
    return i < list.size() && list[i];
}

// The pointer refers into `lists`, so it lasts only as long as the description is left unchanged.
// A missing entry is nullptr, which callers must test before they look at the contents.
const std::vector<std::uint8_t> *ChannelsFor(const std::vector<std::vector<std::uint8_t>> &lists,
                                             std::size_t i)
{
    if (lists.size() == 1) {
        return &lists[0];
    }
    return i < lists.size() ? &lists[i] : nullptr;
}

std::uint64_t ChannelMaskOf(const std::vector<std::uint8_t> &channels)
{
    std::uint64_t mask = 0;
    for (const std::uint8_t c : channels) {
        // Shifting a 64-bit value by 64 or more is undefined, so higher channel numbers are left
        // out of the mask.
        if (c < 64) {
            mask |= std::uint64_t{1} << c;
        }
    }
    return mask;
}

// Position of the resolution in the next group's list; 0 when absent.
std::size_t ResolutionIndex(const TValidSettingsStore &store, std::int64_t resolution)
{
    // The next group's list is the index base even when a caller works on another group. An absent
    // resolution therefore takes the limits of the first entry.
    const std::vector<std::int64_t> &list = store.Resolutions(TSettingsGroupEx::sgNext);
    const auto found = std::find(list.begin(), list.end(), resolution);
    return found == list.end() ? 0 : static_cast<std::size_t>(found - list.begin());
}

// Looks the resolution up in the description's own list, not in the store's, so this index must
// not be mixed with the one from ResolutionIndex. An unknown resolution or a flag list that is too
// short counts as not enhanced.
bool IsEnhanced(const TInstrumentDescription &d, std::int64_t resolution)
{
    const auto &resolutions = d.FLimits.byarResolutions;
    const auto found = std::find(resolutions.begin(), resolutions.end(), resolution);
    const auto i = static_cast<std::size_t>(found - resolutions.begin());
    return found != resolutions.end() && i < d.FLimits.barResolutionIsEnhanced.size()
           && d.FLimits.barResolutionIsEnhanced[i];
}

// What the clock can do at one resolution.
struct TClock
{
    // Already includes the factor 2 or 4 for dual or quad rate once ClockFor has filled it.
    std::int64_t FrequencyMax = 1;
    std::int64_t Clock = 1;
    // Borrowed from the description and not owned; null when no exception list applies to the
    // resolution.
    const std::vector<std::int64_t> *Exceptions = nullptr;
};

// Collects the limits for one combination of mode, resolution and enabled channels.
// AdjustSampleFrequencies keeps the result across list entries for as long as the resolution stays
// the same.
TClock ClockFor(const TInstrumentDescription &d,
                const TValidSettingsStore &store,
                TMeasuringMode mode,
                std::int64_t resolution,
                std::uint64_t channelMask)
{
    const TScopeLimits &l = d.FLimits;
    const std::size_t m = ModeIndex(mode);
    const std::size_t i = ResolutionIndex(store, resolution);
    TClock clock;
    // The floor of 1 keeps the upper limit from falling below the lower limit of 1 that AdjustOne
    // applies, also when the description has no maximum for the mode.
    clock.FrequencyMax = std::max<std::int64_t>(1, EntryFor(l.narSampleFrequencyMax[m], i));
    const std::int32_t enabled = std::popcount(channelMask);
    const std::vector<std::uint8_t> *dual = ChannelsFor(l.byarDualRateChannels[m], i);
    // The enabled channels must be a subset of the dual-rate list. With channels 0 and 2 listed,
    // the mask 0b001 qualifies and 0b011 does not, since channel 1 is outside the list.
    const bool dualByList =
        dual != nullptr && !dual->empty() && (channelMask & ~ChannelMaskOf(*dual)) == 0;
    const bool dualAny = FlagFor(l.barDualRateAnyChannel[m], i) && enabled <= d.FNumChannels / 2;
    // Quad rate is tested first, so it wins where both apply and the factors never multiply. With
    // 4 channels, one enabled channel can get the factor 4 and two can get the factor 2.
    if (FlagFor(l.barQuadRateAnyChannel[m], i) && enabled <= d.FNumChannels / 4) {
        clock.FrequencyMax *= 4;
    } else if (dualByList || dualAny) {
        clock.FrequencyMax *= 2;
    }
    // Each shift step halves the main clock for this resolution; a resolution without an entry
    // uses the clock unscaled.
    const std::size_t shift =
        i < l.byarSampleFrequencyScalerShifts.size() ? l.byarSampleFrequencyScalerShifts[i] : 0;
    clock.Clock = l.nMainSampleClockFrequency >> shift;
    const auto &exceptions = l.narSampleFrequencyExceptions;
    // A single list serves all resolutions; otherwise the list must exist at index i, or the
    // pointer stays null.
    if (exceptions.size() == 1) {
        clock.Exceptions = &exceptions[0];
    } else if (i < exceptions.size()) {
        clock.Exceptions = &exceptions[i];
    }
    return clock;
}

// Quantises one frequency: it is limited to the allowed range, then either matched against the
// exception list or expressed as the clock over a whole divider. Both divisions by a divider rely
// on the description's minimum divider being at least 1.
std::int64_t AdjustOne(const TInstrumentDescription &d, const TClock &clock, std::int64_t value)
{
    const TScopeLimits &l = d.FLimits;
    std::int64_t f = value;
    if (f < 1) {
        f = 1;
    } else if (f > clock.FrequencyMax) {
        f = clock.FrequencyMax;
    }
    // The highest frequency the divider can produce. Only requests above it consult the
    // exceptions, which name frequencies outside the divider scheme.
    const std::int64_t fastest = RoundDivEven(clock.Clock, l.nSampleClockDividerMin);
    if (clock.Exceptions != nullptr && !clock.Exceptions->empty() && fastest < f) {
        std::int64_t best = fastest;
        for (const std::int64_t candidate : *clock.Exceptions) {
            // The strict comparison leaves ties with the earlier candidate. With a fastest divided
            // rate of 100 and an exception of 200, a request of 180 gives 200, while 150 is
            // equally far from both and stays at 100.
            if (Distance(candidate, f) < Distance(best, f)) {
                best = candidate;
            }
        }
        return best;
    }
    // The request is replaced by the frequency its rounded divider yields. With a clock of 100, a
    // request of 40 has the quotient 2.5, so the divider becomes 3 and the result 33.
    std::int64_t divider = RoundDivAway(clock.Clock, f);
    if (divider < l.nSampleClockDividerMin) {
        divider = l.nSampleClockDividerMin;
    } else if (divider > l.nSampleClockDividerMax) {
        divider = l.nSampleClockDividerMax;
    }
    return RoundDivAway(clock.Clock, divider);
}

// Both limits are inclusive: a value that already equals one is left alone and gives S_OK, so
// S_VALUE_AT_LIMIT means that the value was moved.
HRESULT ClampResult(std::int64_t &value, std::int64_t low, std::int64_t high)
{
    if (value < low) {
        value = low;
        return S_VALUE_AT_LIMIT;
    }
    if (value > high) {
        value = high;
        return S_VALUE_AT_LIMIT;
    }
    return S_OK;
}

// Sample frequencies and record lengths below 1 become 1.
HRESULT ClampToAtLeastOne(std::int64_t &value)
{
    return ClampResult(value, 1, std::numeric_limits<std::int64_t>::max());
}

} // namespace

std::int64_t
InstrumentValue(const TValidSettingsStore &store, TSettingsGroupEx group, TSettingIndex index)
{
    return store.Value(0, THWTR::htHW, group, index);
}

TMeasuringMode GroupMode(const TValidSettingsStore &store, TSettingsGroupEx group)
{
    using namespace valid_detail;
    // Mode is stored as a bit mask indexed by the mode's ordinal. Block mode is tested alone, so a
    // value without that bit, zero included, reads as stream mode.
    const std::int64_t bits = InstrumentValue(store, group, ins::Mode);
    return (bits & (1 << static_cast<int>(TMeasuringMode::mmBlock))) != 0
               ? TMeasuringMode::mmBlock
               : TMeasuringMode::mmStream;
}

std::int32_t GroupResolutionMode(const TValidSettingsStore &store, TSettingsGroupEx group)
{
    using namespace valid_detail;
    // ResolutionMode is a bit mask too, and the position of its lowest set bit is the ordinal. The
    // max turns a negative answer into 0, the fixed mode.
    return std::max(0,
                    LowestSetBit(static_cast<std::uint64_t>(
                        InstrumentValue(store, group, ins::ResolutionMode))));
}

HRESULT NearestValue(double &value, const std::vector<double> &list)
{
    if (list.empty()) {
        value = 0;
        return E_NOTIMPL;
    }
    if (value < list.front()) {
        value = list.front();
        return S_VALUE_AT_LIMIT;
    }
    if (value > list.back()) {
        value = list.back();
        return S_VALUE_AT_LIMIT;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == value) {
            return S_OK;
        }
        if (list[i] > value) {
            // The early return for values below the first entry guarantees i >= 1 here, so list[i
            // - 1] exists. Between 10 and 20, 14 goes to 10 and the midpoint 15 goes to 20.
            value = value < (list[i - 1] + list[i]) / 2 ? list[i - 1] : list[i];
            return S_FALSE;
        }
    }
    // Only NaN gets here: it compares with nothing.
    value = list.front();
    return S_VALUE_AT_LIMIT;
}

// Probes each candidate by asking the frequency path for the largest frequency at that resolution.
// The probe passes the fixed mode, which makes AdjustSampleFrequencies take the resolution as
// given; passing the automatic mode on would recurse without end.
std::int64_t ChooseResolution(const TInstrumentDescription &d,
                              const TValidSettingsStore &store,
                              TSettingsGroupEx group,
                              TMeasuringMode mode,
                              std::int32_t resolutionMode,
                              std::int64_t frequency,
                              std::uint64_t channelMask)
{
    using namespace valid_detail;
    const std::vector<std::int64_t> &resolutions = store.Resolutions(TSettingsGroupEx::sgNext);
    if (resolutionMode == FixedModeOrdinal || resolutions.empty()) {
        return InstrumentValue(store, group, ins::Resolution);
    }
    // Remains the answer when the loop skips every resolution as enhanced.
    std::int64_t chosen = resolutions.front();
    std::int64_t best = FixedMax;
    // Walks from the back so that the highest resolution comes first, which relies on the list
    // being ascending.
    for (auto it = resolutions.rbegin(); it != resolutions.rend(); ++it) {
        if (resolutionMode == AutoNativeOrdinal && IsEnhanced(d, *it)) {
            continue;
        }
        // Starting from the largest value makes the adjustment come down to the highest frequency
        // this resolution supports.
        std::int64_t reachable = FixedMax;
        (void)AdjustSampleFrequencyFor(
            d, store, reachable, mode, FixedModeOrdinal, *it, channelMask);
        // Both are positive frequencies, so the difference cannot overflow.
        const std::int64_t shortfall = std::max<std::int64_t>(frequency, 1) - reachable;
        // The strict comparison keeps the higher resolution on a tie. If 16, 12 and 8 bits reach
        // 100, 200 and 500, a request of 150 falls short by 50 at 16 bits, is met at 12 and stops
        // there; a request of 600 ends at 8 bits with the smallest shortfall, 100.
        if (shortfall < best) {
            chosen = *it;
            if (shortfall <= 0) {
                break;
            }
            best = shortfall;
        }
    }
    return chosen;
}

HRESULT AdjustSampleFrequencyFor(const TInstrumentDescription &d,
                                 const TValidSettingsStore &store,
                                 std::int64_t &value,
                                 TMeasuringMode mode,
                                 std::int32_t resolutionMode,
                                 std::int64_t resolution,
                                 std::uint64_t channelMask)
{
    // This code survives only if quantising leaves the value alone. A request above the maximum
    // therefore reports S_FALSE, not S_VALUE_AT_LIMIT, because it is brought down in the list
    // step.
    const HRESULT result = ClampToAtLeastOne(value);
    std::vector<std::int64_t> list{value};
    (void)AdjustSampleFrequencies(d, store, list, 0, mode, resolutionMode, resolution, channelMask);
    if (list[0] != value) {
        value = list[0];
        return S_FALSE;
    }
    return result;
}

HRESULT AdjustSampleFrequency(const TInstrumentDescription &d,
                              const TValidSettingsStore &store,
                              TSettingsGroupEx group,
                              std::int64_t &value)
{
    using namespace valid_detail;
    return AdjustSampleFrequencyFor(d,
                                    store,
                                    value,
                                    GroupMode(store, group),
                                    GroupResolutionMode(store, group),
                                    InstrumentValue(store, group, ins::Resolution),
                                    store.EnabledChannels(TSettingsGroupEx::sgNext));
}

std::int32_t AdjustSampleFrequencies(const TInstrumentDescription &d,
                                     const TValidSettingsStore &store,
                                     std::vector<std::int64_t> &list,
                                     std::int32_t last,
                                     TMeasuringMode mode,
                                     std::int32_t resolutionMode,
                                     std::int64_t resolution,
                                     std::uint64_t channelMask)
{
    // `last` is an index, hence the + 1. A negative `last` or an empty list gives a count of at
    // most 0, so nothing is touched and the answer is 0.
    const std::int32_t count = std::min(last + 1, static_cast<std::int32_t>(list.size()));
    std::int64_t previous = 0;
    TClock clock;
    for (std::int32_t k = 0; k < count; ++k) {
        std::int64_t &entry = list[static_cast<std::size_t>(k)];
        // In an automatic mode the resolution is chosen anew for each entry from its value before
        // adjustment, so one list can span several resolutions.
        const std::int64_t bits =
            resolutionMode == FixedModeOrdinal
                ? resolution
                : ChooseResolution(
                    d, store, TSettingsGroupEx::sgNext, mode, resolutionMode, entry, channelMask);
        // Limits are looked up again only when the resolution changes. The k == 0 test is needed
        // because `previous` starts at 0 and would otherwise leave the default clock in use for a
        // resolution of 0.
        if (k == 0 || bits != previous) {
            clock = ClockFor(d, store, mode, bits, channelMask);
            previous = bits;
        }
        entry = AdjustOne(d, clock, entry);
    }
    return std::max(count, 0);
}

std::vector<std::int64_t> SampleFrequencySteps(std::int64_t maximum)
{
    const std::int64_t a = std::max<std::int64_t>(maximum, 1);
    // The power of ten at or below the maximum (in Hz x 2^24) and its first two digits.
    std::int32_t decade = 0;
    std::int64_t power = Hz;
    // Comparing with a / 10 rather than multiplying first keeps power * 10 within a and so free of
    // overflow.
    while (power <= a / 10) {
        power *= 10;
        ++decade;
    }
    // The first two digits select the step pattern: 500 Hz has the power 100 Hz and gives 50.
    // Below 10 Hz the value is scaled up instead, since dividing one hertz by ten would not be
    // exact; a * 10 is still small there.
    const std::int64_t leading =
        power >= 10 * Hz ? RoundDivEven(a, power / 10) : RoundDivEven(a * 10, Hz);
    // Three steps per decade, offset so that the count ends at 50 Hz. For 100 Hz the decade is 2,
    // f is 1 and the count 2 (100, 50); for 1 kHz f is 4 and the count 5 (1000, 500, 250, 100,
    // 50).
    const std::int32_t f = 3 * decade - 5;
    std::vector<std::int64_t> list;
    std::int32_t count = 0;
    switch (leading) {
    case 10:
        list = {a, a / 2, a / 4, a / 10, a / 20, a / 50};
        count = f + 1;
        break;
    case 25:
        // From 250 the steps are 100, 50 and 20, that is 2a / 5, a / 5 and 2a / 25. Both doubled
        // quotients have odd divisors, as RoundTwiceDiv requires.
        list = {a, RoundTwiceDiv(a, 5), a / 5, RoundTwiceDiv(a, 25)};
        count = f + 2;
        break;
    case 50:
        list = {a, a / 2, a / 5, a / 10, a / 25};
        count = f + 3;
        break;
    default:
        list = {a, a / 2, a / 4};
        count = f + 2;
        break;
    }
    constexpr std::int64_t lowest = 50 * Hz;
    // Cuts the pattern when fewer steps are wanted, but keeps the maximum: 20 Hz has the count 0
    // and still gives one entry.
    list.resize(std::min(list.size(), static_cast<std::size_t>(std::max(count, 1))));
    while (static_cast<std::int32_t>(list.size()) < count) {
        // The pattern repeats every three entries at a tenth of the value. From 10 kHz the six
        // starting entries end in 1000, 500, 200, and the two added ones are 100 and 50. At least
        // three entries exist here, because the loop runs only if the starting pattern was shorter
        // than the count.
        list.push_back(list[list.size() - 3] / 10);
    }
    // Nothing below 50 Hz beside the maximum itself.
    const auto end =
        std::find_if(list.begin() + 1, list.end(), [](std::int64_t v) { return v < lowest; });
    // Erasing from the first low entry to the end relies on the descending order. A maximum of 125
    // Hz starts as 125, 62.5 and 31.25 and loses the last.
    list.erase(end, list.end());
    return list;
}

std::int32_t BuildSampleFrequencyList(const TInstrumentDescription &d,
                                      TValidSettingsStore &store,
                                      std::int64_t maximum,
                                      std::uint64_t channelMask)
{
    using namespace valid_detail;
    constexpr TSettingsGroupEx next = TSettingsGroupEx::sgNext;
    std::vector<std::int64_t> list = SampleFrequencySteps(maximum);
    (void)AdjustSampleFrequencies(d,
                                  store,
                                  list,
                                  static_cast<std::int32_t>(list.size()) - 1,
                                  GroupMode(store, next),
                                  GroupResolutionMode(store, next),
                                  InstrumentValue(store, next, ins::Resolution),
                                  channelMask);
    // Steps can fall on the same divider, for instance when several lie below the slowest
    // reachable frequency. std::unique removes only neighbouring repeats, so the order must be
    // kept until here.
    list.erase(std::unique(list.begin(), list.end()), list.end());
    store.FSampleFrequencies = std::move(list);
    store.FSampleFrequenciesValid = true;
    // The count is read from the store's list, since the local one has been moved from.
    const auto count = static_cast<std::int32_t>(store.FSampleFrequencies.size());
    store.Value(0, THWTR::htHW, next, ins::SampleFrequencyCount) = count;
    return count;
}

HRESULT AdjustDataSizeFor(const TInstrumentDescription &d,
                          const TValidSettingsStore &store,
                          std::int64_t &value,
                          TMeasuringMode mode,
                          std::int64_t resolution)
{
    const HRESULT result = ClampToAtLeastOne(value);
    const std::vector<std::int64_t> &lengths = d.FLimits.narDataSizeMax[ModeIndex(mode)];
    // Without a list for the mode there is no upper limit, only the lower one of 1.
    if (lengths.empty()) {
        return result;
    }
    const std::size_t i = lengths.size() >= 2 ? ResolutionIndex(store, resolution) : 0;
    const std::int64_t maximum = EntryFor(lengths, i);
    if (value > maximum) {
        value = maximum;
        return S_VALUE_AT_LIMIT;
    }
    return result;
}

HRESULT AdjustDataSize(const TInstrumentDescription &d,
                       const TValidSettingsStore &store,
                       TSettingsGroupEx group,
                       std::int64_t &value)
{
    using namespace valid_detail;
    return AdjustDataSizeFor(
        d, store, value, GroupMode(store, group), InstrumentValue(store, group, ins::Resolution));
}

HRESULT AdjustSafeGroundThreshold(const TInstrumentDescription &d,
                                  std::int32_t channel,
                                  std::int64_t &value)
{
    // at() throws std::out_of_range for a channel the description lacks; a negative channel
    // becomes a huge index and throws as well.
    const TChannelLimits &c = d.FChannelLimits.at(static_cast<std::size_t>(channel));
    return ClampResult(value, c.nSafeGroundThresholdMin, c.nSafeGroundThresholdMax);
}

bool CanEnableChannel(const TInstrumentDescription &d,
                      const TValidSettingsStore &store,
                      std::int32_t channel,
                      TMeasuringMode mode,
                      std::int64_t sampleFrequency,
                      std::int64_t resolution,
                      std::uint64_t channelMask)
{
    const TScopeLimits &l = d.FLimits;
    for (const std::vector<std::uint8_t> &group : l.byarSharedHardware) {
        if (std::find(group.begin(), group.end(), channel) == group.end()) {
            continue;
        }
        for (const std::uint8_t other : group) {
            // The channel itself may already be in the mask, so only other members of its group
            // block it.
            if (other != channel && other < 64
                && (channelMask & (std::uint64_t{1} << other)) != 0) {
                return false;
            }
        }
    }
    const std::size_t m = ModeIndex(mode);
    const auto &dual = l.byarDualRateChannels[m];
    // A mode without dual-rate channels sets no frequency condition, so passing the
    // shared-hardware test is enough.
    if (dual.size() <= 1 && (dual.empty() || dual[0].empty())) {
        return true;
    }
    const auto &maxima = l.narSampleFrequencyMax[m];
    const std::size_t i = maxima.size() == 1 ? 0 : ResolutionIndex(store, resolution);
    // This maximum is the listed one, without the dual or quad factor from ClockFor. Up to and
    // including it any channel may join; above it the channel must be on the dual-rate list.
    if (sampleFrequency <= EntryFor(maxima, i)) {
        return true;
    }
    const std::vector<std::uint8_t> *channels = ChannelsFor(dual, i);
    return channels != nullptr
           && std::find(channels->begin(), channels->end(), channel) != channels->end();
}

bool CanUseChannelTrigger(const TInstrumentDescription &d,
                          const TValidSettingsStore &store,
                          std::int32_t position,
                          TMeasuringMode mode,
                          std::int64_t sampleFrequency,
                          std::int64_t resolution,
                          std::uint64_t channelMask,
                          std::uint64_t triggerSourceMask)
{
    if (mode != TMeasuringMode::mmBlock) {
        return false;
    }
    if (position >= 1 && position <= d.FNumChannels) {
        // Trigger positions count from 1 and channels from 0. Channels already used as trigger
        // sources are treated like enabled ones, so a trigger cannot claim hardware they share.
        return CanEnableChannel(d,
                                store,
                                position - 1,
                                mode,
                                sampleFrequency,
                                resolution,
                                channelMask | triggerSourceMask);
    }
    return true;
}

HRESULT AdjustTimeOutFor(std::int64_t &value, TMeasuringMode mode, std::int64_t)
{
    // Outside block mode only 0 is accepted unchanged; other values are reset to 0 and reported
    // with S_FALSE.
    if (mode == TMeasuringMode::mmBlock || value == 0) {
        return S_OK;
    }
    value = 0;
    return S_FALSE;
}

HRESULT AdjustTimeOut(const TValidSettingsStore &store, std::int64_t &value)
{
    using namespace valid_detail;
    constexpr TSettingsGroupEx next = TSettingsGroupEx::sgNext;
    return AdjustTimeOutFor(
        value, GroupMode(store, next), InstrumentValue(store, next, ins::SampleFrequency));
}

HRESULT AdjustHoldOff(const TInstrumentDescription &d,
                      std::int64_t &value,
                      TMeasuringMode mode,
                      std::int64_t)
{
    if (value < 0) {
        value = -1;
        return S_FALSE;
    }
    const std::int64_t maximum = d.FLimits.narTriggerHoldOffMax[ModeIndex(mode)];
    if (value > maximum) {
        value = maximum;
        return S_FALSE;
    }
    return S_OK;
}

std::int64_t
DelayMax(const TInstrumentDescription &d, TMeasuringMode mode, std::int64_t sampleFrequency)
{
    const auto count =
        static_cast<double>(d.FLimits.narTriggerDelaySampleCountMax[ModeIndex(mode)]);
    // Avoids dividing by zero or a negative frequency: the delay is then unlimited if the mode
    // allows delay samples at all, and otherwise 0.
    if (sampleFrequency <= 0) {
        return count > 0 ? FixedMax : 0;
    }
    // Samples over frequency gives seconds: 1000 samples at 1 kHz allow a delay of 1 s. A result
    // that cannot be converted counts as the largest one.
    return FixedFromDouble(count / FixedToDouble(sampleFrequency, FixedFrequencyBits),
                           FixedTimeBits)
        .value_or(FixedMax);
}

HRESULT AdjustDelayFor(const TInstrumentDescription &d,
                       std::int64_t &value,
                       TMeasuringMode mode,
                       std::int64_t sampleFrequency)
{
    if (value < 0) {
        value = 0;
        return S_FALSE;
    }
    // The limit shrinks as the sample frequency rises, so a delay accepted earlier has to be
    // adjusted again after a frequency change.
    const std::int64_t maximum = DelayMax(d, mode, sampleFrequency);
    if (value > maximum) {
        value = maximum;
        return S_FALSE;
    }
    return S_OK;
}

HRESULT
AdjustDelay(const TInstrumentDescription &d, const TValidSettingsStore &store, std::int64_t &value)
{
    using namespace valid_detail;
    constexpr TSettingsGroupEx next = TSettingsGroupEx::sgNext;
    return AdjustDelayFor(
        d, value, GroupMode(store, next), InstrumentValue(store, next, ins::SampleFrequency));
}

HRESULT AdjustConditionTimeFor(
    std::int64_t &, TMeasuringMode, std::int64_t, std::int64_t, std::int64_t, bool)
{
    return S_OK;
}

HRESULT AdjustConditionTime(const TValidSettingsStore &store,
                            std::int32_t position,
                            bool second,
                            std::int64_t &value)
{
    using namespace valid_detail;
    constexpr TSettingsGroupEx next = TSettingsGroupEx::sgNext;
    // Mode and frequency come from the instrument, while kind and condition belong to the trigger
    // at `position`.
    return AdjustConditionTimeFor(value,
                                  GroupMode(store, next),
                                  InstrumentValue(store, next, ins::SampleFrequency),
                                  store.Value(position, THWTR::htTR, next, tr::Kind),
                                  store.Value(position, THWTR::htTR, next, tr::Condition),
                                  second);
}

std::int64_t MeasurementTimeFor(std::int64_t dataSize, std::int64_t sampleFrequency)
{
    if (sampleFrequency <= 0) {
        return FixedMax;
    }
    // 5000 samples at 1 kHz give 5 s, stored as 5 x 2^40.
    return FixedFromDouble(static_cast<double>(dataSize)
                               / FixedToDouble(sampleFrequency, FixedFrequencyBits),
                           FixedTimeBits)
        .value_or(FixedMax);
}

HRESULT ClampMeasurementTime(const TInstrumentDescription &d,
                             const TValidSettingsStore &store,
                             TSettingsGroupEx group,
                             std::int64_t &value)
{
    using namespace valid_detail;
    // The two extreme values are probes: adjusting them yields the fastest and slowest frequencies
    // for the group's current settings.
    std::int64_t fastest = FixedMax;
    std::int64_t slowest = 1;
    (void)AdjustSampleFrequency(d, store, group, fastest);
    (void)AdjustSampleFrequency(d, store, group, slowest);
    std::int64_t shortest = 1;
    (void)AdjustDataSize(d, store, group, shortest);
    // The shortest time pairs the smallest record with the fastest clock, the longest pairs the
    // largest record with the slowest. The upper end reads DataSizeMax from the store, so that
    // value must be current before this is called.
    const std::int64_t low = MeasurementTimeFor(shortest, fastest);
    const std::int64_t high =
        MeasurementTimeFor(InstrumentValue(store, group, ins::DataSizeMax), slowest);
    return ClampResult(value, low, high);
}

// Reads both operands from the store, so DataSize and SampleFrequency must be stored before the
// call.
void UpdateMeasurementTime(TValidSettingsStore &store, TSettingsGroupEx group)
{
    using namespace valid_detail;
    store.Assign(0,
                 THWTR::htHW,
                 group,
                 ins::MeasurementTime,
                 MeasurementTimeFor(InstrumentValue(store, group, ins::DataSize),
                                    InstrumentValue(store, group, ins::SampleFrequency)));
}

// Iterates between record length and frequency: a length suggests a frequency, the clock quantises
// it, and the length is worked out again from the frequency obtained. It starts from the longest
// allowed record, which favours the highest frequency.
double TimeBaseFor(const TInstrumentDescription &d,
                   const TValidSettingsStore &store,
                   double time,
                   std::int64_t &sampleFrequency,
                   std::int64_t &dataSize)
{
    constexpr TSettingsGroupEx next = TSettingsGroupEx::sgNext;
    const std::int32_t resolutionMode = GroupResolutionMode(store, next);
    const std::int64_t special = d.FSpecialTimeBaseDataSizeMax;
    bool keep12 = false;
    std::int64_t keepFrequency = FixedMax;
    if (resolutionMode != FixedModeOrdinal) {
        for (const std::int64_t bits : store.Resolutions(next)) {
            if (resolutionMode == AutoNativeOrdinal && IsEnhanced(d, bits)) {
                break;
            }
            // The first resolution of 12 bits or more sets a frequency cap, the fastest rate at
            // which that resolution is still available.
            if (bits > 11) {
                keep12 = true;
                (void)AdjustSampleFrequencyFor(d,
                                               store,
                                               keepFrequency,
                                               GroupMode(store, next),
                                               FixedModeOrdinal,
                                               bits,
                                               store.EnabledChannels(next));
                break;
            }
        }
    }
    std::int64_t n = special;
    std::int64_t f = 1;
    for (std::int32_t pass = 1;; ++pass) {
        f = Saturated(static_cast<double>(n) / time * FixedScale(FixedFrequencyBits));
        if (keep12) {
            f = std::min(f, keepFrequency);
        }
        (void)AdjustSampleFrequency(d, store, next, f);
        n = Saturated(time * FixedToDouble(f, FixedFrequencyBits));
        // Bounds the loop, because quantising can keep returning a frequency whose record is too
        // long.
        if (pass == 102) {
            break;
        }
        // Under the cap a short time may leave too few samples: 1 us at 100 MHz gives only 100.
        // The search then restarts without the cap, and clearing keep12 makes that happen at most
        // once.
        if (keep12 && n < 1000) {
            n = special;
            keep12 = false;
            continue;
        }
        if (n > special) {
            // Divides by the smallest whole number that brings the length within the limit. With a
            // limit of 5000, 5200 samples become 2600, and the next pass asks for the matching
            // lower frequency.
            n = n / CeilInt64(static_cast<double>(n) / static_cast<double>(special));
            continue;
        }
        n = std::max<std::int64_t>(n, 100);
        break;
    }
    sampleFrequency = f;
    dataSize = n;
    // Computed from the final pair, so it can differ from the requested time after quantising or
    // after raising the length to 100.
    return static_cast<double>(n) / FixedToDouble(f, FixedFrequencyBits);
}

HRESULT ApplyFixedBase(const TInstrumentDescription &d,
                       const TValidSettingsStore &store,
                       TSettingsGroupEx group,
                       TSettingIndex setting,
                       TFixedBaseSettings &fixedBase,
                       std::int64_t &sampleFrequency,
                       std::int64_t &dataSize,
                       std::int64_t &measurementTime)
{
    using namespace valid_detail;
    // Kept so that a change of the fixed base alone can still be reported at the end.
    const TFixedBaseSettings before = fixedBase;
    const TFixedBaseSettings both{TFixedBaseSetting::fbSampleFrequency,
                                  TFixedBaseSetting::fbDataSize};
    HRESULT result = S_OK;
    bool newTimeBase = false;
    if (setting == ins::SampleFrequency) {
        // Writing the frequency or the record length fixes both, and measurementTime is left as it
        // was in these two branches.
        fixedBase = both;
        result = AdjustSampleFrequency(d, store, group, sampleFrequency);
    } else if (setting == ins::DataSize) {
        fixedBase = both;
        result = AdjustDataSize(d, store, group, dataSize);
    } else if (setting == ins::FixedBaseSettings) {
        // Only clearing both flags calls for a new time base; with either one set the current
        // values stay.
        newTimeBase = fixedBase.Empty();
    } else if (setting == ins::MeasurementTime) {
        result = ClampMeasurementTime(d, store, group, measurementTime);
        if (Failed(result)) {
            return result;
        }
        const double seconds = FixedToDouble(measurementTime, FixedTimeBits);
        if (fixedBase == TFixedBaseSettings{TFixedBaseSetting::fbSampleFrequency}) {
            // With the frequency fixed, the length follows from the time: 2 s at 1 kHz needs 2000
            // samples. If that length is not allowed as it stands, the base is released and a new
            // time base is searched.
            dataSize = Saturated(seconds * FixedToDouble(sampleFrequency, FixedFrequencyBits));
            if (AdjustDataSize(d, store, group, dataSize) != S_OK) {
                fixedBase = {};
            }
        } else if (fixedBase == TFixedBaseSettings{TFixedBaseSetting::fbDataSize}) {
            sampleFrequency =
                Saturated(static_cast<double>(dataSize) / seconds * FixedScale(FixedFrequencyBits));
            // Being moved to a nearby frequency is enough to release the base, since the fixed
            // length would then no longer give the requested time.
            if (AdjustSampleFrequency(d, store, group, sampleFrequency) != S_OK) {
                fixedBase = {};
            }
        } else {
            // Reached when both or neither were fixed; a new time cannot be met with both held, so
            // both are freed.
            fixedBase = {};
        }
        newTimeBase = fixedBase.Empty();
    } else {
        return E_NOTIMPL;
    }
    if (newTimeBase) {
        const double reached = TimeBaseFor(
            d, store, FixedToDouble(measurementTime, FixedTimeBits), sampleFrequency, dataSize);
        // The time actually reached replaces the requested one, so the three values agree with
        // each other on return.
        measurementTime = FixedFromDouble(reached, FixedTimeBits).value_or(FixedMax);
        result = S_FALSE;
    }
    // A changed base turns a success code, S_VALUE_AT_LIMIT included, into S_FALSE, while failures
    // pass through.
    if (fixedBase != before && !Failed(result)) {
        result = S_FALSE;
    }
    return result;
}

void UpdateClockFrequencyMasks(const TInstrumentDescription &d,
                               TValidSettingsStore &store,
                               TSettingsGroupEx group,
                               TSettingIndex setting)
{
    using namespace valid_detail;
    const bool output = setting == ins::ClockOutputFrequency;
    const std::int32_t selected = LowestSetBit(static_cast<std::uint64_t>(
        InstrumentValue(store, group, output ? ins::ClockOutput : ins::ClockSource)));
    // Static so that `list` can refer to an empty vector that outlives the expression when no
    // valid source or output is selected.
    static const std::vector<double> none;
    const auto &lists =
        output ? d.FLimits.darClockOutputFrequencies : d.FLimits.darClockSourceFrequencies;
    const std::vector<double> &list =
        selected >= 0 && static_cast<std::size_t>(selected) < lists.size()
            ? lists[static_cast<std::size_t>(selected)]
            : none;
    const std::uint64_t bit = Bit(setting);
    std::int64_t &canRead = store.Value(0, THWTR::htHW, group, ins::CanRead);
    std::int64_t &canWrite = store.Value(0, THWTR::htHW, group, ins::CanWrite);
    canRead = list.empty() ? canRead & ~static_cast<std::int64_t>(bit)
                           : canRead | static_cast<std::int64_t>(bit);
    // A single frequency can be read but leaves nothing to choose, so writing needs at least two
    // entries.
    canWrite = list.size() < 2 ? canWrite & ~static_cast<std::int64_t>(bit)
                               : canWrite | static_cast<std::int64_t>(bit);
    if (group == TSettingsGroupEx::sgNext && !list.empty()) {
        std::int64_t &stored = store.Value(0, THWTR::htHW, group, setting);
        double hz = FixedToDouble(stored, FixedFrequencyBits);
        // The stored value is rewritten only when it moved, so an exact match is spared a second
        // conversion.
        if (NearestValue(hz, list) != S_OK) {
            stored = FixedFromDouble(hz, FixedFrequencyBits).value_or(0);
        }
    }
    // Marked on each call, even if the masks and the value came out as before.
    store.Changed(0, THWTR::htHW, group) |= bit;
}

} // namespace kelvara
