#pragma once

#include "platform/messages/TMessage.h"

namespace kelvara {

class TMessageLoop;

// Receiver of posted and sent messages and of timer messages, bound to one loop for its
// whole life. Destroying a target drops its pending messages and stops its timers, so the
// loop never delivers to a target that is gone. The loop must outlive its targets.
// Main thread only.
class TMessageTarget
{
public:
    explicit TMessageTarget(TMessageLoop &loop) noexcept
        : FLoop(loop)
    {}
    virtual ~TMessageTarget();
    TMessageTarget(const TMessageTarget &) = delete;
    TMessageTarget &operator=(const TMessageTarget &) = delete;

    TMessageLoop &MessageLoop() const noexcept { return FLoop; }

    // Handles one message. An exception raised here is caught by the loop and reported
    // through its exception hook; it never reaches the loop's caller.
    virtual void HandleMessage(TMessage &message) = 0;

private:
    TMessageLoop &FLoop;
};

} // namespace kelvara
