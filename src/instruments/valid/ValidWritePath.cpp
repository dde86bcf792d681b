// The write path of the validated instrument: checks, adjustments, storing and the restart
// of a running measurement.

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

// Shifted to the fixed-point format of the sample frequency, so it compares directly with stored
// values. The number itself takes 37 bits, which leaves room for at most 26 fractional bits in the
// signed type.
constexpr std::int64_t HundredGigahertz = std::int64_t{100000000000} << FixedFrequencyBits;

// Refuses zero as well as combined flags: 0b0100 passes, 0b0110 does not.
bool OneBit(std::int64_t value) noexcept
{
    return std::popcount(static_cast<std::uint64_t>(value)) == 1;
}

// A list rounded up: an equal entry 0, the next larger 1, above the last the last.
HRESULT RoundUp(const std::vector<std::int64_t> &list, std::int64_t &value)
{
    if (list.empty()) {
        return E_NOTIMPL;
    }
    // Relies on an ascending list, since the first entry that is large enough is taken. With 8,
    // 12, 16 a 12 gives S_OK, 13 becomes 16 with S_FALSE, and 20 becomes 16 with S_VALUE_AT_LIMIT.
    for (const std::int64_t entry : list) {
        if (entry >= value) {
            const HRESULT result = entry == value ? S_OK : S_FALSE;
            value = entry;
            return result;
        }
    }
    value = list.back();
    return S_VALUE_AT_LIMIT;
}

// Drops flags that are not allowed and fails, with the value untouched, if none remains. The
// callers test for a single bit first, so for them the outcome is either the same value or
// E_NOTIMPL.
HRESULT LimitToSet(std::int64_t &value, std::int64_t allowed)
{
    const std::int64_t limited = value & allowed;
    if (limited == 0) {
        return E_NOTIMPL;
    }
    const HRESULT result = limited == value ? S_OK : S_FALSE;
    value = limited;
    return result;
}

// The lists hold plain hertz while settings are fixed-point, so the value is converted there and
// back. On failure it keeps its old content.
HRESULT Nearest(const std::vector<double> &list, std::int64_t &value)
{
    double hz = FixedToDouble(value, FixedFrequencyBits);
    const HRESULT result = NearestValue(hz, list);
    if (Failed(result)) {
        return result;
    }
    value = FixedFromDouble(hz, FixedFrequencyBits).value_or(0);
    return result;
}

} // namespace

// ---- checks and adjustments ----

