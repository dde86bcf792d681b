// The driver side of the validated instrument: writing changed settings, starting and
// ending measurements, what the channels receive, device errors and the change
// notifications.
#include "common/FieldReplace.h"
#include "instruments/valid/ChangeHolds_p.h"
#include "instruments/valid/SampleClock.h"
#include "instruments/valid/TValidHW.h"
#include "instruments/valid/ValidIndices_p.h"
#include "platform/rtl/NumberFormat.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelvara {

namespace {

// Shares one mask word with the setting indices, so bit 63 has to stay free of a real setting
// index. It marks that a channel has a new block waiting.
constexpr std::uint64_t NewDataFlag = std::uint64_t{1} << 63;
// The count and mask indices are the group's own, not the device's.
constexpr std::uint64_t NotCopiedHW = valid_detail::Bits({0, 1, 3, 4});
// Triggers hold back just the two masks at indices 0 and 1; their indices 3 and 4 are ordinary
// settings and are copied.
constexpr std::uint64_t NotCopiedTR = valid_detail::Bits({0, 1});
// Settings that still reach the device while a channel stays disabled. Whatever else was collected
// waits in the Next group until the channel is enabled.
constexpr std::uint64_t DisabledChannelHandOver = valid_detail::Bits({12, 15, 17, 29, 30});
constexpr std::uint64_t UnusedTriggerHandOver = valid_detail::Bits({3, 4, 10, 14});

// One function serves the whole process. The local static is built on first use, so a handler can
// be installed during static initialisation.
TInstrumentMessageFunction &MessageFunction()
{
    static TInstrumentMessageFunction function;
    return function;
}

void ShowMessage(TInstrumentMessage message)
{
    // With no handler installed the message is dropped silently.
    if (const TInstrumentMessageFunction &show = MessageFunction()) {
        show(message);
    }
}

} // namespace

// Replaces the handler for every instrument at once; an empty function turns messages off.
void SetInstrumentMessageFunction(TInstrumentMessageFunction function)
{
    MessageFunction() = std::move(function);
}

// Works off the Device group's changed masks in two passes. A bit is cleared before its
// WriteSettings call, so a change marked during that call survives for a later pass.
void TValidHW::WriteChangedSettings()
{
    using namespace valid_detail;
    const std::int32_t channels = FDescription.FNumChannels;
    // These three go out for all channels before anything else is written, and without looking at
    // the can-write mask.
    constexpr std::uint64_t First = Bits({6, 29, 30});
    for (std::int32_t position = 1; position <= channels; ++position) {
        std::uint64_t &changed = FStore.Changed(position, HW, Device);
        const std::uint64_t first = changed & First;
        if (first != 0) {
            changed &= ~first;
            WriteSettings(HW, TSettingMask::FromBits(first), position);
        }
    }
    for (std::int32_t position = 0; position < FStore.PositionCount(); ++position) {
        for (const THWTR kind : {HW, TR}) {
            std::uint64_t &changed = FStore.Changed(position, kind, Device);
            // Bits the device cannot accept at present stay in the changed mask and are tried
            // again on the next call. For example, changed 0b1100 with can-write 0b0100 writes
            // index 2 and keeps index 3.
            const std::uint64_t bits =
                changed & static_cast<std::uint64_t>(Value(position, kind, Device, ins::CanWrite));
            changed &= ~bits;
            if (bits != 0) {
                WriteSettings(kind, TSettingMask::FromBits(bits), position);
            }
        }
    }
}

void TValidHW::WriteSettings(THWTR /*kind*/, TSettingMask /*mask*/, std::int32_t /*position*/) {}

// Disabling the timer first keeps an armed start or connection test from firing after the device
// has stopped. The result is true in every case.
bool TValidHW::Stop()
{
    FStartTimer.SetEnabled(false);
    FIsStartTimerUsedForConnectionTest = false;
    StopDevice();
    return true;
}

void TValidHW::GetConnectionTestResults(std::vector<std::int32_t> & /*results*/,
                                        std::int32_t /*last*/)
{}

