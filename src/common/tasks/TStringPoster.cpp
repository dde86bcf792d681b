/*
 * Each queued item is either a heap-allocated string or the address of a static marker, and
 * TakeLine turns it back into text. Post adds items on the posting thread, and ProcessQueue drains
 * them on the main thread, into the host or into FWaiting. Once closed, ProcessQueue returns
 * before popping, so the destructor frees what is still queued.
 */
#include "common/tasks/TStringPoster.h"

namespace kelvara {

namespace {

// The item that stands for an empty line, so that posting one allocates nothing.
char EmptyLineMarker;

} // namespace

TStringPoster::TStringPoster(TMessageLoop &loop)
    : TJxQueueOneConsumer(loop)
{}

TStringPoster::~TStringPoster()
{
    while (void *item = PopFirst()) {
        TakeLine(item);
    }
}

void TStringPoster::Post(std::u16string_view text)
{
    if (text.empty()) {
        Add(&EmptyLineMarker);
        return;
    }
    auto *line = new WideString(text);
    try {
        // Until Add returns, the line still belongs to this method.
        Add(line);
    } catch (...) {
        delete line;
        throw;
    }
}

WideString TStringPoster::TakeLine(void *item)
{
    if (item == &EmptyLineMarker) {
        return {};
    }
    auto *line = static_cast<WideString *>(item);
    WideString text = std::move(*line);
    delete line;
    return text;
}

void TStringPoster::SetHost(TDebugLogHost *host) noexcept
{
    FHost = host;
    if (host == nullptr) {
        Close();
    }
}

void TStringPoster::ProcessQueue()
{
    if (FClosed) {
        return;
    }
    std::vector<WideString> lines;
    if (FHost != nullptr) {
        // Taking the waiting lines first puts them ahead of the ones popped below.
        lines.swap(FWaiting);
    }
    while (void *item = PopFirst()) {
        lines.push_back(TakeLine(item));
    }
    if (FHost == nullptr) {
        FWaiting.insert(FWaiting.end(),
                        std::make_move_iterator(lines.begin()),
                        std::make_move_iterator(lines.end()));
    } else if (!lines.empty()) {
        FHost->AddDebugLogLines(lines);
    }
}

} // namespace kelvara
