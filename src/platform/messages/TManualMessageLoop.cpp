/*
 * Runs posted messages, other threads' posts and timers on a clock that stands still between
 * steps. AdvanceTime empties the queue and the inbox, fires the earliest due timer and repeats
 * until none is due, then moves the clock to the end of the step. Deliveries are counted while the
 * clock stands still, so that a handler feeding itself ends in an exception.
 */
#include "platform/messages/TManualMessageLoop.h"

#include "platform/messages/TMessageTarget.h"

#include <algorithm>
#include <limits>

namespace kelvara {

void TManualMessageLoop::PostMessage(TMessageTarget &target,
                                     std::uint32_t msg,
                                     std::uint64_t wParam,
                                     std::int64_t lParam)
{
    CheckTarget(target);
    FQueue.push_back({&target, TMessage{msg, wParam, lParam, 0}});
}

TTimerId
TManualMessageLoop::StartTimer(TMessageTarget &target, std::int64_t intervalMs, TTimerKind kind)
{
    CheckTarget(target);
    intervalMs = TimerInterval(intervalMs, kind);
    // Incremented first, so ids begin at 1 and 0 stays free to mean no timer.
    const TTimerId id = ++FLastTimerId;
    FTimers.emplace(id, TTimer{&target, AddSaturated(FNow, intervalMs), intervalMs, kind});
    return id;
}

bool TManualMessageLoop::StopTimer(TTimerId id)
{
    return FTimers.erase(id) != 0;
}

void TManualMessageLoop::RemoveTarget(TMessageTarget &target) noexcept
{
    std::erase_if(FQueue, [&](const TPosted &p) { return p.Target == &target; });
    std::erase_if(FTimers, [&](const auto &entry) { return entry.second.Target == &target; });
}

void TManualMessageLoop::ProcessMessages()
{
    AdvanceTime(0);
}

void TManualMessageLoop::AdvanceTime(std::int64_t ms)
{
    if (ms < 0) {
        throw EArgumentException(std::string_view("Time must not go backwards"));
    }
    const std::int64_t until = AddSaturated(FNow, ms);
    FDeliveriesAtNow = 0;
    do {
        DeliverPosted();
    } while (FireNextTimer(until));
    // A handler may have advanced the clock further itself; the clock never goes back.
    SetClock(std::max(FNow, until));
}

void TManualMessageLoop::PostFromAnyThread(std::uint64_t id) noexcept
{
    const std::lock_guard lock(FInboxLock);
    FInbox.push_back(id);
}

void TManualMessageLoop::DeliverPosted()
{
    do {
        while (!FQueue.empty()) {
            // Counted before the message is taken out, so that a stall leaves it queued.
            CountDelivery();
            // Copied and removed before delivery, since the handler may change the queue by
            // posting or by removing a target.
            TPosted posted = FQueue.front();
            FQueue.pop_front();
            Deliver(*posted.Target, posted.Message);
        }
    } while (DeliverInbox());
}

bool TManualMessageLoop::DeliverInbox()
{
    std::vector<std::uint64_t> ids;
    {
        // The lock covers only the swap: a handler may post through a poster, which takes this
        // same mutex.
        const std::lock_guard lock(FInboxLock);
        ids.swap(FInbox);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        try {
            CountDelivery();
        } catch (...) {
            // What is left stays for the next step, ahead of later posts.
            const std::lock_guard lock(FInboxLock);
            FInbox.insert(FInbox.begin(), ids.begin() + static_cast<std::ptrdiff_t>(i), ids.end());
            throw;
        }
        DeliverPoster(ids[i]);
    }
    return !ids.empty();
}

bool TManualMessageLoop::FireNextTimer(std::int64_t until)
{
    auto next = FTimers.end();
    for (auto it = FTimers.begin(); it != FTimers.end(); ++it) {
        // Only an earlier due time replaces the choice, so of two timers due at 10 the one with
        // the lower id fires first.
        if (it->second.Due <= until
            && (next == FTimers.end() || it->second.Due < next->second.Due)) {
            next = it;
        }
    }
    if (next == FTimers.end()) {
        return false;
    }
    CountDelivery();
    const TTimerId id = next->first;
    TTimer &timer = next->second;
    // Taken before the erase below, which ends the life of the timer entry.
    TMessageTarget &target = *timer.Target;
    SetClock(std::max(FNow, timer.Due));
    // Re-arm or end the timer before its handler runs, so the handler may stop or restart it.
    if (timer.Kind == TTimerKind::Repeating) {
        // Counted from the previous due time, not from the end of the step: with interval 10,
        // AdvanceTime(25) from 0 fires at 10 and 20 and leaves the timer due at 30.
        timer.Due = AddSaturated(timer.Due, timer.Interval);
    } else {
        FTimers.erase(next);
    }
    TMessage message{WM_TIMER, id, 0, 0};
    Deliver(target, message);
    return true;
}

void TManualMessageLoop::CountDelivery()
{
    // With a limit of 3, three deliveries pass at one clock time and the fourth raises.
    if (FDeliveriesAtNow >= FStallLimit) {
        throw EMessageLoopStall(std::string_view("Message loop makes no progress: too many "
                                                 "deliveries without the clock moving"));
    }
    ++FDeliveriesAtNow;
}

void TManualMessageLoop::SetClock(std::int64_t time) noexcept
{
    // Setting the same time keeps the count, so timers due at one moment share one limit.
    if (time != FNow) {
        FNow = time;
        FDeliveriesAtNow = 0;
    }
}

} // namespace kelvara
