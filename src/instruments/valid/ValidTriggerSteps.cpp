// The trigger sources and the trigger settings of the validated instrument that follow a
// written one.

#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TriggerTypes.h"
#include "instruments/valid/SampleClock.h"
#include "instruments/valid/TValidHW.h"
#include "instruments/valid/ValidIndices_p.h"
#include "instruments/valid/ValidWritePath_p.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

namespace kelvara {

namespace {

// The masks name the kinds unqualified in their initialisers only: at file scope the names
// would carry into the sources compiled after this one.
constexpr std::int64_t TwoLevelKinds = [] {
    using enum TTriggerKind;
    // Kinds that work with two levels. TriggerGroupStep keeps Level at or above Level2 for them,
    // so a kind missing from this mask gets no order correction.
    return valid_detail::EnumBit(tkInWindow) | valid_detail::EnumBit(tkOutWindow)
           | valid_detail::EnumBit(tkEnterWindow) | valid_detail::EnumBit(tkExitWindow)
           | valid_detail::EnumBit(tkPulseWidthEither) | valid_detail::EnumBit(tkRuntPulsePositive)
           | valid_detail::EnumBit(tkRuntPulseNegative) | valid_detail::EnumBit(tkRuntPulseEither);
}();
// Kinds whose second hysteresis is also turned into its absolute value when the kind changes; the
// first one gets that for every kind.
constexpr std::int64_t BothHysteresesAbsolute = [] {
    using enum TTriggerKind;
    return valid_detail::EnumBit(tkEnterWindow) | valid_detail::EnumBit(tkExitWindow)
           | valid_detail::EnumBit(tkRuntPulseEither);
}();

// Maps a kind to the mask of settings it uses. The kind is a flag, so its bit number is the table
// index: 0b0100 has two trailing zeros and reads KindSettings[2]. If several bits are set, the
// lowest one decides.
std::uint64_t KindUses(std::int64_t kind) noexcept
{
    using namespace valid_detail;
    // Without this test a zero would give 64 trailing zeros. No kind, like a negative value, uses
    // no settings.
    if (kind <= 0) {
        return 0;
    }
    const auto ordinal =
        static_cast<std::size_t>(std::countr_zero(static_cast<std::uint64_t>(kind)));
    // A flag beyond the end of the table counts as a kind without settings instead of reading past
    // the array.
    return ordinal < KindSettings.size() ? KindSettings[ordinal] : 0;
}

// The source bit of a trigger input's identifier; 0 when it has none.
std::uint64_t InputSourceBit(std::uint32_t id) noexcept
{
    const std::uint32_t number = trigger_id::Number(id);
    switch (trigger_id::Kind(id)) {
    case trigger_id::KindChannel:
        // Channel numbers start at 1, so channel 1 has bit 0 and channel 3 has 0b0100. The lower
        // bound also keeps number - 1 from wrapping around, as the number is unsigned.
        return number >= 1 && number <= trigger_source::ChannelBitCount
                   ? std::uint64_t{1} << (number - 1)
                   : 0;
    case trigger_id::KindGenerator: {
        constexpr unsigned bits[] = {trigger_source::GeneratorStart,
                                     trigger_source::GeneratorStop,
                                     trigger_source::GeneratorNewPeriod};
        const std::uint32_t sub = trigger_id::SubKind(id);
        // The sub-kind is unsigned, so this single comparison keeps the index within the three
        // entries.
        return sub < 3 ? std::uint64_t{1} << bits[sub] : 0;
    }
    case trigger_id::KindExternal: {
        constexpr unsigned bits[] = {
            trigger_source::External, trigger_source::External2, trigger_source::External3};
        return number >= 1 && number <= 3 ? std::uint64_t{1} << bits[number - 1] : 0;
    }
    default:
        return 0;
    }
}

} // namespace

// Turns a store position into its source bit. Position 0 is the instrument itself, then come the
// channels, then the trigger inputs: with 4 channels, position 5 is input 0. Position 0 gives a
// negative input index and so 0, which callers read as "no source".
std::uint64_t TValidHW::SourceBitOf(std::int32_t position) const
{
    if (position >= 1 && position <= FDescription.FNumChannels) {
        return position - 1 < static_cast<std::int32_t>(trigger_source::ChannelBitCount)
                   ? std::uint64_t{1} << (position - 1)
                   : 0;
    }
    const std::int32_t input = position - 1 - FDescription.FNumChannels;
    if (input < 0 || input >= FDescription.FTriggerInputCount) {
        return 0;
    }
    // The bit of an input comes from its identifier and not from its place in the list, so the
    // order of the inputs has no influence on the source masks.
    return InputSourceBit(FDescription.FTriggerInputLimits[static_cast<std::size_t>(input)].dwID);
}

// Works out which positions can serve as trigger source under the settings in Next, then writes
// the outcome to both Cur and Next. TriggerGroupStep reacts to the resulting change of Sources.
void TValidHW::TriggerSources(bool instrumentChange)
{
    using namespace valid_detail;
    const TMeasuringMode mode = GroupMode(FStore, Next);
    const std::int64_t frequency = Value(0, HW, Next, ins::SampleFrequency);
    const std::int64_t resolution = Value(0, HW, Next, ins::Resolution);
    const std::uint64_t enabled = FStore.EnabledChannels(Next);
    const std::int32_t positions = FStore.PositionCount();
    // Withdraws a source completely from both groups. For a position without a source bit the
    // inverted mask is all ones, so the three source masks stay as they are and only Used is
    // cleared and locked.
    const auto refuse = [&](std::int32_t p, std::uint64_t bit) {
        for (const TSettingsGroupEx g : {Cur, Next}) {
            for (const TSettingIndex index : {tr::SourceOR, tr::SourceAND, tr::Sources}) {
                Assign(0, TR, g, index, Value(0, TR, g, index) & ~static_cast<std::int64_t>(bit));
            }
            SetAllowed(p, TR, g, tr::Used, true, false);
            Assign(p, TR, g, tr::Used, 0);
        }
    };
    // After an instrument change each position is first tested with an empty source mask, that is,
    // on its own. This has to come before sourceMask is read below, so that sources refused here
    // no longer count as selected.
    if (instrumentChange) {
        for (std::int32_t p = 1; p < positions; ++p) {
            if (!CanUseChannelTrigger(p, mode, frequency, resolution, enabled, 0)) {
                refuse(p, SourceBitOf(p));
            }
        }
    }
    // Without a list of trigger inputs the upper 32 bits are taken from the limits of the mode.
    // The lower half is masked out because the loop below adds the channel bits one by one after
    // testing them.
    std::uint64_t sources =
        FDescription.FTriggerInputCount == 0
            ? static_cast<std::uint64_t>(FDescription.FLimits.narTriggerSources[ModeIndex(mode)])
                  & 0xFFFFFFFF00000000
            : 0;
    // Selected sources of both the OR and the AND mask, against which each candidate is tested. It
    // is read once, so the result for one position does not depend on those tested before it.
    const auto sourceMask = static_cast<std::uint64_t>(Value(0, TR, Next, tr::SourceOR)
                                                       | Value(0, TR, Next, tr::SourceAND));
    for (std::int32_t p = 1; p < positions; ++p) {
        const std::uint64_t bit = SourceBitOf(p);
        const bool allowed =
            bit != 0 && CanUseChannelTrigger(p, mode, frequency, resolution, enabled, sourceMask);
        if (allowed) {
            sources |= bit;
            for (const TSettingsGroupEx g : {Cur, Next}) {
                SetAllowed(p, TR, g, tr::Used, true, true);
            }
        } else {
            // The bit is not removed from SourceOR and SourceAND here; TriggerGroupStep intersects
            // both with Sources when Sources is marked as changed.
            for (const TSettingsGroupEx g : {Cur, Next}) {
                SetAllowed(p, TR, g, tr::Used, true, false);
                Assign(p, TR, g, tr::Used, 0);
            }
        }
    }
    // Stored once after the loop, so that no partial set of sources is ever written.
    for (const TSettingsGroupEx g : {Cur, Next}) {
        Assign(0, TR, g, tr::Sources, static_cast<std::int64_t>(sources));
    }
}

// Brings the trigger settings of one group in line with a change. The blocks follow the
// dependencies: the kind decides the levels and conditions, the condition decides the times, and
// the source masks come last. Moving a block ahead of one it depends on would make it work with
// outdated values.
void TValidHW::TriggerGroupStep(TSettingsGroupEx g,
                                TSettingsGroupEx written,
                                THWTR kind,
                                TSettingIndex setting,
                                std::int32_t position)
{
    using namespace valid_detail;
    const std::int32_t channels = FDescription.FNumChannels;
    const std::int32_t positions = FStore.PositionCount();
    const TMeasuringMode mode = GroupMode(FStore, g);
    const std::size_t m = ModeIndex(mode);
    // A switch to block mode has the conditions looked at again, even if the set of conditions
    // itself is not marked as changed.
    const bool modeToBlock = kind == HW && position == 0 && setting == ins::Mode
                             && Has(FStore.Changed(0, HW, g), ins::Mode)
                             && mode == TMeasuringMode::mmBlock;
    // Values and change marks are fetched anew at each call, so a block works with what the blocks
    // before it have assigned.
    const auto value = [&](std::int32_t p, TSettingIndex index) { return Value(p, TR, g, index); };
    const auto changed = [&](std::int32_t p) { return FStore.Changed(p, TR, g); };
    for (std::int32_t p = 0; p < positions; ++p) {
        const bool isChannel = p >= 1 && p <= channels;
        if (Has(changed(p), tr::Kinds)) {
            const std::int64_t kinds = value(p, tr::Kinds);
            // The kind is writable only if there is a choice between at least two.
            SetAllowed(p, TR, g, tr::Kind, true, HasTwoBits(kinds));
            // A kind that is no longer offered is replaced by the lowest one offered: Kinds 0b0110
            // with Kind 0b1000 gives 0b0010. An empty set leaves the kind alone.
            if ((value(p, tr::Kind) & kinds) == 0 && kinds != 0) {
                Assign(p, TR, g, tr::Kind, LowestBit(kinds));
            }
        }
        if (!isChannel) {
            continue;
        }
        const std::int32_t c = p - 1;
        const TChannelLimits &limits = FDescription.FChannelLimits[static_cast<std::size_t>(c)];
        if (Has(changed(p), tr::Kind)) {
            // Hands over the coupling and the previous kind, which PutTrigger noted before it
            // stored the new one. This runs before the lines below alter any level.
            if (written == Next) {
                RememberTriggerSettings(
                    c, Value(p, HW, g, ch::Coupling), FOldTriggerKind[static_cast<std::size_t>(g)]);
            }
            const std::int64_t kindValue = value(p, tr::Kind);
            if (kindValue != 0) {
                const std::uint64_t uses = KindUses(kindValue);
                for (const bool write : {false, true}) {
                    const auto native = FStore.NativeSupports(p, TR, g, write);
                    auto mask = static_cast<std::uint64_t>(
                        Value(p, TR, g, write ? ins::CanWrite : ins::CanRead));
                    // Only the level bits are replaced, by those that the new kind uses and the
                    // hardware supports natively; all other permissions keep their state.
                    mask = (mask & ~LevelSettings) | (LevelSettings & uses & native);
                    Assign(p,
                           TR,
                           g,
                           write ? ins::CanWrite : ins::CanRead,
                           static_cast<std::int64_t>(mask));
                }
                // Done before the corrections below, so that values taken over for the new kind
                // pass through the same sign, order and range rules as the others.
                if (written == Next && g == Next) {
                    TakeOverTriggerSettings(c);
                }
                Assign(p, TR, g, tr::Hysteresis, std::abs(value(p, tr::Hysteresis)));
                if ((kindValue & BothHysteresesAbsolute) != 0) {
                    Assign(p, TR, g, tr::Hysteresis2, std::abs(value(p, tr::Hysteresis2)));
                }
                // Level is the upper one of the two. On a change of kind it is the one kept: Level
                // 0.3 with Level2 0.5 ends with both at 0.3.
                if ((kindValue & TwoLevelKinds) != 0
                    && value(p, tr::Level) < value(p, tr::Level2)) {
                    Assign(p, TR, g, tr::Level2, value(p, tr::Level));
                }
                // Read after the mask was rewritten above, so only levels that the new kind leaves
                // writable are clamped. If both levels are clamped, their order survives, since
                // both get the same limits.
                const auto writable = static_cast<std::uint64_t>(value(p, ins::CanWrite));
                for (const TSettingIndex index :
                     {tr::Level, tr::Hysteresis, tr::Level2, tr::Hysteresis2}) {
                    if (Has(writable, index)) {
                        Assign(p, TR, g, index, Clamp01(value(p, index)));
                    }
                }
                // The conditions depend on mode and kind: kind 0b1000 reads column 3 of the row
                // for the mode. A kind beyond the 15 columns offers no conditions.
                const auto ordinal = static_cast<std::size_t>(
                    std::countr_zero(static_cast<std::uint64_t>(kindValue)));
                Assign(p,
                       TR,
                       g,
                       tr::Conditions,
                       ordinal < 15 ? limits.nararTriggerConditions[m][ordinal] : 0);
            }
        }
        const std::int64_t kindValue = value(p, tr::Kind);
        // For changes of a single level, the one that was changed pushes the other: Level lowered
        // to 0.4 pulls Level2 from 0.6 to 0.4, while Level2 raised to 0.6 lifts Level from 0.4 to
        // 0.6. If both are marked, Level wins.
        if ((kindValue & TwoLevelKinds) != 0) {
            if (Has(changed(p), tr::Level) && value(p, tr::Level) < value(p, tr::Level2)) {
                Assign(p, TR, g, tr::Level2, value(p, tr::Level));
            } else if (Has(changed(p), tr::Level2) && value(p, tr::Level) < value(p, tr::Level2)) {
                Assign(p, TR, g, tr::Level, value(p, tr::Level2));
            }
        }
        // With symmetrical hystereses the first one leads, also when symmetry has just been
        // switched on. The second is copied back only if it alone is marked as changed.
        if (value(p, tr::HysteresesSymmetrical) != 0) {
            if ((changed(p) & (Bit(tr::Hysteresis) | Bit(tr::HysteresesSymmetrical))) != 0) {
                Assign(p, TR, g, tr::Hysteresis2, value(p, tr::Hysteresis));
            } else if (Has(changed(p), tr::Hysteresis2)) {
                Assign(p, TR, g, tr::Hysteresis, value(p, tr::Hysteresis2));
            }
        }
        if (Has(changed(p), tr::Conditions) || modeToBlock) {
            const std::int64_t conditions = value(p, tr::Conditions);
            SetAllowed(p, TR, g, tr::Condition, false, conditions != 0);
            // One condition can be read but leaves nothing to choose, so writing needs two.
            SetAllowed(p, TR, g, tr::Condition, true, HasTwoBits(conditions));
            // Also true for an empty set, which is why the assignment has to tell the lowest
            // offered condition from ConditionNone.
            if ((value(p, tr::Condition) & conditions) == 0) {
                Assign(p,
                       TR,
                       g,
                       tr::Condition,
                       conditions != 0 ? LowestBit(conditions) : ConditionNone);
            }
        }
        const std::int64_t condition = value(p, tr::Condition);
        if (Has(changed(p), tr::Condition)) {
            SetAllowed(p, TR, g, tr::ConditionTime, true, (condition & TimedConditions) != 0);
            SetAllowed(p, TR, g, tr::ConditionTime2, true, (condition & RangeConditions) != 0);
        }
        // Keeps the upper time of a range from falling below the lower one. With times 5 and 3, a
        // change of the condition or of the first time raises the second to 5; a change of the
        // second alone lowers the first to 3.
        if ((changed(p) & (Bit(tr::Condition) | Bit(tr::ConditionTime))) != 0
            && (condition & RangeConditions) != 0
            && value(p, tr::ConditionTime2) < value(p, tr::ConditionTime)) {
            Assign(p, TR, g, tr::ConditionTime2, value(p, tr::ConditionTime));
        } else if (Has(changed(p), tr::ConditionTime2)
                   && value(p, tr::ConditionTime2) < value(p, tr::ConditionTime)) {
            Assign(p, TR, g, tr::ConditionTime, value(p, tr::ConditionTime2));
        }
        // Marks the two settings without assigning them. It stands at the end of the loop body, so
        // these marks do not set off the level corrections above for this position.
        if (kind == TR && setting == tr::LevelMode && p == position) {
            MarkChanged(p, TR, g, Bits({11, 19}));
        }
    }
    // The index counts trigger inputs from 0 and is negative if there is no such input. With 4
    // channels, index 0 is position 5. The kind at position 0 and the one at that position mirror
    // each other, whichever was written.
    const std::int32_t ext1 = FDescription.FLimits.nTriggerInputIndexExt1;
    if (kind == TR && setting == tr::Kind && ext1 >= 0) {
        const std::int32_t ext1Position = channels + 1 + ext1;
        if (position == 0) {
            Assign(ext1Position, TR, g, tr::Kind, value(0, tr::Kind));
        } else if (position == ext1Position) {
            Assign(0, TR, g, tr::Kind, value(ext1Position, tr::Kind));
        }
    }
    if (Has(changed(0), tr::Sources)) {
        const std::int64_t sources = value(0, tr::Sources);
        // Selected sources must stay a subset of the available ones: SourceOR 0b0101 with Sources
        // 0b0100 becomes 0b0100. This precedes the last block, which derives Used from the two
        // masks.
        Assign(0, TR, g, tr::SourceOR, value(0, tr::SourceOR) & sources);
        Assign(0, TR, g, tr::SourceAND, value(0, tr::SourceAND) & sources);
        if (sources != 0) {
            const bool block = mode == TMeasuringMode::mmBlock;
            std::uint64_t add = Bits({5, 6, 13});
            // Linking sources by AND takes at least two of them.
            if (HasTwoBits(sources)) {
                add |= Bit(tr::SourceAND);
            }
            if (block) {
                add |= Bit(tr::PreSamples);
            }
            if (FDescription.FLimits.narTriggerHoldOffMax[m] != 0) {
                add |= Bit(tr::HoldOff);
            }
            if (FDescription.FLimits.narTriggerDelaySampleCountMax[m] != 0) {
                add |= Bit(tr::Delay);
            }
            Assign(0,
                   TR,
                   g,
                   ins::CanWrite,
                   static_cast<std::int64_t>(
                       (static_cast<std::uint64_t>(value(0, ins::CanWrite)) | add)
                       & FStore.NativeSupports(0, TR, g, true)));
            for (std::int32_t p = 1; p < positions; ++p) {
                auto mask = static_cast<std::uint64_t>(value(p, ins::CanWrite));
                // The level permissions are rebuilt from the kind and not merely kept, because the
                // branch for an empty source set clears the whole mask. Native support is applied
                // when the mask is stored.
                mask = (mask & ~LevelSettings) | (LevelSettings & KindUses(value(p, tr::Kind)));
                // Both low bits must be present: with a single level mode there is nothing to
                // choose.
                if (p <= channels
                    && (FDescription.FChannelLimits[static_cast<std::size_t>(p - 1)]
                            .nTriggerLevelModes
                        & 3)
                           == 3) {
                    mask |= Bit(tr::LevelMode);
                }
                if ((static_cast<std::uint64_t>(sources) & SourceBitOf(p)) != 0) {
                    mask |= Bit(tr::Used);
                } else {
                    mask &= ~Bit(tr::Used);
                }
                Assign(p,
                       TR,
                       g,
                       ins::CanWrite,
                       static_cast<std::int64_t>(mask & FStore.NativeSupports(p, TR, g, true)));
            }
        } else {
            // Without any source no trigger setting stays writable, at the instrument as well as
            // at every channel and input.
            for (std::int32_t p = 0; p < positions; ++p) {
                Assign(p, TR, g, ins::CanWrite, 0);
            }
        }
    }
    // Used and the source masks describe the same selection, so one side has to lead. A changed
    // mask sets every Used flag; only otherwise does a written Used flag alter the masks, which
    // keeps the two from overwriting each other.
    if ((changed(0) & (Bit(tr::SourceOR) | Bit(tr::SourceAND))) != 0) {
        const auto used =
            static_cast<std::uint64_t>(value(0, tr::SourceOR) | value(0, tr::SourceAND));
        for (std::int32_t p = 1; p < positions; ++p) {
            const std::uint64_t bit = SourceBitOf(p);
            if (bit != 0) {
                Assign(p, TR, g, tr::Used, (used & bit) != 0 ? -1 : 0);
            }
        }
    } else if (kind == TR && setting == tr::Used && position >= 1
               && Has(changed(position), tr::Used)) {
        // Switching on adds the source to the OR mask only: SourceOR 0b0001 and position 3 give
        // 0b0101. Switching off has to clear it in both masks, as it may have been selected in
        // either.
        const auto bit = static_cast<std::int64_t>(SourceBitOf(position));
        if (value(position, tr::Used) != 0) {
            Assign(0, TR, g, tr::SourceOR, value(0, tr::SourceOR) | bit);
        } else {
            Assign(0, TR, g, tr::SourceOR, value(0, tr::SourceOR) & ~bit);
            Assign(0, TR, g, tr::SourceAND, value(0, tr::SourceAND) & ~bit);
        }
    }
}

} // namespace kelvara
