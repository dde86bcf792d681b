#pragma once

#include "platform/rtl/WideString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvara {

// Told of the log's changes; all calls on the main thread.
class ISerialAnalyzerLogObserver
{
public:
    // Lines first .. end were appended during the update that just ended.
    virtual void LinesAppended(std::size_t first) = 0;
    // All lines went.
    virtual void LinesCleared() = 0;

protected:
    ~ISerialAnalyzerLogObserver() = default;
};

// The text log of the serial analyser: one line per status message and received
// character, appended during a decoding pass and reported to the observer once the pass
// ends. The log has no line limit. Owned by the analyser; main thread only.
class TSerialAnalyzerLog
{
public:
    // Appends report at the end of the outermost update.
    void BeginUpdate() noexcept { ++FUpdateCount; }
    void EndUpdate();
    void Add(WideString line);
    void Clear();

    const std::vector<WideString> &Lines() const noexcept { return FLines; }
    std::size_t Count() const noexcept { return FLines.size(); }

    // Writes every line as UTF-8, each ended by CR LF. Raises EFCreateError or EWriteError
    // when the file cannot be written.
    void SaveToFile(const WideString &fileName) const;

    // At most one observer; nil to stop.
    void SetObserver(ISerialAnalyzerLogObserver *observer) noexcept { FObserver = observer; }

private:
    void Flush();

    std::vector<WideString> FLines;
    std::size_t FReported = 0;
    std::int32_t FUpdateCount = 0;
    ISerialAnalyzerLogObserver *FObserver = nullptr;
};

} // namespace kelvara
