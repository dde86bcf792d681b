#pragma once

#include "common/tasks/TJxQueueOneConsumer.h"
#include "platform/rtl/WideString.h"

#include <string_view>
#include <vector>

namespace kelvara {

// Where the debug log shows its lines: the main window, which makes its log pane when the
// first lines reach it. Main thread.
class TDebugLogHost
{
public:
    virtual ~TDebugLogHost() = default;
    // Adds `lines` in order inside one update bracket (an empty text is an empty line), then
    // shows the newest line.
    virtual void AddDebugLogLines(const std::vector<WideString> &lines) = 0;
};

// The debug log's queue: any thread posts a line without waiting and without touching a
// window; the main thread's drain hands the lines to the host in post order. Lines that come
// before a host exists wait and come first once it does. Once the log is closed (the pane or
// its window has gone) lines are no longer shown: they stay queued and are freed with the
// poster. Made by StartTaskPool, freed by StopTaskPool.
class TStringPoster final : public TJxQueueOneConsumer
{
public:
    explicit TStringPoster(TMessageLoop &loop);
    ~TStringPoster() override;

    // Any thread: queues a copy of `text`; an empty text is an empty line.
    void Post(std::u16string_view text);
    // Main thread. Setting nullptr withdraws the host, which closes the log.
    void SetHost(TDebugLogHost *host) noexcept;
    void Close() noexcept { FClosed = true; }
    bool Closed() const noexcept { return FClosed; }
    // Main thread: the lines drained while no host existed.
    const std::vector<WideString> &WaitingLines() const noexcept { return FWaiting; }

    void ProcessQueue() override;

private:
    static WideString TakeLine(void *item);

    TDebugLogHost *FHost = nullptr;
    bool FClosed = false;
    std::vector<WideString> FWaiting;
};

// Any thread: posts `text` as one line of the debug log; does nothing while no task pool
// runs. Never waits and never fails.
void PostDebugLog(std::u16string_view text) noexcept;
// Main thread: the host of the running pool's debug log; nullptr withdraws it.
void SetDebugLogHost(TDebugLogHost *host) noexcept;
// Main thread: the log pane has gone; later lines are no longer shown.
void CloseDebugLog() noexcept;
// The running pool's debug log; nullptr while no task pool runs.
TStringPoster *DebugLogPoster() noexcept;

} // namespace kelvara
