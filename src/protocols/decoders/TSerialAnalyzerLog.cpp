#include "protocols/decoders/TSerialAnalyzerLog.h"

#include "platform/rtl/TFileStream.h"

#include <string>

namespace kelvara {

void TSerialAnalyzerLog::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        Flush();
    }
}

void TSerialAnalyzerLog::Add(WideString line)
{
    FLines.push_back(std::move(line));
    if (FUpdateCount == 0) {
        Flush();
    }
}

void TSerialAnalyzerLog::Clear()
{
    FLines.clear();
    FReported = 0;
    if (FObserver) {
        FObserver->LinesCleared();
    }
}

void TSerialAnalyzerLog::Flush()
{
    if (FReported >= FLines.size()) {
        return;
    }
    const std::size_t first = FReported;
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
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

} // namespace kelvara
