#pragma once

#include "platform/rtl/WideString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <deque>

namespace kelvara {

// Told of the log's changes; all calls on the main thread.
class ISerialAnalyzerLogObserver
{
public:
    // Lines first .. end are new or were changed during the update that just ended: what
    // is shown from line `first` on is replaced by them.
    virtual void LinesAppended(std::size_t first) = 0;
    // The `count` oldest lines went (before the lines that follow are reported).
    virtual void LinesRemoved(std::size_t count) = 0;
    // All lines went.
    virtual void LinesCleared() = 0;

protected:
    ~ISerialAnalyzerLogObserver() = default;
};

// The text log of the bus analysers: one line per status message, received character or
// bus event, appended (and, for the I2C analyser, extended) during a decoding pass and
// reported to the observer once the pass ends. The log keeps at most MaxLines lines: each
// line appended beyond them drops the oldest. Owned by the analyser; main thread only.
class TSerialAnalyzerLog
{
public:
    static constexpr std::size_t MaxLines = 32768;

    // Appends report at the end of the outermost update.
    void BeginUpdate() noexcept { ++FUpdateCount; }
    void EndUpdate();
    // Appends the line; at MaxLines lines the oldest goes first, so the indices of the lines
    // kept go down by one.
    void Add(WideString line);
    // Appends `text` to line `index`; a line that does not exist (the log was cleared) is
    // started instead at the end. Answers the index of the line extended or started.
    std::size_t Extend(std::size_t index, std::u16string_view text);
    void Clear();

    const std::deque<WideString> &Lines() const noexcept { return FLines; }
    std::size_t Count() const noexcept { return FLines.size(); }

    // Writes every line as UTF-8, each ended by CR LF, through a new file renamed over the
    // old one. Raises EFCreateError or EWriteError when the file cannot be written; a file
    // of that name then stays as it was, and no new file is left.
    void SaveToFile(const WideString &fileName) const;

    // At most one observer; nil to stop.
    void SetObserver(ISerialAnalyzerLogObserver *observer) noexcept { FObserver = observer; }

private:
    void DropFirst();
    void Flush();

    std::deque<WideString> FLines;
    std::size_t FReported = 0;
    // The first reported line changed since, and the reported lines dropped from the front.
    std::size_t FChangedFrom = SIZE_MAX;
    std::size_t FRemoved = 0;
    std::int32_t FUpdateCount = 0;
    ISerialAnalyzerLogObserver *FObserver = nullptr;
};

} // namespace kelvara