HRESULT TValidHW::CheckAndAdjustHW(TSettingsGroupEx group,
                                   TSettingIndex setting,
                                   std::int32_t position,
                                   std::int64_t &value)
{
    using namespace valid_detail;
    const TScopeLimits &l = FDescription.FLimits;
    const bool channel = position >= 1 && position <= FDescription.FNumChannels;
    const std::int32_t c = position - 1;
    // The value is adjusted in place. PutHW stops on a failure code before anything is stored, but
    // goes on with the adjusted value after S_FALSE or S_VALUE_AT_LIMIT. Settings without a case
    // pass unchanged.
    switch (static_cast<int>(setting)) {
    case 3:
        return value == -1 || value > 0 ? S_OK : E_INVALIDARG;
    case 4:
        return value >= 0 ? S_OK : E_INVALIDARG;
    case 5:
        // Zero selects the default and has to be replaced before the range test, which would
        // refuse it.
        if (value == 0) {
            value = EnumBit(TMeasuringMode::mmBlock);
        }
        // The mode is a flag, and its bit number is the enumeration value: 2 has one trailing zero
        // and stands for mode 1.
        if (value != 1 && value != 2) {
            return E_INVALIDARG;
        }
        return FDescription.Supports(
                   static_cast<TMeasuringMode>(std::countr_zero(static_cast<std::uint64_t>(value))))
                   ? S_OK
                   : E_NOTIMPL;
    case 7: {
        if (value == 0) {
            value = EnumBit(TCoupling::clACV);
        }
        if (value < 1 || value > 16 || !channel) {
            return E_INVALIDARG;
        }
        const std::int64_t allowed =
            FDescription.FChannelLimits[static_cast<std::size_t>(c)].dwCouplings;
        // A combination is allowed here and reduced to its lowest supported coupling: 0b0110 with
        // 0b1100 allowed gives 0b0100 and S_FALSE.
        const std::int64_t limited = LowestBit(value & allowed);
        if (limited == 0) {
            return E_NOTIMPL;
        }
        const HRESULT result = limited == value ? S_OK : S_FALSE;
        value = limited;
        return result;
    }
    case 8:
        return channel ? RoundUp(Ranges(c, group), value) : E_NOTIMPL;
    case 12:
        if (value < 0) {
            return E_INVALIDARG;
        }
        // Cur gets only a fixed ceiling. The frequencies of the instrument are applied to the
        // other group further down.
        if (group == Cur) {
            if (value > HundredGigahertz) {
                value = HundredGigahertz;
                return S_VALUE_AT_LIMIT;
            }
            return S_OK;
        }
        // The first entry serves as the maximum, so the list has to start with its highest
        // frequency. Anything above it is settled here and does not reach AdjustSampleFrequency.
        if (!FStore.FSampleFrequencies.empty() && value > FStore.FSampleFrequencies.front()) {
            value = FStore.FSampleFrequencies.front();
            return S_VALUE_AT_LIMIT;
        }
        return AdjustSampleFrequency(group, value);
    case 15:
        if (value < 0) {
            return E_INVALIDARG;
        }
        // Outside Next, any size that is not negative is accepted as it is.
        return group == Next ? AdjustDataSize(group, value) : S_OK;
    case 17:
        if (value < 0) {
            return E_INVALIDARG;
        }
        // Zero asks for the default resolution. The replacement comes before the split by group,
        // so it holds for both.
        if (value == 0 && !l.byarResolutions.empty()) {
            value = l.byarResolutions[l.byResolutionIndexDefault];
        }
        if (group == Cur) {
            if (value > 40) {
                value = 40;
                return S_VALUE_AT_LIMIT;
            }
            return S_OK;
        }
        return RoundUp(FStore.Resolutions(group), value);
    case 20:
        if (value == 0) {
            value = EnumBit(TClockSource::csInternal);
        }
        // Together the tests leave 1, 2 and 4; the 3 lies in the range but has two bits set.
        if (value < 1 || value > 4 || !OneBit(value)) {
            return E_INVALIDARG;
        }
        return LimitToSet(value, l.nClockSources);
    case 22:
        if (!OneBit(value)) {
            return E_INVALIDARG;
        }
        return LimitToSet(value, l.nResolutionModes);
    case 23:
        if (value < 1 || value > 4 || !OneBit(value)) {
            return E_INVALIDARG;
        }
        return LimitToSet(value, l.nClockOutputs);
    case 24:
        // Higher bits are dropped without notice: 6 becomes 2 and still reports S_OK.
        value &= 3;
        return S_OK;
    case 25:
        if (value <= 0) {
            return E_INVALIDARG;
        }
        return ClampMeasurementTime(FDescription, FStore, group, value);
    case 26:
    case 27:
        if (value <= 0) {
            return E_INVALIDARG;
        }
        // The list depends on the clock output or source currently selected in this group, so that
        // selection has to be written before its frequency.
        return Nearest(SelectedFrequencies(setting == ins::ClockOutputFrequency, group), value);
    case 28:
        if (value <= 0 || !channel) {
            return E_INVALIDARG;
        }
        return Nearest(FDescription.FChannelLimits[static_cast<std::size_t>(c)].darBandwidths,
                       value);
    case 30:
        return channel ? AdjustSafeGroundThreshold(c, value) : E_NOTIMPL;
    default:
        return S_OK;
    }
}

// Picks the frequency list by the bit number of the selected clock flag: 4 reads list 2. Nothing
// selected, or a flag beyond the three lists, gives the empty list, which is static because a
// reference to it is returned.
const std::vector<double> &TValidHW::SelectedFrequencies(bool output, TSettingsGroupEx group) const
{
    using namespace valid_detail;
    static const std::vector<double> none;
    const TScopeLimits &l = FDescription.FLimits;
    const std::int64_t selected = Value(0, HW, group, output ? ins::ClockOutput : ins::ClockSource);
    const int ordinal = selected > 0 ? std::countr_zero(static_cast<std::uint64_t>(selected)) : -1;
    const auto &lists = output ? l.darClockOutputFrequencies : l.darClockSourceFrequencies;
    return ordinal >= 0 && ordinal < 3 ? lists[static_cast<std::size_t>(ordinal)] : none;
}