void TValidHW::TriggerStateChanged()
{
    using namespace valid_detail;
    Trigger()->Changed(TSettingsGroup::sgCur, TSettingMask::FromBits(Bit(tr::ForceTrigger)));
}

std::int64_t TValidHW::PostTriggerMilliseconds()
{
    // The namespace is needed: the unqualified name would find this member instead of the free
    // function.
    return kelvara::PostTriggerMilliseconds(FStore);
}

// Hands the settings collected in the Next group over to the Device group, then starts. What may
// not be handed over now stays collected for a later start, and MeasurementReady makes the handed
// values current once the block is there.
void TValidHW::StartMeasurement()
{
    using namespace valid_detail;
    for (std::int32_t position = 0; position < FStore.PositionCount(); ++position) {
        const bool part = position > 0;
        for (const THWTR kind : {HW, TR}) {
            // A reference into the store: clearing bits at the end of the loop body is what
            // removes them from the collection.
            std::uint64_t &collected = FStore.ChangeSet(position, kind, Next);
            // Nothing collected hands nothing over: most parts between two blocks of a run.
            if (collected == 0) {
                continue;
            }
            std::uint64_t mask = ~std::uint64_t{0};
            // A channel that was disabled just now still has Enabled in its collection, so it
            // escapes this limit and hands over everything one last time. Only a channel that was
            // already off is restricted.
            if (part && kind == HW && Value(position, HW, Next, ch::Enabled) == 0
                && !Has(collected, ch::Enabled)) {
                mask = DisabledChannelHandOver;
            } else if (part && kind == TR && Value(position, TR, Next, tr::Used) == 0
                       && !Has(collected, tr::Used)) {
                mask = UnusedTriggerHandOver;
            }
            const auto writable =
                static_cast<std::uint64_t>(Value(position, kind, Next, ins::CanWrite));
            const std::uint64_t native = FStore.NativeSupports(position, kind, Next, true);
            // Holds back a setting that is writable by nature but not at this moment. With native
            // 0b110 and writable 0b010, index 2 waits, while index 0, which is never natively
            // writable, passes. Enabled always passes for the HW kind.
            mask &= writable | ~native | (kind == HW ? Bit(ch::Enabled) : 0);
            const std::uint64_t handed = collected & mask;
            // Only settings that cannot be handed over now: they stay collected.
            if (handed == 0) {
                continue;
            }
            const std::uint64_t notCollected = kind == HW ? NotCopiedHW : NotCopiedTR;
            std::uint64_t &deviceCollected = FStore.ChangeSet(position, kind, Device);
            // The masks and counts are left out of the collected changes, but the changed mask on
            // the next line takes every handed bit.
            deviceCollected |= handed & ~notCollected;
            FStore.Changed(position, kind, Device) |= handed;
            auto &next = FStore.Values(position, kind, Next);
            auto &device = FStore.Values(position, kind, Device);
            // Visits the set bits from low to high; each bits & (bits - 1) drops the lowest.
            // 0b1010 gives index 1, then index 3.
            for (std::uint64_t bits = handed; bits != 0; bits &= bits - 1) {
                const auto i = static_cast<std::size_t>(std::countr_zero(bits));
                if (!Replace(device[i], next[i])) {
                    // The device already had this value, so the handover adds no change to report.
                    // Nothing is lost if an earlier handover is still unreported, because takeOver
                    // compares Device with Cur itself.
                    deviceCollected &= ~(std::uint64_t{1} << i);
                }
            }
            // Remembers which indices the Device group has really received. MeasurementReady
            // copies just these, so a value that was never handed over cannot overwrite the
            // current one.
            FDeviceValid[static_cast<std::size_t>(position)][static_cast<std::size_t>(kind)] |=
                handed;
            // The range list lives outside the 64 values and has to follow by hand when index 9 or
            // 10 goes over. The bounds leave out the instrument and the trigger inputs, which have
            // no channel number.
            if (kind == HW && position >= 1 && position <= FDescription.FNumChannels
                && (handed & Bits({9, 10})) != 0) {
                Ranges(position - 1, Device) = Ranges(position - 1, Next);
            }
            // The resolution list is likewise kept apart and belongs to the instrument position
            // alone.
            if (kind == HW && position == 0 && (handed & Bits({18, 19})) != 0) {
                FStore.Resolutions(Device) = FStore.Resolutions(Next);
            }
            // Clears what the mask let through; the withheld bits remain for the next start.
            collected &= ~mask;
        }
    }
    // A requested restart loads the new count once. MeasurementReady does the same if the running
    // count reaches 0 first, and whichever comes first clears the request.
    if (FStartNext) {
        FStartNext = false;
        FStore.Value(0, HW, Cur, ins::MeasureCount) = Value(0, HW, Next, ins::MeasureCount);
    }
    Start();
}

