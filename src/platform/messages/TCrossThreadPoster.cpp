/*
 * Registers the target and its message with the target's loop and afterwards holds only the id. A
 * post therefore carries just a number between threads, and the loop finds the target when it
 * delivers.
 */
#include "platform/messages/TCrossThreadPoster.h"

#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"

namespace kelvara {

TCrossThreadPoster::TCrossThreadPoster(TMessageTarget &target,
                                       std::uint32_t msg,
                                       std::uint64_t wParam,
                                       std::int64_t lParam)
    : FLoop(target.MessageLoop())
    , FId(FLoop.RegisterPoster(target, TMessage{msg, wParam, lParam, 0}))
{}

TCrossThreadPoster::~TCrossThreadPoster()
{
    FLoop.UnregisterPoster(FId);
}

void TCrossThreadPoster::Post() noexcept
{
    FLoop.PostFromAnyThread(FId);
}

} // namespace kelvara
