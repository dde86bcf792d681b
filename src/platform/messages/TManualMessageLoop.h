#pragma once

#include "platform/messages/TMessageLoop.h"
#include "platform/rtl/Exception.h"

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace kelvara {

// Raised when the manual loop keeps delivering without its clock moving (see
// TManualMessageLoop::SetStallLimit).
KELVARA_DECLARE_EXCEPTION(EMessageLoopStall, Exception);

// Message loop with a virtual clock, driven by its owner: tests and command-line runs call
// ProcessMessages and AdvanceTime instead of waiting. The clock starts at 0 and moves only
// through AdvanceTime.
//
// Delivery rules:
// - Posted messages are delivered in the order they were posted, including messages posted
//   while delivering, which come after all earlier ones in the same call.
// - Timers fire in the order of their due times, ties in the order the timers were started.
//   The clock reads the due time while a timer's handler runs. A repeating timer is due
//   again one interval after its previous due time, so it fires once per elapsed interval.
// - After each timer firing the queue of posted messages is emptied before the next timer
//   fires, even when that one is due at the same time.
// - Timers started or stopped by handlers take effect at once: a stopped timer does not
//   fire, even when it was due at the same time, and a new timer fires within the running
//   AdvanceTime when it is due by its end.
// - Posts of other threads (TCrossThreadPoster) wait in a locked inbox; each processing
//   step delivers them in post order once the posted messages queued before are done.
//
// Main thread only, apart from the cross-thread posts.
class TManualMessageLoop final : public TMessageLoop
{
public:
    TManualMessageLoop() = default;
    ~TManualMessageLoop() override = default;

    void PostMessage(TMessageTarget &target,
                     std::uint32_t msg,
                     std::uint64_t wParam = 0,
                     std::int64_t lParam = 0) override;
    TTimerId StartTimer(TMessageTarget &target, std::int64_t intervalMs, TTimerKind kind) override;
    bool StopTimer(TTimerId id) override;
    void RemoveTarget(TMessageTarget &target) noexcept override;

    std::int64_t Milliseconds() const override { return FNow; }
    std::int64_t HighResolutionCounter() const override { return FNow; }
    std::int64_t HighResolutionFrequency() const override { return 1000; }

    // Delivers the posted messages and fires the timers due now (those started with
    // interval 0), until nothing due is left. The same as AdvanceTime(0).
    void ProcessMessages();
    // Moves the clock `ms` milliseconds forward, delivering posted messages and firing
    // every timer due by then in order. Raises EArgumentException for a negative `ms`.
    void AdvanceTime(std::int64_t ms);

    std::size_t PendingMessageCount() const noexcept { return FQueue.size(); }
    std::size_t TimerCount() const noexcept { return FTimers.size(); }

    // A handler that reposts itself for ever, or a zero-interval timer that restarts itself,
    // would keep ProcessMessages and AdvanceTime from returning. After `limit` deliveries
    // without the clock moving they raise EMessageLoopStall instead; what is left stays
    // queued. The default is one million.
    void SetStallLimit(std::size_t limit) noexcept { FStallLimit = limit; }

private:
    struct TTimer
    {
        TMessageTarget *Target;
        std::int64_t Due;
        std::int64_t Interval;
        TTimerKind Kind;
    };

    void PostFromAnyThread(std::uint64_t id) noexcept override;
    void DeliverPosted();
    bool DeliverInbox();
    bool FireNextTimer(std::int64_t until);
    void CountDelivery();
    void SetClock(std::int64_t time) noexcept;

    std::deque<TPosted> FQueue;
    // Ordered by id, which is the start order that breaks ties between due times.
    std::map<TTimerId, TTimer> FTimers;
    std::int64_t FNow = 0;
    TTimerId FLastTimerId = 0;
    std::size_t FStallLimit = 1'000'000;
    std::size_t FDeliveriesAtNow = 0;
    std::mutex FInboxLock;
    std::vector<std::uint64_t> FInbox;
};

} // namespace kelvara