// Counterpart of CheckAndAdjustHW for trigger settings, with the same handling of the value and
// the result codes. PutTrigger calls it before it stores anything.
HRESULT TValidHW::CheckAndAdjustTrigger(TSettingsGroupEx group,
                                        TSettingIndex setting,
                                        std::int32_t position,
                                        std::int64_t &value)
{
    using namespace valid_detail;
    const auto clamp = [&] {
        const std::int64_t limited = Clamp01(value);
        const HRESULT result = limited == value ? S_OK : S_VALUE_AT_LIMIT;
        value = limited;
        return result;
    };
    // Unlike LimitToSet this accepts an empty result, since it must be possible to deselect all
    // trigger sources.
    const auto limit = [&](std::int64_t allowed) {
        const std::int64_t limited = value & allowed;
        const HRESULT result = limited == value ? S_OK : S_FALSE;
        value = limited;
        return result;
    };
    // Both come from Next whichever group is written, so a hold-off is always adjusted to the
    // upcoming mode and sample frequency.
    const TMeasuringMode mode = GroupMode(FStore, Next);
    const std::int64_t frequency = Value(0, HW, Next, ins::SampleFrequency);
    switch (static_cast<int>(setting)) {
    case 3:
    case 11:
    case 12:
    case 19:
    case 20:
        return clamp();
    case 5:
        // Any negative time-out waits for ever: -1 as well as minus one second, which the
        // typed setter and the time-out button write.
        return value > 0 ? AdjustTimeOut(value) : S_OK;
    case 6:
    case 7:
        return limit(Value(0, TR, group, tr::Sources));
    case 9:
        if (!OneBit(value)) {
            return E_INVALIDARG;
        }
        return LimitToSet(value, Value(position, TR, group, tr::Kinds));
    case 14:
        if (value < -1) {
            return E_INVALIDARG;
        }
        // The values -1 and 0 bypass the adjustment; only a real hold-off from 1 upwards is
        // fitted.
        return value >= 1 ? AdjustHoldOff(value, mode, frequency) : S_OK;
    case 16:
    case 23:
        if (value < 1) {
            return E_INVALIDARG;
        }
        return AdjustConditionTime(position, setting == tr::ConditionTime2, value);
    case 17:
        if (value < 0) {
            return E_INVALIDARG;
        }
        return AdjustDelay(value);
    case 21:
        if (!OneBit(value)) {
            return E_INVALIDARG;
        }
        return LimitToSet(value, Value(position, TR, group, tr::Conditions));
    case 24: {
        if (!OneBit(value)) {
            return E_INVALIDARG;
        }
        const bool channel = position >= 1 && position <= FDescription.FNumChannels;
        // Only channels have level modes. For other positions the allowed set is empty, which
        // makes LimitToSet fail.
        return LimitToSet(value,
                          channel
                              ? FDescription.FChannelLimits[static_cast<std::size_t>(position - 1)]
                                    .nTriggerLevelModes
                              : 0);
    }
    default:
        return S_OK;
    }
}

// ---- PutHW and PutTrigger ----

