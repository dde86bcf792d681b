// The write path of the validated instrument: checks, adjustments, storing, the settings
// that follow a written one, and the restart of a running measurement.

#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TriggerTypes.h"
#include "instruments/valid/InitialSettings.h"
#include "instruments/valid/SampleClock.h"
#include "instruments/valid/TValidHW.h"
#include "instruments/valid/ValidIndices_p.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

namespace kelvara {

using namespace valid_detail;

namespace {

namespace ins = instrument_index;
namespace ch = channel_index;

constexpr std::int64_t HundredGigahertz = std::int64_t{100000000000} << FixedFrequencyBits;
constexpr std::int64_t FineOne = std::int64_t{1} << FixedFineBits;

using enum TTriggerKind;
constexpr std::int64_t TwoLevelKinds = EnumBit(tkInWindow) | EnumBit(tkOutWindow)
                                       | EnumBit(tkEnterWindow) | EnumBit(tkExitWindow)
                                       | EnumBit(tkPulseWidthEither) | EnumBit(tkRuntPulsePositive)
                                       | EnumBit(tkRuntPulseNegative) | EnumBit(tkRuntPulseEither);
constexpr std::int64_t BothHysteresesAbsolute =
    EnumBit(tkEnterWindow) | EnumBit(tkExitWindow) | EnumBit(tkRuntPulseEither);
bool OneBit(std::int64_t value) noexcept
{
    return std::popcount(static_cast<std::uint64_t>(value)) == 1;
}

std::uint64_t KindUses(std::int64_t kind) noexcept
{
    if (kind <= 0) {
        return 0;
    }
    const auto ordinal =
        static_cast<std::size_t>(std::countr_zero(static_cast<std::uint64_t>(kind)));
    return ordinal < KindSettings.size() ? KindSettings[ordinal] : 0;
}

std::int64_t Clamp01(std::int64_t value) noexcept
{
    return std::clamp<std::int64_t>(value, 0, FineOne);
}

// The groups a write to `group` reaches: the current group also sets the next.
std::span<const TSettingsGroupEx> From(TSettingsGroupEx group)
{
    static constexpr TSettingsGroupEx both[] = {Cur, Next};
    return group == Cur ? std::span<const TSettingsGroupEx>(both, 2)
                        : std::span<const TSettingsGroupEx>(both + 1, 1);
}

// A list rounded up: an equal entry 0, the next larger 1, above the last the last.
HRESULT RoundUp(const std::vector<std::int64_t> &list, std::int64_t &value)
{
    if (list.empty()) {
        return E_NOTIMPL;
    }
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

// The source bit of a trigger input's identifier; 0 when it has none.
std::uint64_t InputSourceBit(std::uint32_t id) noexcept
{
    const std::uint32_t number = trigger_id::Number(id);
    switch (trigger_id::Kind(id)) {
    case trigger_id::KindChannel:
        return number >= 1 && number <= trigger_source::ChannelBitCount
                   ? std::uint64_t{1} << (number - 1)
                   : 0;
    case trigger_id::KindGenerator: {
        constexpr unsigned bits[] = {trigger_source::GeneratorStart,
                                     trigger_source::GeneratorStop,
                                     trigger_source::GeneratorNewPeriod};
        const std::uint32_t sub = trigger_id::SubKind(id);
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

// ---- checks and adjustments ----

HRESULT TValidHW::CheckAndAdjustHW(TSettingsGroupEx group,
                                   TSettingIndex setting,
                                   std::int32_t position,
                                   std::int64_t &value)
{
    const TScopeLimits &l = FDescription.FLimits;
    const bool channel = position >= 1 && position <= FDescription.FNumChannels;
    const std::int32_t c = position - 1;
    switch (static_cast<int>(setting)) {
    case 3:
        return value == -1 || value > 0 ? S_OK : E_INVALIDARG;
    case 4:
        return value >= 0 ? S_OK : E_INVALIDARG;
    case 5:
        if (value == 0) {
            value = EnumBit(TMeasuringMode::mmBlock);
        }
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
        if (group == Cur) {
            if (value > HundredGigahertz) {
                value = HundredGigahertz;
                return S_VALUE_AT_LIMIT;
            }
            return S_OK;
        }
        if (!FStore.FSampleFrequencies.empty() && value > FStore.FSampleFrequencies.front()) {
            value = FStore.FSampleFrequencies.front();
            return S_VALUE_AT_LIMIT;
        }
        return AdjustSampleFrequency(group, value);
    case 15:
        if (value < 0) {
            return E_INVALIDARG;
        }
        return group == Next ? AdjustDataSize(group, value) : S_OK;
    case 17:
        if (value < 0) {
            return E_INVALIDARG;
        }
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

const std::vector<double> &TValidHW::SelectedFrequencies(bool output, TSettingsGroupEx group) const
{
    static const std::vector<double> none;
    const TScopeLimits &l = FDescription.FLimits;
    const std::int64_t selected = Value(0, HW, group, output ? ins::ClockOutput : ins::ClockSource);
    const int ordinal = selected > 0 ? std::countr_zero(static_cast<std::uint64_t>(selected)) : -1;
    const auto &lists = output ? l.darClockOutputFrequencies : l.darClockSourceFrequencies;
    return ordinal >= 0 && ordinal < 3 ? lists[static_cast<std::size_t>(ordinal)] : none;
}

HRESULT TValidHW::CheckAndAdjustTrigger(TSettingsGroupEx group,
                                        TSettingIndex setting,
                                        std::int32_t position,
                                        std::int64_t &value)
{
    const auto clamp = [&] {
        const std::int64_t limited = Clamp01(value);
        const HRESULT result = limited == value ? S_OK : S_VALUE_AT_LIMIT;
        value = limited;
        return result;
    };
    const auto limit = [&](std::int64_t allowed) {
        const std::int64_t limited = value & allowed;
        const HRESULT result = limited == value ? S_OK : S_FALSE;
        value = limited;
        return result;
    };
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
    const std::int32_t position = channel + 1;
    const auto index = static_cast<int>(setting);
    if (index > 30 || index == 9 || index == 13 || index == 18 || group == Device
        || !Has(CanWriteMask(position, HW, group), setting)) {
        return E_NOTIMPL;
    }
    const HRESULT result = CheckAndAdjustHW(group, setting, position, value);
    if (Failed(result)) {
        return result;
    }
    const auto g = static_cast<std::size_t>(group);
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
    const bool measuring = Measuring();
    bool start = false;
    bool stop = false;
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
        if (group == Next) {
            Assign(0, HW, Next, ins::MeasureCount, value);
            MarkChanged(0, HW, Next, Bit(ins::RemainingMeasureCount));
        } else if (measuring) {
            FNewStart = false;
            Assign(0, HW, Cur, ins::MeasureCount, value);
            Assign(0, HW, Next, ins::MeasureCount, value);
            if (value == 0) {
                for (std::int32_t p = 0; p <= FDescription.FNumChannels; ++p) {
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
    ValidateChange(HW, group, setting, channel, value);
    const bool restart = measuring && !stop && RestartNeededHW();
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

void TValidHW::ReportStreamCountChange()
{
    if (FMode != TMeasuringMode::mmStream) {
        return;
    }
    for (std::int32_t p = 1; p <= FDescription.FNumChannels; ++p) {
        MarkChanged(p, HW, Cur, Bit(ch::CanWrite));
        MarkChanged(p, HW, Next, Bit(ch::CanWrite));
    }
    if (FConnectionTest) {
        if (FConnectionTestCountdown.Interval > 0) {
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

bool TValidHW::RestartNeededHW() const
{
    if ((FStore.Changed(0, HW, Next) & Bits({5, 12, 15, 17, 20})) != 0) {
        return true;
    }
    for (std::int32_t p = 1; p <= FDescription.FNumChannels; ++p) {
        std::uint64_t changed = FStore.Changed(p, HW, Next);
        if (FRangeChangeByAutoRanging) {
            changed &= ~Bit(ch::Range);
        }
        if ((changed & Bits({7, 8, 29, 30})) != 0) {
            return true;
        }
        if (Has(changed, ch::Enabled) && Value(p, HW, Next, ch::Enabled) != 0) {
            return true;
        }
    }
    return false;
}

void TValidHW::StopAndRestart()
{
    if (Stop()) {
        StartMeasurement();
    }
}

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
    const std::int32_t position = channel + 1;
    const auto index = static_cast<int>(setting);
    if (group == Device || position < 0 || position >= FStore.PositionCount()) {
        return E_INVALIDARG;
    }
    const bool isChannel = position >= 1 && position <= FDescription.FNumChannels;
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

// ---- the dependent settings ----

void TValidHW::SetAllowed(std::int32_t position,
                          THWTR kind,
                          TSettingsGroupEx group,
                          TSettingIndex index,
                          bool write,
                          bool allowed)
{
    const TSettingIndex maskIndex = write ? ins::CanWrite : ins::CanRead;
    std::int64_t mask = Value(position, kind, group, maskIndex);
    const auto bit = static_cast<std::int64_t>(Bit(index));
    if (allowed && (FStore.NativeSupports(position, kind, group, write) & Bit(index)) != 0) {
        mask |= bit;
    } else {
        mask &= ~bit;
    }
    Assign(position, kind, group, maskIndex, mask);
}

void TValidHW::SetAside(TValidSettingsStore::TSettingsStack &stack,
                        std::int32_t position,
                        THWTR kind,
                        TSettingIndex index)
{
    stack.push_back({position - 1, kind, index, Value(position, kind, Next, index)});
}

void TValidHW::SetAsideAndSet(TValidSettingsStore::TSettingsStack &stack,
                              std::int32_t position,
                              THWTR kind,
                              TSettingIndex index,
                              std::int64_t value)
{
    SetAside(stack, position, kind, index);
    Assign(position, kind, Next, index, value);
}

void TValidHW::RestoreStack(TValidSettingsStore::TSettingsStack &stack)
{
    while (!stack.empty()) {
        const TValidSettingsStore::TSettingsMemElement element = stack.back();
        stack.pop_back();
        const std::int32_t position = element.nChannelIndex + 1;
        if (position >= 0 && position < FStore.PositionCount()) {
            Assign(position, element.htKind, Next, element.Setting, element.nValue);
        }
    }
}

void TValidHW::SwitchMode(TMeasuringMode mode)
{
    const std::int32_t channels = FDescription.FNumChannels;
    const std::int32_t positions = FStore.PositionCount();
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
        std::int64_t timeOut = Value(0, TR, Next, tr::TimeOut);
        (void)AdjustTimeOut(timeOut);
        Assign(0, TR, g, tr::TimeOut, timeOut);
        std::int64_t delay = Value(0, TR, Next, tr::Delay);
        (void)AdjustDelay(delay);
        Assign(0, TR, g, tr::Delay, delay);
        DelayMaxStep(g);
    }
    for (std::int32_t p = 1; p <= channels; ++p) {
        if (Has(static_cast<std::uint64_t>(Value(p, HW, Next, ins::CanWrite)), ch::AutoRanging)) {
            MarkChanged(p, HW, Next, Bit(ins::CanWrite));
        }
    }
}

void TValidHW::MaximumSampleFrequencyStep()
{
    std::int64_t maximum = FixedMax;
    (void)AdjustSampleFrequency(Next, maximum);
    const bool differs =
        FStore.FSampleFrequencies.empty() || FStore.FSampleFrequencies.front() != maximum;
    if (differs || Has(FStore.Changed(0, HW, Next), ins::ResolutionMode)) {
        MarkChanged(0, HW, Next, Bits({13, 14}));
        FStore.FSampleFrequencies = {maximum};
        FStore.FSampleFrequenciesValid = false;
        if (Value(0, HW, Next, ins::SampleFrequency) > maximum) {
            Assign(0, HW, Next, ins::SampleFrequency, maximum);
        }
    }
}

void TValidHW::MaximumDataSizeStep()
{
    std::int64_t maximum = FixedMax;
    (void)AdjustDataSizeFor(maximum, GroupMode(FStore, Next), Value(0, HW, Next, ins::Resolution));
    const std::int64_t before = Value(0, HW, Next, ins::DataSizeMax);
    Assign(0, HW, Next, ins::DataSizeMax, maximum);
    if (before != maximum && Value(0, HW, Next, ins::DataSize) > maximum) {
        Assign(0, HW, Next, ins::DataSize, maximum);
    }
}

void TValidHW::HoldOffMaxStep(TSettingsGroupEx g)
{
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

void TValidHW::DelayMaxStep(TSettingsGroupEx g)
{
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

void TValidHW::ApplyFixedBaseFor(TSettingIndex setting)
{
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
    const TMeasuringMode mode = GroupMode(FStore, Next);
    const std::int64_t resolution = Value(0, HW, Next, ins::Resolution);
    for (std::int32_t c = 0; c < FDescription.FNumChannels; ++c) {
        const bool can = CanEnableChannel(c, mode, 1, resolution, FStore.EnabledChannels(Next));
        SetAllowed(c + 1, HW, Next, ch::Enabled, true, can);
        if (!can) {
            Assign(c + 1, HW, Next, ch::Enabled, 0);
        }
    }
}

void TValidHW::CouplingChanged(std::int32_t c, TSettingsGroupEx group)
{
    const std::int32_t position = c + 1;
    const std::int64_t coupling = Value(position, HW, group, ch::Coupling);
    const std::int64_t old = FOldCoupling[static_cast<std::size_t>(group)];
    if (group == Next) {
        RememberTriggerSettings(c, old, Value(position, TR, Next, tr::Kind));
    }
    const TCouplingUnit unit = CouplingToUnit(static_cast<std::uint32_t>(coupling));
    if (old == 0 || unit != CouplingToUnit(static_cast<std::uint32_t>(old))) {
        const auto &all = FDescription.FChannelLimits[static_cast<std::size_t>(c)]
                              .narAllRanges[static_cast<std::size_t>(unit)];
        for (const TSettingsGroupEx g : From(group)) {
            std::vector<std::int64_t> &ranges = Ranges(c, g);
            const bool lengthDiffers = ranges.size() != all.size();
            ranges = all;
            MarkChanged(position, HW, g, Bits({8, 9}));
            FStore.ChangeSet(position, HW, g) |= Bits({8, 9});
            if (lengthDiffers) {
                Assign(position, HW, g, ch::RangeCount, static_cast<std::int64_t>(all.size()));
                MarkChanged(position, HW, g, Bit(ch::RangeCount));
            }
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

void TValidHW::RangeChanged(std::int32_t c, TSettingsGroupEx group)
{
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
        if (!(r0 > 0) || !(r1 > 0)) {
            continue;
        }
        const auto readable = static_cast<std::uint64_t>(Value(position, TR, g, ins::CanRead));
        for (const TSettingIndex index : {tr::Level, tr::Level2}) {
            const double level = FixedToDouble(Value(position, TR, g, index), FixedFineBits);
            const double scaled = ohm ? level * r0 / r1 : (level - 0.5) * r0 / r1 + 0.5;
            std::int64_t stored = FixedFromDouble(scaled, FixedFineBits).value_or(0);
            if (Has(readable, index)) {
                Assign(position, TR, g, index, Clamp01(stored));
            } else {
                FStore.Value(position, TR, g, index) = stored;
            }
        }
    }
}

void TValidHW::RangeCountChanged(std::int32_t c, TSettingsGroupEx group)
{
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

void TValidHW::InitializeRecord(std::int32_t c,
                                TValidSettingsStore::TChannelTriggerSettings &record)
{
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

void TValidHW::RememberTriggerSettings(std::int32_t c, std::int64_t coupling, std::int64_t kind)
{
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

void TValidHW::TakeOverTriggerSettings(std::int32_t c)
{
    const std::int32_t p = c + 1;
    const std::int64_t coupling = Value(p, HW, Next, ch::Coupling);
    TValidSettingsStore::TChannelTriggerSettings *record =
        TriggerRecord(c, coupling, Value(p, TR, Next, tr::Kind));
    if (!record) {
        return;
    }
    const auto readable = static_cast<std::uint64_t>(Value(p, TR, Next, ins::CanRead));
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
    return InputSourceBit(FDescription.FTriggerInputLimits[static_cast<std::size_t>(input)].dwID);
}

void TValidHW::TriggerSources(bool instrumentChange)
{
    const TMeasuringMode mode = GroupMode(FStore, Next);
    const std::int64_t frequency = Value(0, HW, Next, ins::SampleFrequency);
    const std::int64_t resolution = Value(0, HW, Next, ins::Resolution);
    const std::uint64_t enabled = FStore.EnabledChannels(Next);
    const std::int32_t positions = FStore.PositionCount();
    const auto refuse = [&](std::int32_t p, std::uint64_t bit) {
        for (const TSettingsGroupEx g : {Cur, Next}) {
            for (const TSettingIndex index : {tr::SourceOR, tr::SourceAND, tr::Sources}) {
                Assign(0, TR, g, index, Value(0, TR, g, index) & ~static_cast<std::int64_t>(bit));
            }
            SetAllowed(p, TR, g, tr::Used, true, false);
            Assign(p, TR, g, tr::Used, 0);
        }
    };
    if (instrumentChange) {
        for (std::int32_t p = 1; p < positions; ++p) {
            if (!CanUseChannelTrigger(p, mode, frequency, resolution, enabled, 0)) {
                refuse(p, SourceBitOf(p));
            }
        }
    }
    std::uint64_t sources =
        FDescription.FTriggerInputCount == 0
            ? static_cast<std::uint64_t>(FDescription.FLimits.narTriggerSources[ModeIndex(mode)])
                  & 0xFFFFFFFF00000000
            : 0;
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
            for (const TSettingsGroupEx g : {Cur, Next}) {
                SetAllowed(p, TR, g, tr::Used, true, false);
                Assign(p, TR, g, tr::Used, 0);
            }
        }
    }
    for (const TSettingsGroupEx g : {Cur, Next}) {
        Assign(0, TR, g, tr::Sources, static_cast<std::int64_t>(sources));
    }
}

void TValidHW::TriggerGroupStep(TSettingsGroupEx g,
                                TSettingsGroupEx written,
                                THWTR kind,
                                TSettingIndex setting,
                                std::int32_t position)
{
    const std::int32_t channels = FDescription.FNumChannels;
    const std::int32_t positions = FStore.PositionCount();
    const TMeasuringMode mode = GroupMode(FStore, g);
    const std::size_t m = ModeIndex(mode);
    const bool modeToBlock = kind == HW && position == 0 && setting == ins::Mode
                             && Has(FStore.Changed(0, HW, g), ins::Mode)
                             && mode == TMeasuringMode::mmBlock;
    const auto value = [&](std::int32_t p, TSettingIndex index) { return Value(p, TR, g, index); };
    const auto changed = [&](std::int32_t p) { return FStore.Changed(p, TR, g); };
    for (std::int32_t p = 0; p < positions; ++p) {
        const bool isChannel = p >= 1 && p <= channels;
        if (Has(changed(p), tr::Kinds)) {
            const std::int64_t kinds = value(p, tr::Kinds);
            SetAllowed(p, TR, g, tr::Kind, true, HasTwoBits(kinds));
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
                    mask = (mask & ~LevelSettings) | (LevelSettings & uses & native);
                    Assign(p,
                           TR,
                           g,
                           write ? ins::CanWrite : ins::CanRead,
                           static_cast<std::int64_t>(mask));
                }
                if (written == Next && g == Next) {
                    TakeOverTriggerSettings(c);
                }
                Assign(p, TR, g, tr::Hysteresis, std::abs(value(p, tr::Hysteresis)));
                if ((kindValue & BothHysteresesAbsolute) != 0) {
                    Assign(p, TR, g, tr::Hysteresis2, std::abs(value(p, tr::Hysteresis2)));
                }
                if ((kindValue & TwoLevelKinds) != 0
                    && value(p, tr::Level) < value(p, tr::Level2)) {
                    Assign(p, TR, g, tr::Level2, value(p, tr::Level));
                }
                const auto writable = static_cast<std::uint64_t>(value(p, ins::CanWrite));
                for (const TSettingIndex index :
                     {tr::Level, tr::Hysteresis, tr::Level2, tr::Hysteresis2}) {
                    if (Has(writable, index)) {
                        Assign(p, TR, g, index, Clamp01(value(p, index)));
                    }
                }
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
        if ((kindValue & TwoLevelKinds) != 0) {
            if (Has(changed(p), tr::Level) && value(p, tr::Level) < value(p, tr::Level2)) {
                Assign(p, TR, g, tr::Level2, value(p, tr::Level));
            } else if (Has(changed(p), tr::Level2) && value(p, tr::Level) < value(p, tr::Level2)) {
                Assign(p, TR, g, tr::Level, value(p, tr::Level2));
            }
        }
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
            SetAllowed(p, TR, g, tr::Condition, true, HasTwoBits(conditions));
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
        if ((changed(p) & (Bit(tr::Condition) | Bit(tr::ConditionTime))) != 0
            && (condition & RangeConditions) != 0
            && value(p, tr::ConditionTime2) < value(p, tr::ConditionTime)) {
            Assign(p, TR, g, tr::ConditionTime2, value(p, tr::ConditionTime));
        } else if (Has(changed(p), tr::ConditionTime2)
                   && value(p, tr::ConditionTime2) < value(p, tr::ConditionTime)) {
            Assign(p, TR, g, tr::ConditionTime, value(p, tr::ConditionTime2));
        }
        if (kind == TR && setting == tr::LevelMode && p == position) {
            MarkChanged(p, TR, g, Bits({11, 19}));
        }
    }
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
        Assign(0, TR, g, tr::SourceOR, value(0, tr::SourceOR) & sources);
        Assign(0, TR, g, tr::SourceAND, value(0, tr::SourceAND) & sources);
        if (sources != 0) {
            const bool block = mode == TMeasuringMode::mmBlock;
            std::uint64_t add = Bits({5, 6, 13});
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
                mask = (mask & ~LevelSettings) | (LevelSettings & KindUses(value(p, tr::Kind)));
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
            for (std::int32_t p = 0; p < positions; ++p) {
                Assign(p, TR, g, ins::CanWrite, 0);
            }
        }
    }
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
        const auto bit = static_cast<std::int64_t>(SourceBitOf(position));
        if (value(position, tr::Used) != 0) {
            Assign(0, TR, g, tr::SourceOR, value(0, tr::SourceOR) | bit);
        } else {
            Assign(0, TR, g, tr::SourceOR, value(0, tr::SourceOR) & ~bit);
            Assign(0, TR, g, tr::SourceAND, value(0, tr::SourceAND) & ~bit);
        }
    }
}

void TValidHW::Mirror(THWTR kind, TSettingsGroupEx group)
{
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

void TValidHW::ValidateChange(THWTR kind,
                              TSettingsGroupEx group,
                              TSettingIndex setting,
                              std::int32_t channel,
                              std::int64_t /*value*/)
{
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
        if (instrument && setting == ins::Mode && nextChanged(0, ins::Mode)) {
            SwitchMode(GroupMode(FStore, Next));
        }
        if (isChannel && setting == ch::Enabled && nextChanged(position, ch::Enabled)) {
            enabledStep = true;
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
            if (instrument && setting == ins::Resolution) {
                Assign(0, HW, Next, ins::ResolutionMode, EnumBit(TResolutionMode::rmFixed));
            }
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
            if (dataSize > 0 && hz / dataSize > 40) {
                Assign(0, HW, Next, ins::DataSize, FixedFromDouble(hz / 40, 0).value_or(FixedMax));
            }
        }
        const bool frequencyChanged = nextChanged(0, ins::SampleFrequency);
        const bool dataSizeChanged = nextChanged(0, ins::DataSize);
        if (frequencyChanged || dataSizeChanged) {
            if (instrument
                && (setting == ins::SampleFrequency || setting == ins::DataSize
                    || setting == ins::FixedBaseSettings)) {
                UpdateMeasurementTime(FStore, Next);
            } else if (!(instrument && setting == ins::MeasurementTime)) {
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
        if (isChannel && setting == ch::Coupling
            && Has(FStore.Changed(position, HW, group), ch::Coupling)) {
            CouplingChanged(channel, group);
        }
        if (isChannel && setting == ch::Range
            && Has(FStore.Changed(position, HW, group), ch::Range)) {
            RangeChanged(channel, group);
        }
        if (isChannel && Has(FStore.Changed(position, HW, group), ch::RangeCount)) {
            RangeCountChanged(channel, group);
        }
        if ((FStore.Changed(0, HW, Next) & Bits({5, 12, 17})) != 0 || enabledStep) {
            EnabledWritability();
            enabledStep = true;
        }
    }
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
    for (const TSettingsGroupEx g : {Cur, Next}) {
        TriggerGroupStep(g, group, kind, setting, position);
    }
    Mirror(kind, group);
}

} // namespace kelvara
