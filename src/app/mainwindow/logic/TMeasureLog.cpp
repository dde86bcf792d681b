/*
 * Counts the data blocks that instrument channels announce and logs them at a limited rate. Add
 * makes an entry and connects the instrument's channels to one shared sink; their events return
 * through SourceChanged, which finds the entry by the channel's instrument.
 */
#include "app/mainwindow/logic/TMeasureLog.h"

#include "foundation/TSourceEventsMultiSink.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/CategoryLog.h"
#include "signals/SignalFlags.h"

#include <string>

namespace kelvara {

TMeasureLog::TMeasureLog(std::function<std::int64_t()> clock, std::int64_t intervalMs)
    : FClock(std::move(clock))
    , FInterval(intervalMs)
    , FSink(std::make_unique<TSourceEventsMultiSink>())
{
    FSink->OnSourceChanged = TChangedEvent(this, &TMeasureLog::SourceChanged);
}

TMeasureLog::~TMeasureLog()
{
    // Cleared first, so that no change raised while disconnecting reaches a log that is going.
    FSink->OnSourceChanged = {};
    try {
        FSink->DisconnectAll();
    } catch (...) {
        // The sink goes all the same; its sources drop it when they end.
    }
}

void TMeasureLog::Add(IInstrument *instrument)
{
    if (instrument == nullptr || !LogEnabled("measure") || EntryOf(instrument) != nullptr) {
        return;
    }
    TEntry entry;
    // A plain pointer that holds no reference; it is only compared, never called through.
    entry.Instrument = instrument;
    entry.Name = WideToUtf8(instrument->GetName(0, {}));
    FEntries.push_back(std::move(entry));
    for (std::int32_t i = 0; i < instrument->GetChannelCount(); ++i) {
        if (TComPtr<IChannel> channel = instrument->GetChannel(i)) {
            FSink->TryConnect(channel.Get());
        }
    }
}

std::int64_t TMeasureLog::BlockCount(IInstrument *instrument) const
{
    for (const TEntry &entry : FEntries) {
        if (entry.Instrument == instrument) {
            return entry.Blocks;
        }
    }
    return 0;
}

TMeasureLog::TEntry *TMeasureLog::EntryOf(IInterface *instrument)
{
    for (TEntry &entry : FEntries) {
        if (entry.Instrument == instrument) {
            return &entry;
        }
    }
    return nullptr;
}

void TMeasureLog::SourceChanged(TObject *, IInterface *source, std::uint32_t changes)
{
    if ((changes & ChangeNewData) == 0) {
        return;
    }
    TComPtr<IChannel> channel;
    if (!Supports(source, channel)) {
        return;
    }
    const TComPtr<IInstrument> instrument = channel->GetInstrument();
    TEntry *entry = EntryOf(instrument.Get());
    if (entry == nullptr) {
        return;
    }
    ++entry->Blocks;
    const std::int64_t now = FClock();
    // LoggedBlocks is 0 only before the first line. With an interval of 1000, a line at 5000 for
    // block 1 and 40 more blocks up to 6000 give "40 new blocks, 41 in all". No timer runs, so
    // later blocks wait for the next event.
    if (entry->LoggedBlocks != 0 && now - entry->LastLine < FInterval) {
        return;
    }
    LogLine("measure",
            entry->Name + ": " + std::to_string(entry->Blocks - entry->LoggedBlocks)
                + " new blocks, " + std::to_string(entry->Blocks) + " in all");
    entry->LoggedBlocks = entry->Blocks;
    entry->LastLine = now;
}

} // namespace kelvara
