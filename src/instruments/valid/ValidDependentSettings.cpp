// The settings of the validated instrument that follow a written one: the measuring mode,
// the steps of the maxima, coupling and range, the trigger settings kept per coupling and
// kind, and the check of a change.

#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TriggerTypes.h"
#include "instruments/valid/InitialSettings.h"
#include "instruments/valid/SampleClock.h"
#include "instruments/valid/TValidHW.h"
#include "instruments/valid/ValidIndices_p.h"
#include "instruments/valid/ValidWritePath_p.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

namespace kelvara {

// Carries a setting that has just been written on to the settings that depend on it.
// ValidateChange is the dispatcher: it looks at the written index and at the change bits in the
// store, runs the step methods in a fixed order, then the trigger steps, and ends with Mirror.
// Each step reads current values from FStore and writes back through Assign, so a later step sees
// what an earlier one adjusted. Position 0 is the instrument, followed by the channels and then
// the trigger inputs. FOldCoupling and FOldRange must still hold the values from before the write.
void TValidHW::SetAllowed(std::int32_t position,
                          THWTR kind,
                          TSettingsGroupEx group,
                          TSettingIndex index,
                          bool write,
                          bool allowed)
{
    using namespace valid_detail;
    const TSettingIndex maskIndex = write ? ins::CanWrite : ins::CanRead;
    std::int64_t mask = Value(position, kind, group, maskIndex);
    const auto bit = static_cast<std::int64_t>(Bit(index));
    // Permission is granted only where the native settings support the index, so passing `allowed`
    // as true can still end with the bit cleared. Passing false clears it in either case.
    if (allowed && (FStore.NativeSupports(position, kind, group, write) & Bit(index)) != 0) {
        mask |= bit;
    } else {
        mask &= ~bit;
    }
    Assign(position, kind, group, maskIndex, mask);
}

// Saves the Next value without changing it, so it has to run before the setting is overwritten.
// The stack stores a channel index, which is the position less one: the instrument goes in as -1,
// and RestoreStack adds the one back.
void TValidHW::SetAside(TValidSettingsStore::TSettingsStack &stack,
                        std::int32_t position,
                        THWTR kind,
                        TSettingIndex index)
{
    using namespace valid_detail;
    stack.push_back({position - 1, kind, index, Value(position, kind, Next, index)});
}

void TValidHW::SetAsideAndSet(TValidSettingsStore::TSettingsStack &stack,
                              std::int32_t position,
                              THWTR kind,
                              TSettingIndex index,
                              std::int64_t value)
{
    using namespace valid_detail;
    SetAside(stack, position, kind, index);
    Assign(position, kind, Next, index, value);
}

// Empties the stack from the top and writes the values to Next. Because the last entry is undone
// first, a setting that was pushed twice ends with the value pushed earliest. An entry whose
// position the store does not have is dropped rather than kept.
void TValidHW::RestoreStack(TValidSettingsStore::TSettingsStack &stack)
{
    using namespace valid_detail;
    while (!stack.empty()) {
        const TValidSettingsStore::TSettingsMemElement element = stack.back();
        stack.pop_back();
        const std::int32_t position = element.nChannelIndex + 1;
        if (position >= 0 && position < FStore.PositionCount()) {
            Assign(position, element.htKind, Next, element.Setting, element.nValue);
        }
    }
}

// Changes between block mode and the other modes. Leaving block mode pushes the settings that
// streaming overrides or may alter onto the stream stack; returning to block mode pops them. After
// that the maxima, the permitted trigger kinds and the write permissions are derived again from
// the limits of the new mode.
void TValidHW::SwitchMode(TMeasuringMode mode)
{
    using namespace valid_detail;
    const std::int32_t channels = FDescription.FNumChannels;
    const std::int32_t positions = FStore.PositionCount();
    // Set before the other steps because HoldOffMaxStep picks its limit by FMode.
    FMode = mode;
    if (mode == TMeasuringMode::mmBlock) {
        RestoreStack(FStore.FModeSettingsStackStream);
    } else {
        auto &stack = FStore.FModeSettingsStackStream;
        for (std::int32_t p = 1; p <= channels; ++p) {
            SetAsideAndSet(stack, p, HW, ch::AutoRanging, 0);
        }
        for (std::int32_t p = 1; p < positions; ++p) {
            SetAside(stack, p, TR, tr::Used);
        }
        for (std::int32_t p = 0; p < positions; ++p) {
            SetAside(stack, p, TR, tr::Kind);
        }
        for (std::int32_t p = 1; p <= channels; ++p) {
            SetAsideAndSet(stack, p, TR, tr::Condition, ConditionNone);
        }
        SetAsideAndSet(stack, 0, TR, tr::PreSamples, 0);
        // These are saved without being set here. The loop over both groups below may change the
        // time out, hold off and delay to fit the new mode, so their present values have to be on
        // the stack by then.
        for (const TSettingIndex index :
             {tr::TimeOut, tr::SourceOR, tr::SourceAND, tr::HoldOff, tr::Delay}) {
            SetAside(stack, 0, TR, index);
        }
        RestoreStack(FStore.FModeSettingsStackBlock);
    }
    MaximumSampleFrequencyStep();
    MaximumDataSizeStep();
    const std::size_t m = ModeIndex(mode);
    const bool block = mode == TMeasuringMode::mmBlock;
    const std::int32_t ext1 = FDescription.FLimits.nTriggerInputIndexExt1;
    // Both groups are brought in line with the mode, not just Next, since the trigger kinds and
    // limits of the old mode no longer apply to either.
    for (const TSettingsGroupEx g : {Cur, Next}) {
        SetAllowed(0, TR, g, tr::PreSamples, true, block);
        if (!block) {
            Assign(0, TR, g, tr::PreSamples, 0);
        }
        if (ext1 >= 0) {
            Assign(0,
                   TR,
                   g,
                   tr::Kinds,
                   FDescription.FTriggerInputLimits[static_cast<std::size_t>(ext1)]
                       .narTriggerKinds[m]);
        }
        for (std::int32_t p = 1; p <= channels; ++p) {
            Assign(p,
                   TR,
                   g,
                   tr::Kinds,
                   FDescription.FChannelLimits[static_cast<std::size_t>(p - 1)].narTriggerKinds[m]);
        }
        // Trigger inputs come after the channels: with 4 channels, input 0 is at position 5. An
        // input that the mode does not offer loses its write permission and is also switched off,
        // so it cannot remain in use while being locked.
        for (std::int32_t i = 0; i < FDescription.FTriggerInputCount; ++i) {
            const std::int32_t p = channels + 1 + i;
            const TTriggerInputLimits &limits =
                FDescription.FTriggerInputLimits[static_cast<std::size_t>(i)];
            SetAllowed(p, TR, g, tr::Used, true, limits.barAvailable[m]);
            if (!limits.barAvailable[m]) {
                Assign(p, TR, g, tr::Used, 0);
            }
            Assign(p, TR, g, tr::Kinds, limits.narTriggerKinds[m]);
        }
        HoldOffMaxStep(g);
        // The time out and the delay are read from Next even while Cur is handled, so both groups
        // end up with the same adjusted value.
        std::int64_t timeOut = Value(0, TR, Next, tr::TimeOut);
        (void)AdjustTimeOut(timeOut);
        Assign(0, TR, g, tr::TimeOut, timeOut);
        std::int64_t delay = Value(0, TR, Next, tr::Delay);
        (void)AdjustDelay(delay);
        Assign(0, TR, g, tr::Delay, delay);
        // Runs after the delay has been assigned, because it compares the stored delay with the
        // new maximum and may lower it further.
        DelayMaxStep(g);
    }
    for (std::int32_t p = 1; p <= channels; ++p) {
        if (Has(static_cast<std::uint64_t>(Value(p, HW, Next, ins::CanWrite)), ch::AutoRanging)) {
            MarkChanged(p, HW, Next, Bit(ins::CanWrite));
        }
    }
}

// Finds the highest sample frequency by letting AdjustSampleFrequency bring FixedMax down to what
// Next can take. A sample frequency above the result is lowered to it; one below it is left as it
// is.
void TValidHW::MaximumSampleFrequencyStep()
{
    using namespace valid_detail;
    std::int64_t maximum = FixedMax;
    (void)AdjustSampleFrequency(Next, maximum);
    // The front entry of the list serves as the previous maximum, so whoever fills
    // FSampleFrequencies has to keep the maximum first. An empty list counts as a difference.
    const bool differs =
        FStore.FSampleFrequencies.empty() || FStore.FSampleFrequencies.front() != maximum;
    if (differs || Has(FStore.Changed(0, HW, Next), ins::ResolutionMode)) {
        MarkChanged(0, HW, Next, Bits({13, 14}));
        // The list is cut down to the new maximum and flagged as not valid, so that entries
        // belonging to the old maximum are not taken for current ones.
        FStore.FSampleFrequencies = {maximum};
        FStore.FSampleFrequenciesValid = false;
        if (Value(0, HW, Next, ins::SampleFrequency) > maximum) {
            Assign(0, HW, Next, ins::SampleFrequency, maximum);
        }
    }
}

// Derives the largest record length in the same way, from FixedMax, for the mode and resolution of
// Next. The resolution therefore has to be settled before this is called.
void TValidHW::MaximumDataSizeStep()
{
    using namespace valid_detail;
    std::int64_t maximum = FixedMax;
    (void)AdjustDataSizeFor(maximum, GroupMode(FStore, Next), Value(0, HW, Next, ins::Resolution));
    // Read before the new maximum is stored; otherwise the comparison below would never see a
    // change and the record length would not be lowered.
    const std::int64_t before = Value(0, HW, Next, ins::DataSizeMax);
    Assign(0, HW, Next, ins::DataSizeMax, maximum);
    if (before != maximum && Value(0, HW, Next, ins::DataSize) > maximum) {
        Assign(0, HW, Next, ins::DataSize, maximum);
    }
}

// Applies the hold off limit of the current mode to one group. The hold off and its write
// permission are touched only when the limit differs from the stored one. With a new limit of 0, a
// hold off of 500 becomes 0 and its write bit is cleared; a later limit other than 0 sets the bit
// again if the native settings support it.
void TValidHW::HoldOffMaxStep(TSettingsGroupEx g)
{
    using namespace valid_detail;
    const std::int64_t maximum = FDescription.FLimits.narTriggerHoldOffMax[ModeIndex(FMode)];
    const std::int64_t before = Value(0, TR, g, tr::HoldOffMax);
    Assign(0, TR, g, tr::HoldOffMax, maximum);
    if (before != maximum) {
        const std::int64_t holdOff = Value(0, TR, g, tr::HoldOff);
        if (maximum < holdOff || maximum == 0) {
            Assign(0, TR, g, tr::HoldOff, maximum);
        }
        SetAllowed(0, TR, g, tr::HoldOff, true, maximum != 0);
    }
}

// Works like HoldOffMaxStep, but the limit is what AdjustDelay makes of FixedMax instead of a
// fixed entry per mode. ValidateChange therefore calls it again after a change of the sample
// frequency.
void TValidHW::DelayMaxStep(TSettingsGroupEx g)
{
    using namespace valid_detail;
    std::int64_t maximum = FixedMax;
    (void)AdjustDelay(maximum);
    const std::int64_t before = Value(0, TR, g, tr::DelayMax);
    Assign(0, TR, g, tr::DelayMax, maximum);
    if (before != maximum) {
        if (maximum < Value(0, TR, g, tr::Delay)) {
            Assign(0, TR, g, tr::Delay, maximum);
        }
        SetAllowed(0, TR, g, tr::Delay, true, maximum != 0);
    }
}

// Refits sample frequency, record length and measurement time to each other after `setting` was
// written. The work is done on local copies, and a failure returns before anything is assigned, so
// the store never holds a half-adjusted time base.
void TValidHW::ApplyFixedBaseFor(TSettingIndex setting)
{
    using namespace valid_detail;
    TFixedBaseSettings fixedBase = TFixedBaseSettings::FromBits(
        static_cast<std::uint32_t>(Value(0, HW, Next, ins::FixedBaseSettings) & 3));
    std::int64_t frequency = Value(0, HW, Next, ins::SampleFrequency);
    std::int64_t dataSize = Value(0, HW, Next, ins::DataSize);
    std::int64_t time = Value(0, HW, Next, ins::MeasurementTime);
    if (Failed(ApplyFixedBase(
            FDescription, FStore, Next, setting, fixedBase, frequency, dataSize, time))) {
        return;
    }
    Assign(0, HW, Next, ins::FixedBaseSettings, static_cast<std::int64_t>(fixedBase.Bits()));
    Assign(0, HW, Next, ins::SampleFrequency, frequency);
    Assign(0, HW, Next, ins::DataSize, dataSize);
    Assign(0, HW, Next, ins::MeasurementTime, time);
}

void TValidHW::EnabledWritability()
{
    using namespace valid_detail;
    const TMeasuringMode mode = GroupMode(FStore, Next);
    const std::int64_t resolution = Value(0, HW, Next, ins::Resolution);
    for (std::int32_t c = 0; c < FDescription.FNumChannels; ++c) {
        // The enabled channels are read anew for each channel, so one that was switched off
        // earlier in this loop is taken into account when the next is judged.
        const bool can = CanEnableChannel(c, mode, 1, resolution, FStore.EnabledChannels(Next));
        SetAllowed(c + 1, HW, Next, ch::Enabled, true, can);
        if (!can) {
            Assign(c + 1, HW, Next, ch::Enabled, 0);
        }
    }
}

// Follows a new coupling in three steps whose order matters: remember the trigger settings under
// the old coupling, replace the ranges if the unit changed, then take over the settings remembered
// for the new coupling. The first and last apply to Next alone.
void TValidHW::CouplingChanged(std::int32_t c, TSettingsGroupEx group)
{
    using namespace valid_detail;
    const std::int32_t position = c + 1;
    const std::int64_t coupling = Value(position, HW, group, ch::Coupling);
    const std::int64_t old = FOldCoupling[static_cast<std::size_t>(group)];
    // Has to come before the ranges are replaced, since an absolute level is converted with the
    // range that is still stored. An old coupling of 0 matches no record, so nothing is remembered
    // then.
    if (group == Next) {
        RememberTriggerSettings(c, old, Value(position, TR, Next, tr::Kind));
    }
    const TCouplingUnit unit = CouplingToUnit(static_cast<std::uint32_t>(coupling));
    // Couplings of the same unit share their ranges: going from DC to AC voltage keeps the list
    // and the chosen range, while going from voltage to ohm replaces both.
    if (old == 0 || unit != CouplingToUnit(static_cast<std::uint32_t>(old))) {
        const auto &all = FDescription.FChannelLimits[static_cast<std::size_t>(c)]
                              .narAllRanges[static_cast<std::size_t>(unit)];
        for (const TSettingsGroupEx g : From(group)) {
            std::vector<std::int64_t> &ranges = Ranges(c, g);
            // Compared before the assignment below makes the two sizes equal.
            const bool lengthDiffers = ranges.size() != all.size();
            ranges = all;
            // The range list is replaced directly in its vector and not through Assign, so its
            // change has to be recorded by hand.
            MarkChanged(position, HW, g, Bits({8, 9}));
            FStore.ChangeSet(position, HW, g) |= Bits({8, 9});
            if (lengthDiffers) {
                Assign(position, HW, g, ch::RangeCount, static_cast<std::int64_t>(all.size()));
                MarkChanged(position, HW, g, Bit(ch::RangeCount));
            }
            // The old range has no meaning in the new unit. The last entry is taken, which is the
            // largest as the lists are searched in ascending order; an empty list gives 0.
            Assign(position, HW, g, ch::Range, all.empty() ? 0 : all.back());
        }
    }
    for (const TSettingsGroupEx g : From(group)) {
        MarkChanged(position, TR, g, Bits({11, 19}));
    }
    if (group == Next) {
        TakeOverTriggerSettings(c);
    }
}

// Follows a new range. A range that auto ranging did not choose itself turns auto ranging off.
// Absolute trigger levels are stored as a fraction of the range, so they are rescaled to stay at
// the same physical value; relative levels need no change.
void TValidHW::RangeChanged(std::int32_t c, TSettingsGroupEx group)
{
    using namespace valid_detail;
    const std::int32_t position = c + 1;
    if (!FRangeChangeByAutoRanging) {
        for (const TSettingsGroupEx g : From(group)) {
            Assign(position, HW, g, ch::AutoRanging, 0);
        }
    }
    if (Value(position, TR, group, tr::LevelMode) != EnumBit(TTriggerLevelMode::tlmAbsolute)) {
        return;
    }
    const double r0 = static_cast<double>(FOldRange[static_cast<std::size_t>(group)]);
    const bool ohm = Value(position, HW, group, ch::Coupling) == EnumBit(TCoupling::clOhm);
    for (const TSettingsGroupEx g : From(group)) {
        const double r1 = static_cast<double>(Value(position, HW, g, ch::Range));
        // Without a positive old and new range there is no usable ratio, and a new range of 0
        // would divide by zero. The levels of that group then stay as they are.
        if (!(r0 > 0) || !(r1 > 0)) {
            continue;
        }
        const auto readable = static_cast<std::uint64_t>(Value(position, TR, g, ins::CanRead));
        for (const TSettingIndex index : {tr::Level, tr::Level2}) {
            const double level = FixedToDouble(Value(position, TR, g, index), FixedFineBits);
            // For units other than ohm a ratio of 0.5 is zero, so scaling is done around 0.5.
            // Going from range 2 to 4, a level of 0.75 (a value of 1) becomes 0.25 x 2 / 4 + 0.5 =
            // 0.625, again 1. Ohm ranges start at 0 and scale directly: 0.5 becomes 0.25.
            const double scaled = ohm ? level * r0 / r1 : (level - 0.5) * r0 / r1 + 0.5;
            std::int64_t stored = FixedFromDouble(scaled, FixedFineBits).value_or(0);
            if (Has(readable, index)) {
                Assign(position, TR, g, index, Clamp01(stored));
            } else {
                // A level that the present trigger kind does not expose is stored unclamped and
                // without passing through Assign. Going from range 2 to 1 turns 0.9 into 1.3, and
                // going back gives 0.9 again, which clamping would have lost.
                FStore.Value(position, TR, g, index) = stored;
            }
        }
    }
}

// With fewer than two ranges there is nothing to choose: auto ranging is switched off, and both it
// and the range lose their write permission. From two ranges on, the permissions return where the
// native settings support them.
void TValidHW::RangeCountChanged(std::int32_t c, TSettingsGroupEx group)
{
    using namespace valid_detail;
    const std::int32_t position = c + 1;
    for (const TSettingsGroupEx g : From(group)) {
        const bool choice = Value(position, HW, g, ch::RangeCount) >= 2;
        if (!choice) {
            Assign(position, HW, g, ch::AutoRanging, 0);
        }
        SetAllowed(position, HW, g, ch::Range, true, choice);
        SetAllowed(position, HW, g, ch::AutoRanging, true, choice);
    }
}

// Finds the first record of the channel whose coupling and kind masks both include the given bits,
// and fills in its defaults on first use. The pointer refers into FStore. It is null when no
// record covers the combination, which callers have to check.
TValidSettingsStore::TChannelTriggerSettings *
TValidHW::TriggerRecord(std::int32_t c, std::int64_t coupling, std::int64_t kind)
{
    auto &records = FStore.FChannelTriggerSettings[static_cast<std::size_t>(c)];
    for (TValidSettingsStore::TChannelTriggerSettings &record : records) {
        if ((record.nCouplings & coupling) != 0 && (record.nKinds & kind) != 0) {
            if (!record.bInitialized) {
                InitializeRecord(c, record);
            }
            return &record;
        }
    }
    return nullptr;
}

// Prepares default trigger settings from the largest range of the record's unit. The unit follows
// from the coupling mask: ohm first, then the current couplings, and voltage for the rest. A
// channel without ranges in that unit counts as having a range of 1.0.
void TValidHW::InitializeRecord(std::int32_t c,
                                TValidSettingsStore::TChannelTriggerSettings &record)
{
    using namespace valid_detail;
    const bool ohm = (record.nCouplings & EnumBit(TCoupling::clOhm)) != 0;
    const std::int32_t unit = ohm ? static_cast<std::int32_t>(TCouplingUnit::cuOhm)
                              : (record.nCouplings & CouplingGroups[1]) != 0
                                  ? static_cast<std::int32_t>(TCouplingUnit::cuA)
                                  : static_cast<std::int32_t>(TCouplingUnit::cuV);
    const auto &ranges = FDescription.FChannelLimits[static_cast<std::size_t>(c)]
                             .narAllRanges[static_cast<std::size_t>(unit)];
    const double range = ranges.empty() ? 1.0 : FixedToDouble(ranges.back(), FixedRangeBits);
    InitializeTriggerRecord(record, ohm, range);
}

// Copies the channel's trigger settings from Next into the record for the given coupling and kind.
// Settings that cannot be read are skipped, so the record keeps what it held for them. Absolute
// levels are stored as physical values, which lets them be applied later to a different range.
void TValidHW::RememberTriggerSettings(std::int32_t c, std::int64_t coupling, std::int64_t kind)
{
    using namespace valid_detail;
    TValidSettingsStore::TChannelTriggerSettings *record = TriggerRecord(c, coupling, kind);
    if (!record) {
        return;
    }
    const std::int32_t p = c + 1;
    const auto readable = static_cast<std::uint64_t>(Value(p, TR, Next, ins::CanRead));
    const auto ratio = [&](TSettingIndex index) {
        return FixedToDouble(Value(p, TR, Next, index), FixedFineBits);
    };
    const bool absolute =
        Value(p, TR, Next, tr::LevelMode) == EnumBit(TTriggerLevelMode::tlmAbsolute);
    const double range = FixedToDouble(Value(p, HW, Next, ch::Range), FixedRangeBits);
    const bool ohm = (coupling & EnumBit(TCoupling::clOhm)) != 0;
    const auto level = [&](TSettingIndex index) {
        const double r = ratio(index);
        // For a voltage channel with range 2, a ratio of 0.75 is kept as (0.75 - 0.5) x 2 x 2 = 1.
        // TakeOverTriggerSettings reverses this with the range in force then. A level that is not
        // absolute is kept as the plain ratio.
        return absolute ? (ohm ? (r - 0.5) * range : (r - 0.5) * 2 * range) : r;
    };
    if (Has(readable, tr::LevelMode)) {
        record->byLevelMode = absolute ? 1 : 0;
    }
    if (Has(readable, tr::Level)) {
        record->dLevel1 = level(tr::Level);
    }
    if (Has(readable, tr::Level2)) {
        record->dLevel2 = level(tr::Level2);
    }
    if (Has(readable, tr::Hysteresis)) {
        record->dHysteresis1 = ratio(tr::Hysteresis);
    }
    if (Has(readable, tr::Hysteresis2)) {
        record->dHysteresis2 = ratio(tr::Hysteresis2);
    }
    if (Has(readable, tr::HysteresesSymmetrical)) {
        record->bHysteresisSymmetrical = Value(p, TR, Next, tr::HysteresesSymmetrical) != 0;
    }
    const std::int64_t condition = Value(p, TR, Next, tr::Condition);
    // The record holds the ordinal of the condition while the setting holds a single bit: a value
    // of 4 is stored as 2. Zero is excluded because it has no bit to count to.
    if (Has(readable, tr::Condition) && condition > 0) {
        record->byCondition =
            static_cast<std::uint8_t>(std::countr_zero(static_cast<std::uint64_t>(condition)));
    }
    if (Has(readable, tr::ConditionTime)) {
        record->dConditionTime1 =
            FixedToDouble(Value(p, TR, Next, tr::ConditionTime), FixedTimeBits);
    }
    if (Has(readable, tr::ConditionTime2)) {
        record->dConditionTime2 =
            FixedToDouble(Value(p, TR, Next, tr::ConditionTime2), FixedTimeBits);
    }
}

// The counterpart of RememberTriggerSettings: writes the record for the present coupling and kind
// to Next, turning physical levels back into ratios of the present range. Without a record the
// settings stay unchanged.
void TValidHW::TakeOverTriggerSettings(std::int32_t c)
{
    using namespace valid_detail;
    const std::int32_t p = c + 1;
    const std::int64_t coupling = Value(p, HW, Next, ch::Coupling);
    TValidSettingsStore::TChannelTriggerSettings *record =
        TriggerRecord(c, coupling, Value(p, TR, Next, tr::Kind));
    if (!record) {
        return;
    }
    const auto readable = static_cast<std::uint64_t>(Value(p, TR, Next, ins::CanRead));
    // Settings that the present kind does not expose are left out, just as they are when
    // remembering.
    const auto put = [&](TSettingIndex index, std::int64_t value) {
        if (Has(readable, index)) {
            Assign(p, TR, Next, index, value);
        }
    };
    const auto fine = [](double value) {
        return FixedFromDouble(value, FixedFineBits).value_or(0);
    };
    const auto time = [](double value) {
        return FixedFromDouble(value, FixedTimeBits).value_or(0);
    };
    put(tr::LevelMode, std::int64_t{1} << record->byLevelMode);
    const bool absolute =
        record->byLevelMode == static_cast<std::uint8_t>(TTriggerLevelMode::tlmAbsolute);
    const bool ohm = coupling == EnumBit(TCoupling::clOhm);
    for (const auto &[index, stored] :
         {std::pair{tr::Level, record->dLevel1}, std::pair{tr::Level2, record->dLevel2}}) {
        double level = stored;
        if (absolute) {
            double range = FixedToDouble(Value(p, HW, Next, ch::Range), FixedRangeBits);
            // With auto ranging on, the range is raised when the level would lie above 95 percent
            // of it. A level of 1.96 needs 1.96 / 0.95 = 2.06, so range 2 is given up for the next
            // entry that reaches this. If no entry does, the last one is used.
            if (Value(p, HW, Next, ch::AutoRanging) != 0 && std::abs(level) / 0.95 > range) {
                const std::vector<std::int64_t> &ranges = Ranges(c, Next);
                std::int64_t chosen = ranges.empty() ? 0 : ranges.back();
                for (const std::int64_t entry : ranges) {
                    if (FixedToDouble(entry, FixedRangeBits) >= std::abs(level) / 0.95) {
                        chosen = entry;
                        break;
                    }
                }
                Assign(p, HW, Next, ch::Range, chosen);
                range = FixedToDouble(chosen, FixedRangeBits);
            }
            // A range of 0 would divide by zero, so the level is then left unconverted and just
            // clamped.
            if (range > 0) {
                level = ohm ? level / range + 0.5 : level / (2 * range) + 0.5;
            }
            put(index, Clamp01(fine(level)));
        } else {
            put(index, fine(level));
        }
    }
    put(tr::Hysteresis, fine(record->dHysteresis1));
    put(tr::Hysteresis2, fine(record->dHysteresis2));
    put(tr::HysteresesSymmetrical, record->bHysteresisSymmetrical ? 1 : 0);
    put(tr::Condition, std::int64_t{1} << record->byCondition);
    put(tr::ConditionTime, time(record->dConditionTime1));
    put(tr::ConditionTime2, time(record->dConditionTime2));
}

// Copies the sample frequency, record length, resolution and a few trigger settings from the
// instrument to its channels, where they are kept as duplicates. Only settings marked as changed
// at position 0 are copied. A hardware write can alter trigger settings too, so it covers both
// kinds; a trigger write covers the trigger settings alone.
void TValidHW::Mirror(THWTR kind, TSettingsGroupEx group)
{
    using namespace valid_detail;
    for (const THWTR k : {HW, TR}) {
        if (kind == TR && k == HW) {
            continue;
        }
        static constexpr TSettingIndex hwIndices[] = {
            ins::SampleFrequency, ins::DataSize, ins::Resolution};
        static constexpr TSettingIndex trIndices[] = {tr::PreSamples, tr::Resolution, tr::HoldOff};
        const std::span<const TSettingIndex> indices =
            k == HW ? std::span<const TSettingIndex>(hwIndices)
                    : std::span<const TSettingIndex>(trIndices);
        for (const TSettingsGroupEx g : From(group)) {
            const std::uint64_t changed = FStore.Changed(0, k, g);
            for (const TSettingIndex index : indices) {
                if (!Has(changed, index)) {
                    continue;
                }
                for (std::int32_t p = 1; p <= FDescription.FNumChannels; ++p) {
                    Assign(p, k, g, index, Value(0, k, g, index));
                }
            }
        }
    }
}

// Runs after the new value is in the store, which is why the value parameter is not used. A
// channel of -1 stands for the instrument. Most steps test change bits in addition to the written
// index, so writing an unchanged value sets off little, while a change made by an earlier step is
// followed up as if it had been written.
void TValidHW::ValidateChange(THWTR kind,
                              TSettingsGroupEx group,
                              TSettingIndex setting,
                              std::int32_t channel,
                              std::int64_t /*value*/)
{
    using namespace valid_detail;
    const std::int32_t position = channel + 1;
    const bool isChannel = position >= 1 && position <= FDescription.FNumChannels;
    const bool instrument = position == 0;
    const auto nextChanged = [&](std::int32_t p, TSettingIndex index) {
        return Has(FStore.Changed(p, HW, Next), index);
    };
    const auto automaticResolution = [&] {
        return GroupResolutionMode(FStore, Next)
               != static_cast<std::int32_t>(TResolutionMode::rmFixed);
    };
    // Returns whether the resolution actually changed, so that a caller can skip the steps
    // depending on it.
    const auto chooseResolution = [&] {
        const std::int64_t before = Value(0, HW, Next, ins::Resolution);
        Assign(0,
               HW,
               Next,
               ins::Resolution,
               ChooseResolution(FDescription,
                                FStore,
                                Next,
                                GroupMode(FStore, Next),
                                GroupResolutionMode(FStore, Next),
                                Value(0, HW, Next, ins::SampleFrequency),
                                FStore.EnabledChannels(Next)));
        return Value(0, HW, Next, ins::Resolution) != before;
    };
    bool enabledStep = false;
    if (kind == HW) {
        const bool written = true;
        (void)written;
        // The mode comes first because the limits used by all the following steps depend on it.
        if (instrument && setting == ins::Mode && nextChanged(0, ins::Mode)) {
            SwitchMode(GroupMode(FStore, Next));
        }
        if (isChannel && setting == ch::Enabled && nextChanged(position, ch::Enabled)) {
            enabledStep = true;
            // The resolution is chosen before the maxima, as MaximumDataSizeStep reads it.
            if (automaticResolution()) {
                (void)chooseResolution();
            }
            MaximumSampleFrequencyStep();
            MaximumDataSizeStep();
            if ((Value(0, HW, Next, ins::FixedBaseSettings) & 3) != 3) {
                ApplyFixedBaseFor(ins::MeasurementTime);
            }
        }
        if (instrument && setting == ins::ResolutionMode && nextChanged(0, ins::ResolutionMode)) {
            MaximumSampleFrequencyStep();
            if (automaticResolution() && chooseResolution()) {
                MaximumDataSizeStep();
            }
        }
        const bool timeBaseWrite =
            instrument
            && (setting == ins::SampleFrequency || setting == ins::DataSize
                || setting == ins::FixedBaseSettings || setting == ins::MeasurementTime);
        if (timeBaseWrite) {
            ApplyFixedBaseFor(setting);
        }
        // Tests the change bit and not the written index, so it also catches a sample frequency
        // that was moved by the mode, the enabled channels or the time base step above.
        if (nextChanged(0, ins::SampleFrequency)) {
            if (automaticResolution()) {
                (void)chooseResolution();
            }
            std::int64_t timeOut = Value(0, TR, Next, tr::TimeOut);
            (void)AdjustTimeOut(timeOut);
            std::int64_t delay = Value(0, TR, Next, tr::Delay);
            (void)AdjustDelay(delay);
            for (const TSettingsGroupEx g : {Cur, Next}) {
                Assign(0, TR, g, tr::TimeOut, timeOut);
                Assign(0, TR, g, tr::Delay, delay);
                DelayMaxStep(g);
            }
        }
        if (nextChanged(0, ins::Resolution)) {
            // Writing the resolution directly ends its automatic choice; otherwise the next change
            // of the sample frequency would replace the written value. A resolution chosen
            // automatically leaves the mode alone.
            if (instrument && setting == ins::Resolution) {
                Assign(0, HW, Next, ins::ResolutionMode, EnumBit(TResolutionMode::rmFixed));
            }
            // The resolution can limit both the sample frequency and the record length, so the
            // maxima are renewed and the sample frequency is adjusted once more.
            MaximumSampleFrequencyStep();
            std::int64_t frequency = Value(0, HW, Next, ins::SampleFrequency);
            (void)AdjustSampleFrequency(Next, frequency);
            Assign(0, HW, Next, ins::SampleFrequency, frequency);
            MaximumDataSizeStep();
        }
        if (FMode == TMeasuringMode::mmStream && instrument
            && (setting == ins::Mode || setting == ins::SampleFrequency
                || setting == ins::DataSize)) {
            const double hz =
                FixedToDouble(Value(0, HW, Next, ins::SampleFrequency), FixedFrequencyBits);
            const auto dataSize = static_cast<double>(Value(0, HW, Next, ins::DataSize));
            // While streaming, the record length is raised so that no more than 40 records arise
            // per second. At 1 MHz, 10000 samples would give 100 a second, so the length becomes
            // 1000000 / 40 = 25000. This precedes the measurement time step below, which has to
            // see the final length.
            if (dataSize > 0 && hz / dataSize > 40) {
                Assign(0, HW, Next, ins::DataSize, FixedFromDouble(hz / 40, 0).value_or(FixedMax));
            }
        }
        const bool frequencyChanged = nextChanged(0, ins::SampleFrequency);
        const bool dataSizeChanged = nextChanged(0, ins::DataSize);
        if (frequencyChanged || dataSizeChanged) {
            // After a direct write of the sample frequency, record length or fixed base, the
            // measurement time simply follows. After a write of the measurement time nothing is
            // done, since ApplyFixedBaseFor has already fitted the others to it.
            if (instrument
                && (setting == ins::SampleFrequency || setting == ins::DataSize
                    || setting == ins::FixedBaseSettings)) {
                UpdateMeasurementTime(FStore, Next);
            } else if (!(instrument && setting == ins::MeasurementTime)) {
                // The change came from another setting, so the fixed base decides what gives way.
                // With 0 the other two are refitted to the measurement time, with 3 the time
                // follows. In between, the one value that changed is taken as the written one; if
                // both changed, the fixed base becomes 3 and the time follows.
                const std::int64_t fixedBase = Value(0, HW, Next, ins::FixedBaseSettings) & 3;
                if (fixedBase == 0) {
                    ApplyFixedBaseFor(ins::MeasurementTime);
                } else if (fixedBase == 3) {
                    UpdateMeasurementTime(FStore, Next);
                } else if (frequencyChanged && !dataSizeChanged) {
                    ApplyFixedBaseFor(ins::SampleFrequency);
                } else if (dataSizeChanged && !frequencyChanged) {
                    ApplyFixedBaseFor(ins::DataSize);
                } else {
                    Assign(0, HW, Next, ins::FixedBaseSettings, 3);
                    UpdateMeasurementTime(FStore, Next);
                }
            }
        }
        if (instrument && setting == ins::ClockSource) {
            for (const TSettingsGroupEx g : From(group)) {
                UpdateClockFrequencyMasks(FDescription, FStore, g, ins::ClockSourceFrequency);
            }
        }
        if (instrument && setting == ins::ClockOutput) {
            for (const TSettingsGroupEx g : From(group)) {
                UpdateClockFrequencyMasks(FDescription, FStore, g, ins::ClockOutputFrequency);
            }
        }
        // Coupling and range are checked in the group that was written, not just in Next, because
        // each group has its own old value and range list.
        if (isChannel && setting == ch::Coupling
            && Has(FStore.Changed(position, HW, group), ch::Coupling)) {
            CouplingChanged(channel, group);
        }
        // Limited to a direct write of the range. A range replaced by CouplingChanged must not
        // rescale the levels, as those have just been taken over for the new coupling.
        if (isChannel && setting == ch::Range
            && Has(FStore.Changed(position, HW, group), ch::Range)) {
            RangeChanged(channel, group);
        }
        // Tested by change bit alone, so it also runs when CouplingChanged has installed a list of
        // another length; it therefore has to come after that step.
        if (isChannel && Has(FStore.Changed(position, HW, group), ch::RangeCount)) {
            RangeCountChanged(channel, group);
        }
        if ((FStore.Changed(0, HW, Next) & Bits({5, 12, 17})) != 0 || enabledStep) {
            EnabledWritability();
            // EnabledWritability may have switched channels off, so the trigger sources below have
            // to be brought up to date even if no channel was written.
            enabledStep = true;
        }
    }
    // The changes of both groups are combined, so a source setting changed in either one is enough
    // to update the sources.
    const std::uint64_t instrumentTrigger =
        FStore.Changed(0, TR, Next) | FStore.Changed(0, TR, Cur);
    const bool usedWritten = kind == TR && setting == tr::Used && position >= 1
                             && Has(FStore.Changed(position, TR, group), tr::Used);
    if ((kind == HW && enabledStep)
        || (kind == TR
            && ((instrumentTrigger & (Bit(tr::SourceOR) | Bit(tr::SourceAND))) != 0
                || usedWritten))) {
        TriggerSources(kind == HW);
    }
    // Both groups are passed through whichever was written; the written group goes along as a
    // separate argument.
    for (const TSettingsGroupEx g : {Cur, Next}) {
        TriggerGroupStep(g, group, kind, setting, position);
    }
    // Comes last so that the channels receive the final values after all adjustments above.
    Mirror(kind, group);
}

} // namespace kelvara