HRESULT TValidHW::PutHW(TSettingsGroupEx group,
                        TSettingIndex setting,
                        std::int32_t channel,
                        std::int64_t value)
{
    using namespace valid_detail;
    // Channels count from 0 here but from 1 in the store, so channel -1 addresses the instrument
    // at position 0.
    const std::int32_t position = channel + 1;
    const auto index = static_cast<int>(setting);
    // These index numbers are refused whatever the write mask says, and so is any write to the
    // Device group.
    if (index > 30 || index == 9 || index == 13 || index == 18 || group == Device
        || !Has(CanWriteMask(position, HW, group), setting)) {
        return E_NOTIMPL;
    }
    const HRESULT result = CheckAndAdjustHW(group, setting, position, value);
    if (Failed(result)) {
        return result;
    }
    const auto g = static_cast<std::size_t>(group);
    // The previous coupling, like the range below, has to be noted before the new value is
    // assigned, as it cannot be read back afterwards.
    if (setting == ch::Coupling) {
        for (const TSettingsGroupEx each : From(group)) {
            FOldCoupling[static_cast<std::size_t>(each)] = Value(position, HW, each, ch::Coupling);
        }
    }
    if (setting == ch::Range) {
        for (const TSettingsGroupEx each : From(group)) {
            FOldRange[static_cast<std::size_t>(each)] = Value(position, HW, each, ch::Range);
        }
    }
    (void)g;
    // Taken before the change is processed, because the decisions below depend on whether a
    // measurement was running when the write arrived.
    const bool measuring = Measuring();
    bool start = false;
    bool stop = false;
    // The count always goes to Next. During a measurement that is all, apart from a note to start
    // the next one; without one it is copied to Cur and the write itself starts a measurement.
    if (setting == ins::MeasureCount) {
        Assign(0, HW, Next, ins::MeasureCount, value);
        if (measuring) {
            FStartNext = FStartNext || group == Next;
        } else {
            Assign(0, HW, Cur, ins::MeasureCount, value);
            MarkChanged(0, HW, Cur, Bit(ins::CanWrite));
            MarkChanged(0, HW, Next, Bit(ins::CanWrite));
            FNewStart = true;
            start = true;
            ReportStreamCountChange();
        }
    } else if (setting == ins::RemainingMeasureCount) {
        // Writes the measure count, not a value of its own. For Next only the upcoming count
        // changes. For Cur it takes effect only during a measurement, where it sets both groups
        // and zero stops the run.
        if (group == Next) {
            Assign(0, HW, Next, ins::MeasureCount, value);
            MarkChanged(0, HW, Next, Bit(ins::RemainingMeasureCount));
        } else if (measuring) {
            FNewStart = false;
            Assign(0, HW, Cur, ins::MeasureCount, value);
            Assign(0, HW, Next, ins::MeasureCount, value);
            if (value == 0) {
                for (std::int32_t p = 0; p <= FDescription.FNumChannels; ++p) {
                    // The change is reported for the instrument and for those channels that are
                    // enabled in Next.
                    if (p == 0 || Value(p, HW, Next, ch::Enabled) != 0) {
                        MarkChanged(p, HW, Cur, Bit(ins::RemainingMeasureCount));
                        MarkChanged(p, HW, Next, Bit(ins::RemainingMeasureCount));
                    }
                }
                MarkChanged(0, HW, Cur, Bit(ins::CanWrite));
                MarkChanged(0, HW, Next, Bit(ins::CanWrite));
                ReportStreamCountChange();
                stop = true;
            }
        }
    } else {
        for (const TSettingsGroupEx each : From(group)) {
            Assign(position, HW, each, setting, value);
        }
    }
    // Adjusts the dependent settings and must run before the restart decision, because a change
    // that it causes elsewhere can require a restart as well.
    ValidateChange(HW, group, setting, channel, value);
    const bool restart = measuring && !stop && RestartNeededHW();
    // Without a running measurement no start follows that could pass on the safe ground settings,
    // so they are sent to the device at once. Both are copied even if only one changed, since both
    // are marked valid and written together.
    if (!Measuring()) {
        for (std::int32_t p = 1; p <= FDescription.FNumChannels; ++p) {
            constexpr std::uint64_t safeGround = Bits({29, 30});
            if ((FStore.Changed(p, HW, Next) & safeGround) == 0) {
                continue;
            }
            for (const TSettingIndex i : {ch::SafeGroundEnabled, ch::SafeGroundThreshold}) {
                FStore.Value(p, HW, Device, i) = Value(p, HW, Next, i);
            }
            FDeviceValid[static_cast<std::size_t>(p)][0] |= safeGround;
            WriteSettings(HW, TSettingMask::FromBits(safeGround), p);
        }
    }
    NotifyChanges();
    // Starting and stopping come after the notification. With a connection test interval set, the
    // start is left to the schedule instead of being made here.
    if (start) {
        if (FConnectionTestCountdown.Interval > 0) {
            ScheduleNextStart();
        } else {
            StartMeasurement();
        }
    } else if (stop) {
        Stop();
        if (FConnectionTestCountdown.Interval > 0) {
            ScheduleNextStart();
        }
    } else if (restart) {
        StopAndRestart();
    }
    return result;
}

// In stream mode a change of the measure count also concerns what can be written at the channels,
// so this is marked for all of them in both groups. Other modes need nothing.
void TValidHW::ReportStreamCountChange()
{
    using namespace valid_detail;
    if (FMode != TMeasuringMode::mmStream) {
        return;
    }
    for (std::int32_t p = 1; p <= FDescription.FNumChannels; ++p) {
        MarkChanged(p, HW, Cur, Bit(ch::CanWrite));
        MarkChanged(p, HW, Next, Bit(ch::CanWrite));
    }
    if (FConnectionTest) {
        if (FConnectionTestCountdown.Interval > 0) {
            // The mask 6 covers bits 1 and 2, whereas the other branch reports bit 1 only. The
            // additional part goes with the connection states, which are reset just below.
            FConnectionTest->Changed(TSettingMask::FromBits(6));
            for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
                if (TConTestChanIndependent *test = ValidChannel(c)->ConnectionTest()) {
                    test->SetConnectionState(TTriState::tsFalse);
                }
            }
        } else {
            FConnectionTest->Changed(TSettingMask::FromBits(2));
        }
    }
}

