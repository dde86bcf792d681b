/*
 * Fills a settings store with start values taken from a parsed instrument description. Each
 * position passes through stages that build on one another: hardware values, trigger values,
 * native masks, effective masks and finally the pending change set. The instrument's hardware
 * values feed its own trigger values and the channels' sample frequency, so position 0 has to be
 * done before the channels. Native masks say what the description permits in either mode, and
 * effective masks narrow them by the values just stored. Remembered trigger records are created
 * per channel here, and a separate function gives such a record its levels and times.
 */
#include "instruments/valid/InitialSettings.h"

#include "common/JxMath.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TriggerTypes.h"
#include "instruments/valid/SampleClock.h"
#include "instruments/valid/ValidIndices_p.h"

#include <algorithm>
#include <array>
#include <bit>

namespace kelvara {

namespace {

// The groups that get start values. The device group is left out, as Clear alone fills it.
constexpr std::array<TSettingsGroupEx, 2> CurNext{valid_detail::Cur, valid_detail::Next};
constexpr std::array<THWTR, 2> Kinds{THWTR::htHW, THWTR::htTR};

// The device group's first value: never equal to a real setting, so that the first start
// hands over everything.
constexpr std::int64_t DeviceStart = 123;
// Fixed-point frequency, so the plain number is shifted by the fraction bits before it can be
// compared with stored frequencies.
constexpr std::int64_t TenKilohertz = std::int64_t{10000} << FixedFrequencyBits;
// Upper bound of the start data size. A mode maximum of 131072 gives 5000, and one of 2000 gives
// 2000.
constexpr std::int64_t DataSizeStart = 5000;

// Rounded as every later write of a fine value is, so that writing a start value back
// leaves it as it is.
std::int64_t Fine(double value)
{
    // A value that has no fixed-point form becomes 0 instead of an error.
    return FixedFromDouble(value, FixedFineBits).value_or(0);
}

// Adding 0.5 before the truncating cast rounds to the nearest step: a product of 10.6 becomes 11.
// This holds for non-negative times only, because the cast truncates towards zero.
constexpr std::int64_t Time40(double seconds)
{
    return static_cast<std::int64_t>(seconds * FixedScale(FixedTimeBits) + 0.5);
}

// The lowest bit of `allowed`, or `preferred` when it is allowed.
std::int64_t Preferred(std::int64_t allowed, std::int64_t preferred)
{
    using namespace valid_detail;
    // With `allowed` 0b110 and `preferred` 0b010 the result is 0b010. With `allowed` 0b100 the
    // preferred bit is missing and the result is 0b100.
    return (allowed & preferred) != 0 ? preferred : LowestBit(allowed);
}

// Native-mask templates.
constexpr std::uint64_t InstrumentRead = valid_detail::Bits({0, 1, 2, 3, 5, 12})
                                         | valid_detail::BitRange(15, 20)
                                         | valid_detail::BitRange(22, 27);
// The next group can read two settings more than the current group.
constexpr std::uint64_t InstrumentReadNext = InstrumentRead | valid_detail::Bits({13, 14});
constexpr std::uint64_t InstrumentWrite = valid_detail::Bits({3, 4});
// The next group accepts far more writes than the current one, which starts from bits 3 and 4
// alone.
constexpr std::uint64_t InstrumentWriteNext =
    valid_detail::Bits({3, 4, 5, 12, 15, 17, 20}) | valid_detail::BitRange(22, 27);
constexpr std::uint64_t ChannelRead = valid_detail::Bits({0, 1, 15, 17, 21})
                                      | valid_detail::BitRange(6, 12)
                                      | valid_detail::BitRange(28, 30);
constexpr std::uint64_t ChannelWriteNext = valid_detail::Bits({6, 7, 8, 11, 28, 29, 30});
constexpr std::uint64_t InstrumentTriggerRead =
    valid_detail::Bits({0, 1, 14, 15, 17, 18}) | valid_detail::BitRange(3, 10);
constexpr std::uint64_t InstrumentTriggerWrite = valid_detail::Bits({3, 5, 6, 7, 9, 13, 14, 17});
constexpr std::uint64_t InstrumentTriggerWriteNext =
    InstrumentTriggerWrite | valid_detail::Bits({4});
constexpr std::uint64_t ChannelTriggerRead = valid_detail::Bits({9, 10, 11, 12, 14, 16})
                                             | valid_detail::BitRange(0, 4)
                                             | valid_detail::BitRange(19, 25);
constexpr std::uint64_t ChannelTriggerWrite =
    valid_detail::Bits({2, 9, 11, 12, 16, 19, 20, 21, 23, 24, 25});
constexpr std::uint64_t InputTriggerRead = valid_detail::Bits({0, 1, 2, 9, 10});
constexpr std::uint64_t InputTriggerWrite = valid_detail::Bits({2, 9});
// Entries 0 and 1 of a value array hold the effective read and write masks. They stay readable
// even where triggering is impossible, so a caller can still find out that nothing else is
// supported.
constexpr std::uint64_t MasksOnly = valid_detail::Bits({0, 1});

std::int64_t ModeBit(TMeasuringMode mode)
{
    using namespace valid_detail;
    return EnumBit(mode);
}

// Looks up the ranges by the unit of a single coupling bit. The result refers into `c`, so it must
// not outlive the description.
const std::vector<std::int64_t> &RangesForCoupling(const TChannelLimits &c, std::int64_t coupling)
{
    // Static because a reference is returned: a local empty list would be gone by the time the
    // caller reads it.
    static const std::vector<std::int64_t> none;
    const std::int32_t ordinal = LowestSetBit(static_cast<std::uint64_t>(coupling));
    // No coupling bit set means no unit to look up, so the caller gets an empty list.
    if (ordinal < 0) {
        return none;
    }
    return c.narAllRanges[static_cast<std::size_t>(
        CouplingToUnit(static_cast<std::uint32_t>(coupling)))];
}

// Looks at both measuring modes, because the native masks that depend on it do not change with the
// mode.
bool AnyTriggerSource(const TScopeLimits &l)
{
    return l.narTriggerSources[0] != 0 || l.narTriggerSources[1] != 0;
}

// Clearing (step 1 of a position).
void Clear(TValidSettingsStore &store, std::int32_t position)
{
    using namespace valid_detail;
    // Covers the device group as well. Its values get the start number while its change sets are
    // emptied like those of the other groups. Settings that no later stage writes keep the 0 given
    // here in the current and next groups.
    for (const THWTR kind : Kinds) {
        for (const TSettingsGroupEx group : {Cur, Next, TSettingsGroupEx::sgDevice}) {
            store.Changed(position, kind, group) = 0;
            store.ChangeSet(position, kind, group) = 0;
            store.Values(position, kind, group)
                .fill(group == TSettingsGroupEx::sgDevice ? DeviceStart : 0);
        }
    }
}

// Runs inside HWValues, after the shared entries are written: the stream calculation below reads
// the resolution from the value array.
void InstrumentValues(TInstrumentDescription &d, TValidSettingsStore &store, TSettingsGroupEx g)
{
    using namespace valid_detail;
    const TScopeLimits &l = d.FLimits;
    auto &v = store.Values(0, THWTR::htHW, g);
    // Writes straight into the store without marking a change. The pending changes are put
    // together in one step at the end of InitializePosition.
    const auto set = [&](TSettingIndex index, std::int64_t value) {
        v[static_cast<std::size_t>(index)] = value;
    };
    set(ins::Mode, ModeBit(d.FMode));
    set(ins::ResolutionCount, static_cast<std::int64_t>(l.byarResolutions.size()));
    set(ins::ResolutionMode, Preferred(l.nResolutionModes, EnumBit(TResolutionMode::rmAutoNative)));
    set(ins::ClockSource, Preferred(l.nClockSources, EnumBit(TClockSource::csInternal)));
    set(ins::ClockOutput, LowestBit(l.nClockOutputs));

    // The request starts at the largest fixed-point number and is adjusted in place. What comes
    // back is used as the start frequency.
    std::int64_t fastest = FixedMax;
    (void)AdjustSampleFrequency(d, store, g, fastest);
    // Seeds the frequency list with one entry and marks it as not valid. The entry is taken before
    // the stream limit below, so in stream mode it can be higher than the start value: an adjusted
    // 100 kHz is listed as such while the setting starts at 10 kHz.
    if (g == Next) {
        store.FSampleFrequencies = {fastest};
        store.FSampleFrequenciesValid = false;
    }
    // Streaming starts at 10 kHz at most. A slower adjusted frequency stays as it is.
    if (d.FMode == TMeasuringMode::mmStream) {
        fastest = std::min(fastest, TenKilohertz);
    }
    set(ins::SampleFrequency, fastest);
    // An instrument that starts in block mode but can also stream needs a stream start frequency
    // too. It is worked out the same way, with the same 10 kHz limit, and pushed on the block
    // stack. Restricting this to the next group gives one entry per run instead of one per group.
    if (g == Next && d.FMode == TMeasuringMode::mmBlock && d.Supports(TMeasuringMode::mmStream)) {
        std::int64_t stream = FixedMax;
        (void)AdjustSampleFrequencyFor(d,
                                       store,
                                       stream,
                                       TMeasuringMode::mmStream,
                                       GroupResolutionMode(store, g),
                                       v[static_cast<std::size_t>(ins::Resolution)],
                                       0);
        store.FModeSettingsStackBlock.push_back(
            {-1, THWTR::htHW, ins::SampleFrequency, std::min(stream, TenKilohertz)});
    }
}

// Reads the instrument's sample frequency from the same group, so position 0 must already have its
// hardware values.
void ChannelValues(TInstrumentDescription &d,
                   TValidSettingsStore &store,
                   std::int32_t channel,
                   TSettingsGroupEx g)
{
    using namespace valid_detail;
    // Not const, since the group's range list is stored in the description and not in the store.
    TChannelLimits &c = d.FChannelLimits[static_cast<std::size_t>(channel)];
    auto &v = store.Values(channel + 1, THWTR::htHW, g);
    const auto set = [&](TSettingIndex index, std::int64_t value) {
        v[static_cast<std::size_t>(index)] = value;
    };
    // The channel starts in its lowest allowed coupling, and that coupling decides which range
    // list applies.
    const std::int64_t coupling = LowestBit(c.dwCouplings);
    std::vector<std::int64_t> &ranges = c.narRanges[static_cast<std::size_t>(g)];
    // Copies the list, so each group owns its ranges and can change coupling without affecting the
    // other. The start range is the last entry, or 0 when there are no ranges: a list ending in 40
    // and 80 starts at 80.
    ranges = RangesForCoupling(c, coupling);
    set(ch::Couplings, c.dwCouplings);
    set(ch::Coupling, coupling);
    set(ch::Range, ranges.empty() ? 0 : ranges.back());
    set(ch::RangeCount, static_cast<std::int64_t>(ranges.size()));
    set(ch::SafeGroundThreshold, Fine(0.03));
    set(ch::SampleFrequency, InstrumentValue(store, g, ins::SampleFrequency));
}

// Writes the entries shared by all positions first, then those of the instrument or channel, then
// the data size. A trigger input gets the shared entries and the data size only.
void HWValues(TInstrumentDescription &d,
              TValidSettingsStore &store,
              std::int32_t position,
              TSettingsGroupEx g)
{
    using namespace valid_detail;
    const TScopeLimits &l = d.FLimits;
    auto &v = store.Values(position, THWTR::htHW, g);
    const auto set = [&](TSettingIndex index, std::int64_t value) {
        v[static_cast<std::size_t>(index)] = value;
    };
    set(ins::ChannelCount, d.FNumChannels);
    set(ins::Resolution, l.byarResolutions[l.byResolutionIndexDefault]);
    set(ins::FixedBaseSettings, 3);
    if (position == 0) {
        InstrumentValues(d, store, g);
    } else if (position <= d.FNumChannels) {
        ChannelValues(d, store, position - 1, g);
    }
    // The maximum belongs to the current mode. The description parser chose it for the default
    // resolution, the same one that is stored as the start resolution above.
    const std::int64_t dataSizeMax = l.nDataSizeMax[ModeIndex(d.FMode)];
    set(ins::DataSize, std::min(dataSizeMax, DataSizeStart));
    set(ins::DataSizeMax, dataSizeMax);
    // Comes last because the measurement time is derived from the data size and the sample
    // frequency, both of which must be in the array by now.
    if (position == 0) {
        set(ins::MeasurementTime,
            MeasurementTimeFor(v[static_cast<std::size_t>(ins::DataSize)],
                               v[static_cast<std::size_t>(ins::SampleFrequency)]));
    }
}

// The kinds of a position in the instrument's mode.
std::int64_t KindsOf(const TInstrumentDescription &d, std::int32_t position, TMeasuringMode mode)
{
    const std::size_t m = ModeIndex(mode);
    if (position == 0) {
        // The instrument itself has no trigger kinds of its own: it shows those of external input
        // 1, and 0 when the index is negative because there is no such input.
        const std::int32_t ext1 = d.FLimits.nTriggerInputIndexExt1;
        return ext1 >= 0 ? d.FTriggerInputLimits[static_cast<std::size_t>(ext1)].narTriggerKinds[m]
                         : 0;
    }
    if (position <= d.FNumChannels) {
        return d.FChannelLimits[static_cast<std::size_t>(position - 1)].narTriggerKinds[m];
    }
    // Inputs follow the channels. With 4 channels, position 6 is input 1, as 6 - 1 - 4 = 1.
    return d.FTriggerInputLimits[static_cast<std::size_t>(position - 1 - d.FNumChannels)]
        .narTriggerKinds[m];
}

// Needs the hardware values of the same group for position 0, because the largest delay depends on
// the sample frequency.
void TriggerValues(TInstrumentDescription &d,
                   TValidSettingsStore &store,
                   std::int32_t position,
                   TSettingsGroupEx g)
{
    using namespace valid_detail;
    const TScopeLimits &l = d.FLimits;
    const std::size_t m = ModeIndex(d.FMode);
    const bool channel = position >= 1 && position <= d.FNumChannels;
    auto &v = store.Values(position, THWTR::htTR, g);
    const auto set = [&](TSettingIndex index, std::int64_t value) {
        v[static_cast<std::size_t>(index)] = value;
    };
    set(tr::Resolution, l.byarResolutions[l.byResolutionIndexDefault]);
    set(tr::TimeOut, 429496730);
    set(tr::Sources, l.narTriggerSources[m]);
    // Stored as the full choice in this mode. The start kind is picked from it below, and
    // EffectiveMasks uses it to decide whether the kind can be changed.
    const std::int64_t kinds = KindsOf(d, position, d.FMode);
    set(tr::Kinds, kinds);
    // Level modes exist for channels only. Absolute wins when it is allowed, and relative is the
    // fallback even when the description lists neither.
    if (channel) {
        const TChannelLimits &c = d.FChannelLimits[static_cast<std::size_t>(position - 1)];
        const std::int64_t absolute = EnumBit(TTriggerLevelMode::tlmAbsolute);
        set(tr::LevelMode,
            (c.nTriggerLevelModes & absolute) != 0 ? absolute
                                                   : EnumBit(TTriggerLevelMode::tlmRelative));
    }
    // The lowest allowed kind is the start kind. Without any kind the entry keeps the 0 from
    // Clear, which later steps read as "no kind".
    const std::int64_t kind = LowestBit(kinds);
    if (kind != 0) {
        set(tr::Kind, kind);
    }
    set(tr::Level, Fine(0.5));
    set(tr::Hysteresis, Fine(0.05));
    set(tr::Level2, Fine(0.375));
    set(tr::Hysteresis2, Fine(0.05));
    set(tr::HysteresesSymmetrical, 1);
    set(tr::ConditionTime, Time40(0.001));
    set(tr::ConditionTime2, Time40(0.002));
    // The instrument's own position gets no condition entries. A trigger input has no condition
    // list, so it ends up with no conditions and ConditionNone.
    if (position > 0 && kind != 0) {
        std::int64_t conditions = 0;
        if (channel) {
            // Conditions are listed per kind, indexed by the kind's bit number: kind 0b100 has
            // ordinal 2 and takes entry 2. An ordinal past the end of the list means no
            // conditions.
            const auto ordinal =
                static_cast<std::size_t>(std::countr_zero(static_cast<std::uint64_t>(kind)));
            const auto &perKind =
                d.FChannelLimits[static_cast<std::size_t>(position - 1)].nararTriggerConditions[m];
            conditions = ordinal < perKind.size() ? perKind[ordinal] : 0;
        }
        set(tr::Conditions, conditions);
        set(tr::Condition, conditions != 0 ? LowestBit(conditions) : ConditionNone);
    }
    set(tr::HoldOff, -1);
    set(tr::HoldOffMax, l.narTriggerHoldOffMax[m]);
    // The delay belongs to the instrument as a whole. Its maximum is computed from the frequency
    // that HWValues stored for this group.
    if (position == 0) {
        set(tr::Delay, 0);
        set(tr::DelayMax, DelayMax(d, d.FMode, InstrumentValue(store, g, ins::SampleFrequency)));
    }
}

// A pair of support masks. Both default to 0, so an empty initialiser means that nothing can be
// read or written.
struct TMasks
{
    std::uint64_t Read = 0;
    std::uint64_t Write = 0;
};

// Starts from the template of the group and removes what the description gives no choice in. A
// setting with one possible value normally stays readable and loses only its write bit.
TMasks InstrumentHWMasks(const TInstrumentDescription &d, TSettingsGroupEx g)
{
    using namespace valid_detail;
    const TScopeLimits &l = d.FLimits;
    TMasks masks{g == Next ? InstrumentReadNext : InstrumentRead,
                 g == Next ? InstrumentWriteNext : InstrumentWrite};
    // Only ever clears a bit. For a setting that the group's template does not offer it has no
    // effect, which lets both groups share the tests below.
    const auto notWritable = [&](TSettingIndex index, bool condition) {
        if (condition) {
            masks.Write &= ~Bit(index);
        }
    };
    // Bit i of `allowed` selects list i. One allowed choice with at least `minimum` frequencies is
    // enough, because that choice can become the selected one.
    const auto hasList = [](const std::array<std::vector<double>, 3> &lists,
                            std::int64_t allowed,
                            std::size_t minimum) {
        for (std::size_t i = 0; i < lists.size(); ++i) {
            if ((allowed & (std::int64_t{1} << i)) != 0 && lists[i].size() >= minimum) {
                return true;
            }
        }
        return false;
    };
    // Choosing a resolution takes at least two of them and the fixed resolution mode. With
    // automatic modes alone there is nothing to set by hand.
    notWritable(ins::Resolution,
                l.byarResolutions.size() < 2
                    || (l.nResolutionModes & EnumBit(TResolutionMode::rmFixed)) == 0);
    notWritable(ins::ResolutionMode, !HasTwoBits(l.nResolutionModes));
    // The value 3 has both measuring mode bits set, so an instrument with a single mode cannot
    // switch.
    notWritable(ins::Mode, l.MeasuringModes.Bits() != 3);
    notWritable(ins::ClockSource, !HasTwoBits(l.nClockSources));
    notWritable(ins::ClockOutput, !HasTwoBits(l.nClockOutputs));
    // One listed frequency makes the setting readable, two make it writable. A list of one
    // therefore gives a read-only setting.
    const auto frequencyChoice = [&](TSettingIndex index,
                                     const std::array<std::vector<double>, 3> &lists,
                                     std::int64_t allowed) {
        if (!hasList(lists, allowed, 1)) {
            masks.Read &= ~Bit(index);
        }
        notWritable(index, !hasList(lists, allowed, 2));
    };
    frequencyChoice(ins::ClockSourceFrequency, l.darClockSourceFrequencies, l.nClockSources);
    frequencyChoice(ins::ClockOutputFrequency, l.darClockOutputFrequencies, l.nClockOutputs);
    return masks;
}

// Channel hardware settings are writable in the next group only: the current group starts with an
// empty write mask.
TMasks ChannelHWMasks(const TInstrumentDescription &d, std::int32_t channel, TSettingsGroupEx g)
{
    using namespace valid_detail;
    const TChannelLimits &c = d.FChannelLimits[static_cast<std::size_t>(channel)];
    TMasks masks{ChannelRead, g == Next ? ChannelWriteNext : 0};
    // Auto ranging needs block mode, so an instrument that only streams cannot switch it on.
    if (!d.Supports(TMeasuringMode::mmBlock)) {
        masks.Write &= ~Bit(ch::AutoRanging);
    }
    // No bandwidth hides the setting, one makes it read-only, and two or more leave it writable.
    if (c.darBandwidths.empty()) {
        masks.Read &= ~Bit(ch::Bandwidth);
    }
    if (c.darBandwidths.size() < 2) {
        masks.Write &= ~Bit(ch::Bandwidth);
    }
    // The switch and its threshold go together: without safe ground neither can be read or
    // written.
    if (!c.bHasSafeGround) {
        masks.Read &= ~(Bit(ch::SafeGroundEnabled) | Bit(ch::SafeGroundThreshold));
        masks.Write &= ~(Bit(ch::SafeGroundEnabled) | Bit(ch::SafeGroundThreshold));
    }
    if (std::popcount(c.dwCouplings) < 2) {
        masks.Write &= ~Bit(ch::Coupling);
    }
    // The coupling can change later, so one allowed coupling with two or more ranges keeps the
    // range writable. A single range for one coupling and nine for another still counts as a
    // choice. If no coupling offers a choice, auto ranging has nothing to work with either.
    bool rangeChoice = false;
    for (std::size_t i = 0; i < 5; ++i) {
        if ((c.dwCouplings & (1u << i)) != 0
            && RangesForCoupling(c, std::int64_t{1} << i).size() >= 2) {
            rangeChoice = true;
        }
    }
    if (!rangeChoice) {
        masks.Write &= ~(Bit(ch::Range) | Bit(ch::AutoRanging));
    }
    return masks;
}

// Gives the widest support over both modes and all their kinds. EffectiveMasks narrows it
// afterwards to the mode and kind in force, so a bit removed here does not come back when the kind
// changes.
TMasks ChannelTriggerMasks(const TInstrumentDescription &d, std::int32_t channel)
{
    using namespace valid_detail;
    const TChannelLimits &c = d.FChannelLimits[static_cast<std::size_t>(channel)];
    if (!AnyTriggerSource(d.FLimits)) {
        return {MasksOnly, 0};
    }
    TMasks masks{ChannelTriggerRead, ChannelTriggerWrite};
    // The union tells whether the channel can trigger at all. Without a kind it can never be used
    // as a source.
    const std::int64_t allKinds = c.narTriggerKinds[0] | c.narTriggerKinds[1];
    if (allKinds == 0) {
        masks.Read &= ~(Bit(tr::Kind) | Bit(tr::Kinds));
        masks.Write &= ~Bit(tr::Used);
    }
    // Tested for each mode separately and not on the union. One kind in block mode and a different
    // one in streaming is no choice, since only one mode applies at a time.
    if (!HasTwoBits(c.narTriggerKinds[0]) && !HasTwoBits(c.narTriggerKinds[1])) {
        masks.Write &= ~Bit(tr::Kind);
    }
    if (allKinds != 0) {
        // Both level mode bits must be present for the level mode to be selectable.
        if ((c.nTriggerLevelModes & 3) != 3) {
            masks.Write &= ~Bit(tr::LevelMode);
        }
        // Collects the settings that at least one supported kind needs, over both modes.
        std::uint64_t used = 0;
        bool severalConditions = false;
        bool anyConditions = false;
        std::int64_t conditions = 0;
        for (std::size_t m = 0; m < 2; ++m) {
            // The index k is the kind's bit number as well as its place in the settings table and
            // the condition list, so the three must keep the same order.
            for (std::size_t k = 0; k < KindSettings.size(); ++k) {
                if ((c.narTriggerKinds[m] & (std::int64_t{1} << k)) == 0) {
                    continue;
                }
                used |= KindSettings[k];
                const std::int64_t kindConditions = c.nararTriggerConditions[m][k];
                // Two conditions must belong to the same kind in the same mode to make a choice,
                // so this is decided per entry and not on the combined conditions.
                severalConditions = severalConditions || HasTwoBits(kindConditions);
                anyConditions = anyConditions || kindConditions != 0;
                conditions |= kindConditions;
            }
        }
        if (severalConditions) {
            used |= Bit(tr::Condition);
        }
        // The times depend on conditions instead of kinds: the first is needed by timed
        // conditions, the second by range conditions.
        if ((conditions & TimedConditions) != 0) {
            used |= Bit(tr::ConditionTime);
        }
        if ((conditions & RangeConditions) != 0) {
            used |= Bit(tr::ConditionTime2);
        }
        // Removes the settings that depend on the kind, except those found in use, and leaves the
        // rest alone. With PerKindSettings 0b0110 and `used` 0b0010, a mask of 0b1111 becomes
        // 0b1011.
        masks.Write &= ~PerKindSettings | used;
        // Reading goes further than writing: where no kind has two conditions but some kind has
        // one, the condition and its list can be read but not set.
        std::uint64_t readable = used;
        if ((used & Bit(tr::Condition)) != 0) {
            readable |= Bit(tr::Conditions);
        } else if (anyConditions) {
            readable |= Bit(tr::Condition) | Bit(tr::Conditions);
        }
        masks.Read &= ~PerKindSettings | readable;
    }
    return masks;
}

TMasks InstrumentTriggerMasks(const TInstrumentDescription &d, TSettingsGroupEx g)
{
    using namespace valid_detail;
    const TScopeLimits &l = d.FLimits;
    // Without a source in either mode only the mask entries themselves remain readable.
    if (!AnyTriggerSource(l)) {
        return {MasksOnly, 0};
    }
    TMasks masks{InstrumentTriggerRead,
                 g == Next ? InstrumentTriggerWriteNext : InstrumentTriggerWrite};
    // Combining sources takes two sources in one mode, so each mode is tested on its own.
    const bool severalSources =
        HasTwoBits(l.narTriggerSources[0]) || HasTwoBits(l.narTriggerSources[1]);
    if (!l.bAndTriggeringPossible || !severalSources) {
        masks.Write &= ~Bit(tr::SourceAND);
    }
    // A limit counts as absent only when it is 0 in both modes. If one mode has it, the setting
    // stays natively writable for the instrument. The delay below follows the same rule.
    if (l.narTriggerHoldOffMax[0] == 0 && l.narTriggerHoldOffMax[1] == 0) {
        masks.Write &= ~Bit(tr::HoldOff);
    }
    if (l.narTriggerDelaySampleCountMax[0] == 0 && l.narTriggerDelaySampleCountMax[1] == 0) {
        masks.Write &= ~Bit(tr::Delay);
    }
    if (!d.Supports(TMeasuringMode::mmBlock)) {
        masks.Write &= ~Bit(tr::PreSamples);
    }
    const std::int32_t ext1 = l.nTriggerInputIndexExt1;
    // Without external input 1 the kinds are value-initialised to 0 for both modes, so the tests
    // below then remove the kind settings.
    const TPerMode<std::int64_t> extKinds =
        ext1 >= 0 ? d.FTriggerInputLimits[static_cast<std::size_t>(ext1)].narTriggerKinds
                  : TPerMode<std::int64_t>{};
    if ((extKinds[0] | extKinds[1]) == 0) {
        masks.Read &= ~(Bit(tr::Kind) | Bit(tr::Kinds));
    }
    if (!HasTwoBits(extKinds[0]) && !HasTwoBits(extKinds[1])) {
        masks.Write &= ~Bit(tr::Kind);
    }
    return masks;
}

TMasks InputTriggerMasks(const TInstrumentDescription &d, std::int32_t input)
{
    using namespace valid_detail;
    const TTriggerInputLimits &t = d.FTriggerInputLimits[static_cast<std::size_t>(input)];
    // An input depends on its own availability and not on the channel source masks. One mode is
    // enough here; EffectiveMasks checks the mode in use.
    if (!t.barAvailable[0] && !t.barAvailable[1]) {
        return {MasksOnly, 0};
    }
    TMasks masks{InputTriggerRead, InputTriggerWrite};
    if ((t.narTriggerKinds[0] | t.narTriggerKinds[1]) == 0) {
        masks.Read &= ~(Bit(tr::Kind) | Bit(tr::Kinds));
    }
    if (!HasTwoBits(t.narTriggerKinds[0]) && !HasTwoBits(t.narTriggerKinds[1])) {
        masks.Write &= ~Bit(tr::Kind);
    }
    return masks;
}

// The last argument of NativeSupports selects the mask: false for reading, true for writing.
void SetNative(
    TValidSettingsStore &store, std::int32_t position, THWTR kind, TSettingsGroupEx g, TMasks masks)
{
    store.NativeSupports(position, kind, g, false) = masks.Read;
    store.NativeSupports(position, kind, g, true) = masks.Write;
}

void NativeMasks(const TInstrumentDescription &d,
                 TValidSettingsStore &store,
                 std::int32_t position,
                 TSettingsGroupEx g)
{
    if (position == 0) {
        SetNative(store, 0, THWTR::htHW, g, InstrumentHWMasks(d, g));
        SetNative(store, 0, THWTR::htTR, g, InstrumentTriggerMasks(d, g));
    } else if (position <= d.FNumChannels) {
        SetNative(store, position, THWTR::htHW, g, ChannelHWMasks(d, position - 1, g));
        SetNative(store, position, THWTR::htTR, g, ChannelTriggerMasks(d, position - 1));
    } else {
        // Trigger inputs have no hardware settings, so both masks are empty and nothing of that
        // kind is reported as supported.
        SetNative(store, position, THWTR::htHW, g, {});
        SetNative(
            store, position, THWTR::htTR, g, InputTriggerMasks(d, position - 1 - d.FNumChannels));
    }
}

// Narrows the native masks to what the stored values allow at this moment. It needs the trigger
// values and the native masks of the same group, and it stores the result in entries 0 and 1 of
// the value arrays while leaving the native masks untouched.
void EffectiveMasks(TInstrumentDescription &d,
                    TValidSettingsStore &store,
                    std::int32_t position,
                    TSettingsGroupEx g)
{
    using namespace valid_detail;
    auto &hw = store.Values(position, THWTR::htHW, g);
    hw[0] = static_cast<std::int64_t>(store.NativeSupports(position, THWTR::htHW, g, false));
    hw[1] = static_cast<std::int64_t>(store.NativeSupports(position, THWTR::htHW, g, true));
    // Kept after the two assignments above, which would otherwise overwrite any change these calls
    // make to the masks.
    if (position == 0) {
        UpdateClockFrequencyMasks(d, store, g, ins::ClockSourceFrequency);
        UpdateClockFrequencyMasks(d, store, g, ins::ClockOutputFrequency);
    }

    auto &t = store.Values(position, THWTR::htTR, g);
    const auto value = [&](TSettingIndex index) { return t[static_cast<std::size_t>(index)]; };
    std::uint64_t read = store.NativeSupports(position, THWTR::htTR, g, false);
    std::uint64_t write = store.NativeSupports(position, THWTR::htTR, g, true);
    const std::size_t m = ModeIndex(d.FMode);
    if (position >= 1 && position <= d.FNumChannels) {
        const std::int32_t channel = position - 1;
        // The channel test comes first because shifting a 64-bit value by 64 or more is undefined.
        // With sources 0b101, channels 0 and 2 can be used and channel 1 cannot.
        const bool source =
            channel < 64 && (static_cast<std::uint64_t>(value(tr::Sources)) >> channel & 1) != 0;
        if (!source) {
            write &= ~Bit(tr::Used);
        }
    } else if (position > d.FNumChannels
               && !d.FTriggerInputLimits[static_cast<std::size_t>(position - 1 - d.FNumChannels)]
                       .barAvailable[m]) {
        write &= ~Bit(tr::Used);
    }
    // From here on the choice in the current mode counts. A kind that is writable over both modes
    // becomes read-only when this mode has just one.
    if (!HasTwoBits(value(tr::Kinds))) {
        write &= ~Bit(tr::Kind);
    }
    const std::int64_t kind = value(tr::Kind);
    // Settings outside LevelSettings are kept, and of the level settings just those the selected
    // kind uses. The test for 0 matters: a kind of 0 has no lowest bit, its ordinal would be 64,
    // and all level settings would be dropped.
    if (kind != 0) {
        const auto ordinal =
            static_cast<std::size_t>(std::countr_zero(static_cast<std::uint64_t>(kind)));
        const std::uint64_t keep =
            ~LevelSettings | (ordinal < KindSettings.size() ? KindSettings[ordinal] : 0);
        read &= keep;
        write &= keep;
    }
    if (!HasTwoBits(value(tr::Conditions))) {
        write &= ~Bit(tr::Condition);
    }
    // The times stay readable but cannot be set while the condition has no use for them: the first
    // without a condition, the second without a range condition.
    const std::int64_t condition = value(tr::Condition);
    if (condition == ConditionNone) {
        write &= ~Bit(tr::ConditionTime);
    }
    if ((condition & RangeConditions) == 0) {
        write &= ~Bit(tr::ConditionTime2);
    }
    // Written last, after the values that the tests above depend on have been read.
    t[0] = static_cast<std::int64_t>(read);
    t[1] = static_cast<std::int64_t>(write);
}

// Creates one record for each pair of coupling group and kind group that the channel supports: two
// coupling groups and three kind groups give six records. Kinds that exist only in streaming are
// not considered. Levels and times are filled in later by InitializeTriggerRecord.
void RememberedTriggerRecords(const TInstrumentDescription &d,
                              TValidSettingsStore &store,
                              std::int32_t channel)
{
    using namespace valid_detail;
    const TChannelLimits &c = d.FChannelLimits[static_cast<std::size_t>(channel)];
    auto &records = store.FChannelTriggerSettings[static_cast<std::size_t>(channel)];
    records.clear();
    const std::int64_t blockKinds = c.narTriggerKinds[ModeIndex(TMeasuringMode::mmBlock)];
    for (const std::int64_t couplings : CouplingGroups) {
        if ((couplings & c.dwCouplings) == 0) {
            continue;
        }
        for (const std::int64_t kinds : KindGroups) {
            if ((kinds & blockKinds) != 0) {
                // The reference is valid only until the next emplace_back, which may move the
                // records.
                TValidSettingsStore::TChannelTriggerSettings &record = records.emplace_back();
                record.nCouplings = couplings;
                record.nKinds = kinds;
            }
        }
    }
}

} // namespace

void InitializePosition(TInstrumentDescription &d,
                        TValidSettingsStore &store,
                        std::int32_t position)
{
    using namespace valid_detail;
    Clear(store, position);
    // Each group gets its own copy of the resolution list, which belongs to the instrument and is
    // not repeated for channels or inputs.
    if (position == 0) {
        const auto &bits = d.FLimits.byarResolutions;
        for (const TSettingsGroupEx g : CurNext) {
            store.Resolutions(g).assign(bits.begin(), bits.end());
        }
    }
    // Each stage finishes for both groups before the next begins. Within a group the order is
    // fixed: trigger values read hardware values, and the effective masks read the trigger values
    // and native masks.
    for (const TSettingsGroupEx g : CurNext) {
        HWValues(d, store, position, g);
    }
    for (const TSettingsGroupEx g : CurNext) {
        TriggerValues(d, store, position, g);
    }
    for (const TSettingsGroupEx g : CurNext) {
        NativeMasks(d, store, position, g);
    }
    if (position >= 1 && position <= d.FNumChannels) {
        RememberedTriggerRecords(d, store, position - 1);
    }
    for (const TSettingsGroupEx g : CurNext) {
        EffectiveMasks(d, store, position, g);
    }
    // Settings that are handed over at the first start even if the masks do not list them. The
    // array is indexed by the value of the kind, so its entries must stay in the order htHW, htTR.
    const std::array<std::uint64_t, 2> firstStart{
        Bit(ins::SampleFrequency) | Bit(ins::DataSize) | Bit(ins::Resolution),
        Bit(tr::PreSamples) | Bit(tr::Resolution) | Bit(tr::HoldOff)};
    for (const THWTR kind : Kinds) {
        // Only the next group gets pending changes. Joining the read and write masks also includes
        // settings that are read-only for the user, so the device receives those too.
        store.ChangeSet(position, kind, Next) = store.NativeSupports(position, kind, Next, false)
                                                | store.NativeSupports(position, kind, Next, true)
                                                | firstStart[static_cast<std::size_t>(kind)];
    }
}

void InitializeSettings(TInstrumentDescription &d, TValidSettingsStore &store)
{
    // The store must already be sized for this description: 3 channels and 1 trigger input need 5
    // positions.
    for (std::int32_t position = 0; position < store.PositionCount(); ++position) {
        InitializePosition(d, store, position);
    }
}

// `nKinds` must be one of the kind groups exactly as RememberedTriggerRecords stores it, because
// the start values are found by equality and not by testing bits.
void InitializeTriggerRecord(TValidSettingsStore::TChannelTriggerSettings &record,
                             bool couplingIsOhm,
                             double range)
{
    using namespace valid_detail;
    // Start values of one kind group. Levels and hystereses are ratios here and times are in
    // seconds.
    struct TStart
    {
        double Level1, Level2, Hysteresis1, Hysteresis2;
        bool Symmetrical;
        std::uint8_t Condition;
        double Time1, Time2;
    };
    constexpr std::uint8_t none = static_cast<std::uint8_t>(TTriggerCondition::tcNone);
    constexpr std::uint8_t shorter = static_cast<std::uint8_t>(TTriggerCondition::tcShorterThan);
    // By group of kinds: edges, windows, pulses, runts; a hysteresis 2 of -1 follows hysteresis 1.
    constexpr std::array<TStart, 4> starts{{
        {0.5, 0, 0.05, -1, true, none, 0, 0},
        {0.75, 0.25, 0.01, 0.01, true, none, 0.001, 0.002},
        {0.5, 0.375, 0.05, 0, false, shorter, 0.001, 0.002},
        {0.7, 0.6, 0.01, -1, true, none, 0, 0},
    }};
    // The position in KindGroups selects the row, so both tables must keep the same order. A value
    // that is not found gives the size of KindGroups.
    const auto group = static_cast<std::size_t>(
        std::find(KindGroups.begin(), KindGroups.end(), record.nKinds) - KindGroups.begin());
    // Outside the table the record keeps the levels, hystereses, condition and times it came with.
    if (group < starts.size()) {
        const TStart &s = starts[group];
        record.dLevel1 = s.Level1;
        record.dLevel2 = s.Level2;
        record.dHysteresis1 = s.Hysteresis1;
        // Any negative number is the marker for "same as hysteresis 1", so the edge group gets
        // 0.05 twice. The 0 of the pulse group is a real value and is kept.
        record.dHysteresis2 = s.Hysteresis2 < 0 ? s.Hysteresis1 : s.Hysteresis2;
        record.bHysteresisSymmetrical = s.Symmetrical;
        record.byCondition = s.Condition;
        record.dConditionTime1 = s.Time1;
        record.dConditionTime2 = s.Time2;
    }
    if (couplingIsOhm) {
        record.byLevelMode = static_cast<std::uint8_t>(TTriggerLevelMode::tlmRelative);
    } else {
        record.byLevelMode = static_cast<std::uint8_t>(TTriggerLevelMode::tlmAbsolute);
        // A ratio of 0.5 is the middle of a symmetrical range and becomes 0. With a range of 20,
        // 0.75 becomes 10 and 0.25 becomes -10. The hystereses are not converted and remain
        // ratios.
        record.dLevel1 = (record.dLevel1 - 0.5) * 2 * range;
        record.dLevel2 = (record.dLevel2 - 0.5) * 2 * range;
    }
    record.bInitialized = true;
}

} // namespace kelvara
