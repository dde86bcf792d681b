/*
 * Holds what the loops share: delivery to a target, and the table that turns a poster's id into
 * its target and message. Both SendMessage and DeliverPoster go through Deliver, which catches
 * what a handler throws and passes it to Report, so a failing handler does not stop the loop.
 */
#include "platform/messages/TMessageLoop.h"

#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace kelvara {

std::int64_t TMessageLoop::SendMessage(TMessageTarget &target,
                                       std::uint32_t msg,
                                       std::uint64_t wParam,
                                       std::int64_t lParam)
{
    CheckTarget(target);
    TMessage message{msg, wParam, lParam, 0};
    Deliver(target, message);
    return message.Result;
}

std::int64_t TMessageLoop::TimerInterval(std::int64_t intervalMs, TTimerKind kind)
{
    if (intervalMs < 0) {
        throw EArgumentException(std::string_view("Timer interval must not be negative"));
    }
    // A repeating timer with interval 0 would be due again without the time moving, so it gets at
    // least 1; a one-shot timer may keep 0.
    return kind == TTimerKind::Repeating ? std::max<std::int64_t>(intervalMs, 1) : intervalMs;
}

std::int64_t TMessageLoop::AddSaturated(std::int64_t time, std::int64_t ms) noexcept
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Compared by subtraction, since the sum itself could overflow: with time 5 below the maximum,
    // an ms of 10 gives the maximum.
    return ms > max - time ? max : time + ms;
}

void TMessageLoop::Deliver(TMessageTarget &target, TMessage &message) noexcept
{
    try {
        target.HandleMessage(message);
    } catch (...) {
        // Drops a result set before the throw, so SendMessage returns 0.
        message.Result = 0;
        Report(std::current_exception());
    }
}

void TMessageLoop::DeliverPoster(std::uint64_t id) noexcept
{
    // A post can still be waiting when its poster is unregistered; its id is then not found and
    // nothing is delivered.
    const auto found = FPosters.find(id);
    if (found != FPosters.end()) {
        // The handler gets a copy, so its changes do not reach later posts, and it may unregister
        // the poster meanwhile.
        TMessage message = found->second.Message;
        Deliver(*found->second.Target, message);
    }
}

std::uint64_t TMessageLoop::RegisterPoster(TMessageTarget &target, const TMessage &message)
{
    CheckTarget(target);
    const std::uint64_t id = ++FLastPosterId;
    FPosters.emplace(id, TPosted{&target, message});
    return id;
}

void TMessageLoop::UnregisterPoster(std::uint64_t id) noexcept
{
    FPosters.erase(id);
}

void TMessageLoop::ForgetPostersOf(const TMessageTarget &target) noexcept
{
    std::erase_if(FPosters, [&](const auto &entry) { return entry.second.Target == &target; });
}

void TMessageLoop::CheckTarget(const TMessageTarget &target) const
{
    if (&target.MessageLoop() != this) {
        throw EArgumentException(std::string_view("Message target belongs to another loop"));
    }
}

void TMessageLoop::Report(std::exception_ptr error) noexcept
{
    // The hook itself must not break the loop either; a failing hook loses that report.
    try {
        if (FExceptionHook) {
            FExceptionHook(error);
            return;
        }
        // Thrown again to learn its type, since only a std::exception has a text to print.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Exception in message handler: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Exception in message handler\n");
    }
}

} // namespace kelvara
