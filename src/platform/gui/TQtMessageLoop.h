#pragma once

#include "platform/messages/TMessageLoop.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <thread>

class QObject;
class QTimer;

namespace kelvara {

// The program's message loop on Qt's event loop (a QCoreApplication must exist).
//
// Posted messages wait in the loop's own queue and are delivered in posting order, as in
// the manual loop; one posted Qt event wakes the loop while messages wait, and a handler
// that runs a nested event loop (a modal dialog) lets it deliver the rest. Each wake
// delivers at most the messages waiting when it began, so a handler that reposts itself
// cannot starve Qt's own events.
//
// Timers run on precise QTimers and never fire before their due time on the loop's clock.
// An interval longer than a QTimer takes is armed in pieces of at most the piece limit. A
// repeating timer is due again one interval after its previous due time; when the loop
// falls behind by more than an interval it skips the missed firings instead of bursting.
//
// The clock is monotonic: Milliseconds since the loop was made, the high-resolution
// counter in nanoseconds. Main thread only: a call from another thread fails a soft check
// and does nothing. The one exception are the posts of a TCrossThreadPoster, which any
// thread makes: each is a queued invocation on the main thread, delivered in post order.
class TQtMessageLoop final : public TMessageLoop
{
public:
    // The longest interval one QTimer takes.
    static constexpr std::int64_t QTimerLimitMs = 2147483647;

    explicit TQtMessageLoop(std::int64_t pieceLimitMs = QTimerLimitMs);
    ~TQtMessageLoop() override;

    void PostMessage(TMessageTarget &target,
                     std::uint32_t msg,
                     std::uint64_t wParam = 0,
                     std::int64_t lParam = 0) override;
    TTimerId StartTimer(TMessageTarget &target, std::int64_t intervalMs, TTimerKind kind) override;
    bool StopTimer(TTimerId id) override;
    void RemoveTarget(TMessageTarget &target) noexcept override;

    std::int64_t Milliseconds() const override;
    std::int64_t HighResolutionCounter() const override;
    std::int64_t HighResolutionFrequency() const override { return 1'000'000'000; }

    std::size_t PendingMessageCount() const noexcept { return FQueue.size(); }
    std::size_t TimerCount() const noexcept { return FTimers.size(); }

private:
    struct TTimer
    {
        TMessageTarget *Target;
        std::int64_t Due;
        std::int64_t Interval;
        TTimerKind Kind;
        QTimer *Timer;
    };
    class TReceiver;

    void PostFromAnyThread(std::uint64_t id) noexcept override;
    bool OnMainThread() const noexcept;
    std::int64_t StartMilliseconds() const;
    void Wake();
    void DeliverPosted();
    void Arm(TTimer &timer) const;
    void TimerElapsed(TTimerId id);
    void DropTimer(std::map<TTimerId, TTimer>::iterator timer) noexcept;

    std::int64_t FPieceLimit;
    std::thread::id FThread;
    std::chrono::steady_clock::time_point FStart;
    std::unique_ptr<QObject> FReceiver;
    std::deque<TPosted> FQueue;
    bool FWakePending = false;
    std::map<TTimerId, TTimer> FTimers;
    TTimerId FLastTimerId = 0;
};

} // namespace kelvara