// Either starts at once or arms the one timer that measurements and connection tests share; the
// flag tells StartTimerFired which of the two is due.
void TValidHW::ScheduleNextStart()
{
    const TNextStart next =
        DecideNextStart(FStore, FConnectionTestCountdown, FInterval, FCanHandleInterval);
    const auto arm = [&](bool connectionTest) {
        // Switching the timer off before changing flag and interval makes the new delay run from
        // now and keeps an old expiry from being taken for the new purpose.
        FStartTimer.SetEnabled(false);
        FIsStartTimerUsedForConnectionTest = connectionTest;
        FStartTimer.SetInterval(next.DelayMilliseconds);
        FStartTimer.SetEnabled(true);
    };
    switch (next.Action) {
    case TNextStartAction::StartMeasurement:
        StartMeasurement();
        break;
    case TNextStartAction::ArmStartTimer:
        arm(false);
        break;
    case TNextStartAction::StartConnectionTest:
        StartConnectionTest();
        break;
    case TNextStartAction::ArmConnectionTestTimer:
        arm(true);
        break;
    }
}

void TValidHW::StartTimerFired()
{
    // The flag is cleared before the test starts, so that a timer armed from within the start
    // keeps its own flag.
    if (FIsStartTimerUsedForConnectionTest) {
        FIsStartTimerUsedForConnectionTest = false;
        StartConnectionTest();
    } else if (Measuring()) {
        // Measuring may have ended while the timer ran, in which case the expiry is ignored.
        StartMeasurement();
    }
}

