#include "platform/messages/TMessageLoop.h"

#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/Exception.h"

#include <cstdio>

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

void TMessageLoop::Deliver(TMessageTarget &target, TMessage &message) noexcept
{
    try {
        target.HandleMessage(message);
    } catch (...) {
        message.Result = 0;
        Report(std::current_exception());
    }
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
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Exception in message handler: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Exception in message handler\n");
    }
}

} // namespace kelvara