// Tells from the change marks in Next whether a running measurement has to begin anew. At the
// instrument these are mode, sample frequency, data size, resolution and clock source.
bool TValidHW::RestartNeededHW() const
{
    using namespace valid_detail;
    if ((FStore.Changed(0, HW, Next) & Bits({5, 12, 15, 17, 20})) != 0) {
        return true;
    }
    for (std::int32_t p = 1; p <= FDescription.FNumChannels; ++p) {
        std::uint64_t changed = FStore.Changed(p, HW, Next);
        // A range change made by auto ranging must not restart the measurement through this path.
        if (FRangeChangeByAutoRanging) {
            changed &= ~Bit(ch::Range);
        }
        if ((changed & Bits({7, 8, 29, 30})) != 0) {
            return true;
        }
        // Enabling a channel calls for a restart, disabling one does not.
        if (Has(changed, ch::Enabled) && Value(p, HW, Next, ch::Enabled) != 0) {
            return true;
        }
    }
    return false;
}

// Starts again only if Stop reports success, so a measurement that could not be stopped is not
// started on top.
void TValidHW::StopAndRestart()
{
    if (Stop()) {
        StartMeasurement();
    }
}

// For settings that matter only up to the trigger: once it has occurred, the measurement goes on
// undisturbed.
void TValidHW::RestartIfNotTriggered()
{
    if (!IsTriggered()) {
        StopAndRestart();
    }
}

HRESULT TValidHW::PutTrigger(TSettingsGroupEx group,
                             TSettingIndex setting,
                             std::int32_t channel,
                             std::int64_t value)
{
    using enum TTriggerKind;
    using namespace valid_detail;
    const std::int32_t position = channel + 1;
    const auto index = static_cast<int>(setting);
    if (group == Device || position < 0 || position >= FStore.PositionCount()) {
        return E_INVALIDARG;
    }
    const bool isChannel = position >= 1 && position <= FDescription.FNumChannels;
    // In this state a hysteresis for the two window kinds is stored as the second level: Level 0.6
    // and a value of 0.2 give Level2 0.4. It comes before the write test, so that the permission
    // for Level2 is the one checked.
    if (FInitState == 1 && isChannel && setting == tr::Hysteresis) {
        const std::int64_t kind = Value(position, TR, group, tr::Kind);
        if ((kind & (EnumBit(tkInWindow) | EnumBit(tkOutWindow))) != 0) {
            setting = tr::Level2;
            value = Value(position, TR, group, tr::Level) - value;
        }
    }
    if (index > 25 || !Has(CanWriteMask(position, TR, group), setting)) {
        return E_NOTIMPL;
    }
    // An action and not a stored value: only zero is accepted, and the method returns without
    // assigning, validating or notifying.
    if (setting == tr::ForceTrigger) {
        if (value != 0) {
            return E_INVALIDARG;
        }
        ForceTrigger();
        return S_OK;
    }
    const HRESULT result = CheckAndAdjustTrigger(group, setting, position, value);
    if (Failed(result)) {
        return result;
    }
    // TriggerGroupStep passes the old kind on to RememberTriggerSettings, so it has to be saved
    // before the assignment below.
    if (setting == tr::Kind) {
        for (const TSettingsGroupEx each : From(group)) {
            FOldTriggerKind[static_cast<std::size_t>(each)] = Value(position, TR, each, tr::Kind);
        }
    }
    for (const TSettingsGroupEx each : From(group)) {
        Assign(position, TR, each, setting, value);
    }
    ValidateChange(TR, group, setting, channel, value);
    if (Measuring()) {
        bool stopNow = false;
        bool beforeTrigger = false;
        // All positions are searched, because ValidateChange may have altered others than the
        // written one. Sources, kind and condition belong to the first set and restart in any
        // case; the second set, with levels and times, restarts only a measurement that has not
        // triggered yet.
        for (std::int32_t p = 0; p < FStore.PositionCount(); ++p) {
            const std::uint64_t changed = FStore.Changed(p, TR, Next);
            stopNow = stopNow || (changed & Bits({2, 4, 6, 7, 9, 21})) != 0;
            beforeTrigger =
                beforeTrigger || (changed & Bits({3, 5, 11, 12, 14, 16, 17, 19, 20, 23})) != 0;
        }
        NotifyChanges();
        if (stopNow) {
            StopAndRestart();
        } else if (beforeTrigger) {
            RestartIfNotTriggered();
        }
        return result;
    }
    NotifyChanges();
    return result;
}

} // namespace kelvara