// Runs once per finished block: counts it off, makes the Device settings current, passes the block
// to the channels and arranges the next start. Settings are taken over before the data is
// received, so a channel sees its samples together with the settings they were measured with.
void TValidHW::MeasurementReady()
{
    using namespace valid_detail;
    // Notifications run listeners that may drop their last reference to the instrument; this one
    // keeps it alive until the method returns.
    const TComPtr<IInterface> keepAlive(Self());
    if (!(FAsynchronousDataDownload && GroupMode(FStore, Device) == TMeasuringMode::mmBlock)) {
        MarkNewMeasurement();
    }
    std::uint64_t flags = NewDataFlag;
    if (FNewStart) {
        flags |= Bit(ins::MeasureCount);
        FNewStart = false;
    }
    std::uint64_t instrumentFlags = 0;
    bool finished = false;
    std::int64_t &count = FStore.Value(0, HW, Cur, ins::MeasureCount);
    // A negative count is never decremented and so keeps the run going. A count of 3 becomes 2
    // without a flag, then 1 with a flag for the instrument only, then 0, which ends the run or
    // reloads the count.
    if (count > 0) {
        --count;
        if (count == 1) {
            // Kept apart from flags because enabled channels would read this bit as the end of the
            // stream.
            instrumentFlags |= Bit(ins::RemainingMeasureCount);
        } else if (count == 0) {
            if (FStartNext) {
                FStartNext = false;
                count = Value(0, HW, Next, ins::MeasureCount);
            } else {
                finished = true;
                flags |= Bit(ins::RemainingMeasureCount);
            }
        }
    }
    // Kept in a member and read back after the notifications, so a change made by a listener in
    // between counts.
    FStartPending = count != 0 || FConnectionTestCountdown.Interval > 0;
    const bool stream = FMode == TMeasuringMode::mmStream;

    // Makes the device group current; answers the changes to report.
    const auto takeOver = [&](std::int32_t position, THWTR kind) {
        const std::uint64_t notCopied = kind == HW ? NotCopiedHW : NotCopiedTR;
        const std::uint64_t copied =
            FDeviceValid[static_cast<std::size_t>(position)][static_cast<std::size_t>(kind)]
            & ~notCopied;
        auto &device = FStore.Values(position, kind, Device);
        auto &current = FStore.Values(position, kind, Cur);
        // Starts from the changes collected in both groups; the loop adds those found by comparing
        // values.
        std::uint64_t changes =
            FStore.ChangeSet(position, kind, Cur) | FStore.ChangeSet(position, kind, Device);
        for (std::uint64_t bits = copied; bits != 0; bits &= bits - 1) {
            const auto i = static_cast<std::size_t>(std::countr_zero(bits));
            if (Replace(current[i], device[i])) {
                changes |= std::uint64_t{1} << i;
            }
        }
        // The caller reports these changes itself. Leaving the masks set would make NotifyChanges
        // report them a second time. The Device group's changed mask is not touched, as it still
        // drives the writing.
        FStore.ChangeSet(position, kind, Cur) = 0;
        FStore.ChangeSet(position, kind, Device) = 0;
        FStore.Changed(position, kind, Cur) = 0;
        return changes & ~notCopied;
    };

    // Instrument and trigger are held until the channels and trigger inputs have taken over and
    // MeasurementDone has run, so their listeners do not act on a half-updated instrument.
    TChangeHolds holds;
    holds.Hold(*InstrumentSettingsObject(TSettingsGroup::sgCur));
    holds.Hold(*Trigger()->SettingsObject(TSettingsGroup::sgCur));
    {
        const std::uint64_t hw = takeOver(0, HW) | flags | instrumentFlags;
        const std::uint64_t trigger = takeOver(0, TR);
        if (finished) {
            // Both groups: the can-write masks depend on whether a measurement runs.
            const TSettingMask canWrite = TSettingMask::FromBits(Bit(ins::CanWrite));
            InstrumentSettingsObject(TSettingsGroup::sgCur)->Changed(canWrite);
            InstrumentSettingsObject(TSettingsGroup::sgNext)->Changed(canWrite);
            if (stream) {
                for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
                    ValidChannel(c)
                        ->ChannelSettingsObject(TSettingsGroup::sgCur)
                        ->Changed(canWrite);
                    ValidChannel(c)
                        ->ChannelSettingsObject(TSettingsGroup::sgNext)
                        ->Changed(canWrite);
                }
                if (FConnectionTest) {
                    // 6 is bits 1 and 2, 2 is bit 1 alone: bit 2 is added only while a test
                    // interval is set.
                    FConnectionTest->Changed(
                        TSettingMask::FromBits(FConnectionTestCountdown.Interval > 0 ? 6 : 2));
                }
            }
        }
        InstrumentSettingsObject(TSettingsGroup::sgCur)->Changed(TSettingMask::FromBits(hw));
        Trigger()->Changed(TSettingsGroup::sgCur, TSettingMask::FromBits(trigger));
    }
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
        const std::int32_t position = c + 1;
        // Read from the Device group, since that is the state the block was measured with; Next
        // may have changed since.
        const bool enabled = Value(position, HW, Device, ch::Enabled) != 0;
        const std::uint64_t hw = takeOver(position, HW) | (enabled ? flags : 0);
        const std::uint64_t trigger = takeOver(position, TR);
        TValidChannel *channel = ValidChannel(c);
        TChangeHolds signal;
        signal.HoldSignal(*channel);
        if (enabled) {
            ChannelReceives(c, hw, trigger);
        } else {
            channel->ChannelSettingsObject(TSettingsGroup::sgCur)
                ->Changed(TSettingMask::FromBits(hw));
            channel->Trigger()->Changed(TSettingsGroup::sgCur, TSettingMask::FromBits(trigger));
            // The empty block's start is read from the pre-samples, which follow the size.
            if (Has(hw, ch::DataSize)) {
                channel->TakeDataSize(Value(position, HW, Cur, ch::DataSize));
            }
            channel->ClearDataSwitchedOff();
        }
        signal.Release();
    }
    for (std::int32_t i = 0; i < TriggerInputCount(); ++i) {
        // Trigger inputs follow the channels: with 4 channels, input 0 is at position 5.
        const std::int32_t position = FDescription.FNumChannels + 1 + i;
        TriggerInputs()->GetInputObject(i)->Changed(TSettingsGroup::sgCur,
                                                    TSettingMask::FromBits(takeOver(position, TR)));
    }
    MeasurementDone();
    holds.Release();
    // Has to come before the scheduling below, because Stop disables the timer that
    // ScheduleNextStart may arm for a connection test.
    if (finished) {
        Stop();
    }
    if (FStartPending) {
        // Cleared first, as the scheduling can start a measurement at once.
        FStartPending = false;
        ScheduleNextStart();
    }
}

