/*
 * Keeps a bounded list of text lines and tells an observer about changes in batches. Add, Extend
 * and DropFirst alter the lines and record what the observer has not yet heard; Flush turns that
 * record into at most one removal and one append report, at once or when the outermost update
 * ends. Clear alone reports immediately, even within an update.
 */
#include "protocols/decoders/TSerialAnalyzerLog.h"

#include "platform/rtl/FileReplace.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace kelvara {

void TSerialAnalyzerLog::EndUpdate()
{
    // A surplus EndUpdate is ignored, so the count cannot go negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        Flush();
    }
}

void TSerialAnalyzerLog::Add(WideString line)
{
    while (FLines.size() >= MaxLines) {
        DropFirst();
    }
    FLines.push_back(std::move(line));
    if (FUpdateCount == 0) {
        Flush();
    }
}

std::size_t TSerialAnalyzerLog::Extend(std::size_t index, std::u16string_view text)
{
    if (index >= FLines.size()) {
        Add(WideString(text));
        return FLines.size() - 1;
    }
    FLines[index] += text;
    // Lines from FReported on are reported by Flush anyway and need no mark.
    if (index < FReported) {
        FChangedFrom = std::min(FChangedFrom, index);
    }
    if (FUpdateCount == 0) {
        Flush();
    }
    return index;
}

void TSerialAnalyzerLog::DropFirst()
{
    FLines.pop_front();
    // A line appended and dropped within one update was never reported.
    if (FReported > 0) {
        --FReported;
        ++FRemoved;
        // Indices move down with the lines; if the changed line itself was dropped, the mark stays
        // at 0.
        if (FChangedFrom != SIZE_MAX) {
            FChangedFrom = FChangedFrom > 0 ? FChangedFrom - 1 : 0;
        }
    }
}

void TSerialAnalyzerLog::Clear()
{
    FLines.clear();
    FReported = 0;
    FChangedFrom = SIZE_MAX;
    FRemoved = 0;
    if (FObserver) {
        FObserver->LinesCleared();
    }
}

void TSerialAnalyzerLog::Flush()
{
    const std::size_t removed = std::exchange(FRemoved, 0);
    if (removed > 0 && FObserver) {
        FObserver->LinesRemoved(removed);
    }
    // With 10 lines reported, one dropped and one added, FReported is 9 and the append report
    // starts at 9.
    const std::size_t first = std::min(FReported, std::exchange(FChangedFrom, SIZE_MAX));
    if (first >= FLines.size()) {
        return;
    }
    FReported = FLines.size();
    if (FObserver) {
        FObserver->LinesAppended(first);
    }
}

void TSerialAnalyzerLog::SaveToFile(const WideString &fileName) const
{
    std::string text;
    for (const WideString &line : FLines) {
        text += WideToUtf8(line);
        text += "\r\n";
    }
    ReplaceFileContents(fileName, text);
}

} // namespace kelvara
