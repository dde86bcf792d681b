#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {

class IInstrument;
class IInterface;
class TObject;
class TSourceEventsMultiSink;

// Writes the "measure" log: the blocks of data that reach the measuring setup from each
// instrument's channels, the first block at once and then at most one line per instrument
// and interval, so a fast instrument does not flood the log. Listens only while the
// category is on. Owned by the main window. Main thread.
class TMeasureLog
{
public:
    // `clock` answers milliseconds on the program clock.
    TMeasureLog(std::function<std::int64_t()> clock, std::int64_t intervalMs = 1000);
    ~TMeasureLog();
    TMeasureLog(const TMeasureLog &) = delete;
    TMeasureLog &operator=(const TMeasureLog &) = delete;

    // Listens to the instrument's channels; nothing when the category is off.
    void Add(IInstrument *instrument);
    // The blocks counted for the instrument; 0 for one not added.
    std::int64_t BlockCount(IInstrument *instrument) const;

private:
    struct TEntry
    {
        IInterface *Instrument;
        std::string Name;
        std::int64_t Blocks = 0;
        std::int64_t LoggedBlocks = 0;
        std::int64_t LastLine = 0;
    };
    void SourceChanged(TObject *sender, IInterface *source, std::uint32_t changes);
    TEntry *EntryOf(IInterface *instrument);

    std::function<std::int64_t()> FClock;
    std::int64_t FInterval;
    std::unique_ptr<TSourceEventsMultiSink> FSink;
    std::vector<TEntry> FEntries;
};

} // namespace kelvara