// Reports the changed settings first, then translates them into one signal mask, and finally
// delivers or clears the samples. The flags combine changed setting indices with NewDataFlag.
void TValidHW::ChannelReceives(std::int32_t c, std::uint64_t flags, std::uint64_t triggerChanges)
{
    using namespace valid_detail;
    TValidChannel *channel = ValidChannel(c);
    channel->ChannelSettingsObject(TSettingsGroup::sgCur)->Changed(TSettingMask::FromBits(flags));
    channel->Trigger()->Changed(TSettingsGroup::sgCur, TSettingMask::FromBits(triggerChanges));
    const bool newData = (flags & NewDataFlag) != 0;
    // Without a new block, only these settings affect the signal; other changes end here.
    if (!newData && (flags & Bits({3, 4, 12, 15, 17})) == 0
        && !Has(triggerChanges, tr::PreSamples)) {
        return;
    }
    const bool stream = FMode == TMeasuringMode::mmStream;
    std::uint32_t signal = 0;
    // MeasureCount is flagged on the first block after a start, so its absence means a follow-up
    // block. In a stream of three blocks the second continues, and the third both continues and
    // ends. Outside stream mode each block ends by itself.
    if (newData && !Has(flags, ins::MeasureCount) && stream) {
        signal |= ChangeStreamContinues;
    }
    if (Has(flags, ins::RemainingMeasureCount) || (newData && !stream)) {
        signal |= ChangeStreamEnds;
    }
    if (Has(flags, ins::SampleFrequency)) {
        signal |= 2;
    }
    if (Has(flags, ins::DataSize)) {
        channel->TakeDataSize(Value(c + 1, HW, Cur, ch::DataSize));
        // 12 is 4 plus 8: when pre-samples are in use, a new size also moves the start of the
        // data, so the bit for changed pre-samples goes along.
        signal |= Value(0, TR, Cur, tr::PreSamples) != 0 ? 12 : 4;
    }
    if (Has(flags, ins::Resolution)) {
        signal |= 0x80;
    }
    if (Has(triggerChanges, tr::PreSamples)) {
        signal |= 8;
    }
    if (newData) {
        signal |= ChangeNewData;
    }
    channel->Changed(signal);
    if (newData) {
        channel->ReceiveMeasurement();
    } else {
        channel->ClearData();
    }
}

// Sets the remaining count to 0 before showing the message, so the run is already told to end when
// the handler is called.
void TValidHW::DeviceError()
{
    if (Measuring()) {
        SetRemainingMeasureCount(0);
    }
    TInstrumentMessage message;
    message.TextIDs.assign(std::begin(InstrumentErrorTextIDs), std::end(InstrumentErrorTextIDs));
    message.Args.push_back(GetName(0, {}));
    ShowMessage(std::move(message));
}

