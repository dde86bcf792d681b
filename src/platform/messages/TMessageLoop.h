#pragma once

#include "platform/messages/TMessage.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <utility>

namespace kelvara {

class TCrossThreadPoster;
class TMessageTarget;

enum class TTimerKind { OneShot, Repeating };

// The main thread's message loop: posted and sent messages, timers and the program clock.
// The program runs it on the Qt event loop; tests and command-line runs use the manual loop
// with a virtual clock. Times and intervals are in milliseconds. Main thread only.
//
// Every delivery goes through Deliver, which catches whatever a handler raises and hands
// it to the exception hook, so one failing handler never stops the loop.
class TMessageLoop
{
public:
    using TExceptionHook = std::function<void(std::exception_ptr)>;

    TMessageLoop() = default;
    virtual ~TMessageLoop() = default;
    TMessageLoop(const TMessageLoop &) = delete;
    TMessageLoop &operator=(const TMessageLoop &) = delete;

    // Queues a message for `target`; the loop delivers queued messages later, in the order
    // they were posted.
    virtual void PostMessage(TMessageTarget &target,
                             std::uint32_t msg,
                             std::uint64_t wParam = 0,
                             std::int64_t lParam = 0) = 0;
    // Delivers a message to `target` at once and returns the Result its handler set; 0 when
    // the handler raised.
    std::int64_t SendMessage(TMessageTarget &target,
                             std::uint32_t msg,
                             std::uint64_t wParam = 0,
                             std::int64_t lParam = 0);

    // Starts a timer that delivers WM_TIMER with its id in WParam to `target` when
    // `intervalMs` has passed: once for a one-shot timer, which then ends by itself, or every
    // interval until stopped for a repeating one (whose interval is at least 1 ms).
    // Raises EArgumentException for a negative interval.
    virtual TTimerId
    StartTimer(TMessageTarget &target, std::int64_t intervalMs, TTimerKind kind) = 0;
    // Stops a timer; false when it had already ended or never existed.
    virtual bool StopTimer(TTimerId id) = 0;
    // Drops the pending messages of `target` and stops its timers. A target's destructor
    // calls it.
    virtual void RemoveTarget(TMessageTarget &target) noexcept = 0;

    // The program clock: milliseconds since an arbitrary origin, never going backwards.
    virtual std::int64_t Milliseconds() const = 0;
    // The high-resolution counter and its ticks per second.
    virtual std::int64_t HighResolutionCounter() const = 0;
    virtual std::int64_t HighResolutionFrequency() const = 0;

    // Receives the exceptions that handlers raise. Without a hook they are written to the
    // standard error stream.
    void SetExceptionHook(TExceptionHook hook) { FExceptionHook = std::move(hook); }

protected:
    // A posted message waiting for delivery.
    struct TPosted
    {
        TMessageTarget *Target;
        TMessage Message;
    };

    // The interval a timer runs with: at least 1 ms for a repeating one, which would
    // otherwise fire for ever without time passing. Raises EArgumentException for a negative
    // interval.
    static std::int64_t TimerInterval(std::int64_t intervalMs, TTimerKind kind);
    // time + ms, saturating far-off times instead of overflowing.
    static std::int64_t AddSaturated(std::int64_t time, std::int64_t ms) noexcept;

    // Calls the target's handler and reports whatever it raises; never throws.
    void Deliver(TMessageTarget &target, TMessage &message) noexcept;
    // Delivers the message of poster `id` when the poster still exists. Main thread.
    void DeliverPoster(std::uint64_t id) noexcept;
    // Queues one delivery of poster `id`'s message. Any thread; never waits for the main
    // thread. Deliveries of one poster come in the order of their posts.
    virtual void PostFromAnyThread(std::uint64_t id) noexcept = 0;
    // Raises EArgumentException when `target` belongs to another loop.
    void CheckTarget(const TMessageTarget &target) const;

private:
    friend class TCrossThreadPoster;
    friend class TMessageTarget;

    void Report(std::exception_ptr error) noexcept;
    // The posters, by id: made and ended on the main thread, which alone reads this map.
    std::uint64_t RegisterPoster(TMessageTarget &target, const TMessage &message);
    void UnregisterPoster(std::uint64_t id) noexcept;
    void ForgetPostersOf(const TMessageTarget &target) noexcept;

    TExceptionHook FExceptionHook;
    std::map<std::uint64_t, TPosted> FPosters;
    std::uint64_t FLastPosterId = 0;
};

} // namespace kelvara