void TValidHW::ConnectionTestDone()
{
    using namespace valid_detail;
    const std::int32_t interval = FConnectionTestCountdown.Interval;
    // Results are fetched only with an interval set, and not while a stream is running.
    if (interval > 0 && (GroupMode(FStore, Device) == TMeasuringMode::mmBlock || !Measuring())) {
        const std::int32_t count = GetChannelCount();
        std::vector<std::int32_t> results(static_cast<std::size_t>(count), 0);
        GetConnectionTestResults(results, count - 1);
        // The size is checked again because the results vector is passed by reference and may come
        // back with another length.
        for (std::int32_t c = 0; c < count && c < static_cast<std::int32_t>(results.size()); ++c) {
            if (TConTestChanIndependent *test = ValidChannel(c)->ConnectionTest()) {
                const std::int32_t r = results[static_cast<std::size_t>(c)];
                // 0 to 2 map directly to TTriState; a result such as -1 or 3 becomes undefined.
                test->SetConnectionState(r >= 0 && r <= 2 ? static_cast<TTriState>(r)
                                                          : TTriState::tsUndefined);
            }
        }
    }
    if (Measuring() || interval > 0) {
        ScheduleNextStart();
    }
}

// Channel numbers count from 0, while positions and the number shown to the user count from 1:
// channel 0 is position 1 and is shown as "1". Numbers out of range are ignored.
void TValidHW::SafeGroundTripped(std::int32_t channel)
{
    using namespace valid_detail;
    if (channel < 0 || channel >= FDescription.FNumChannels) {
        return;
    }
    Assign(channel + 1, HW, Next, ch::SafeGroundEnabled, 0);
    NotifyChanges();
    TInstrumentMessage message;
    message.TextIDs.push_back(SafeGroundTrippedTextID);
    message.Args.push_back(GetName(0, {}));
    message.Args.push_back(IntToStr(channel + 1));
    ShowMessage(std::move(message));
}

// Gathers all pending changes and clears their masks before the first listener is called. A change
// made by a listener is thus marked afresh and kept for the next call. The Device group is
// skipped, as its mask belongs to WriteChangedSettings.
void TValidHW::NotifyChanges()
{
    using namespace valid_detail;
    struct TPending
    {
        TCachedSettings *Settings;
        std::uint64_t Bits;
    };
    std::vector<TPending> pending;
    const std::int32_t channels = FDescription.FNumChannels;
    for (std::int32_t position = 0; position < FStore.PositionCount(); ++position) {
        for (const THWTR kind : {HW, TR}) {
            for (const TSettingsGroupEx group : {Cur, Next}) {
                std::uint64_t &changed = FStore.Changed(position, kind, group);
                if (changed == 0) {
                    continue;
                }
                const auto g = static_cast<TSettingsGroup>(group);
                TCachedSettings *settings = nullptr;
                if (kind == HW) {
                    if (position == 0) {
                        settings = InstrumentSettingsObject(g);
                    } else if (position <= channels) {
                        settings = ValidChannel(position - 1)->ChannelSettingsObject(g);
                    }
                } else if (position == 0) {
                    settings = Trigger()->SettingsObject(g);
                } else if (position <= channels) {
                    settings = ValidChannel(position - 1)->Trigger()->SettingsObject(g);
                } else {
                    settings =
                        TriggerInputs()->GetInputObject(position - 1 - channels)->SettingsObject(g);
                }
                // Trigger inputs have no object for the HW kind; their mask is cleared all the
                // same.
                if (settings) {
                    pending.push_back({settings, changed});
                }
                changed = 0;
            }
        }
    }
    // Everything is held before the first change is reported, so no listener reacts while other
    // objects still wait for their report.
    TChangeHolds holds;
    for (const TPending &p : pending) {
        holds.Hold(*p.Settings);
    }
    for (const TPending &p : pending) {
        p.Settings->Changed(TSettingMask::FromBits(p.Bits));
    }
    holds.Release();
}

} // namespace kelvara
