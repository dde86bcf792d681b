#pragma once

#include "common/tasks/TJxQueue.h"
#include "platform/messages/TCrossThreadPoster.h"
#include "platform/messages/TMessageTarget.h"

#include <cstdint>

namespace kelvara {

class TMessageLoop;

// The message that drains a one-consumer queue on the main thread.
inline constexpr std::uint32_t WM_PROCESS_QUEUE = WM_USER + 999;

// A queue with any number of producer threads and one consumer, the main thread, which made
// it. Add posts the drain message when it starts a burst of items, so every item reaches
// ProcessItem in add order, also when several producers add to an empty queue at once, and
// one message serves a whole burst. Destroyed on the main thread after every producer has
// ended; items still queued then are dropped without ProcessItem (their owner frees them).
class TJxQueueOneConsumer : public TJxQueue
{
public:
    explicit TJxQueueOneConsumer(TMessageLoop &loop);
    ~TJxQueueOneConsumer() override;

    // Any thread.
    void Add(void *item);
    // Main thread: pops every item in order and hands it to ProcessItem. When ProcessItem
    // raises, the drain still goes on to the end and then raises the first exception.
    virtual void ProcessQueue();

protected:
    // Main thread: one removed item; the base does nothing with it.
    virtual void ProcessItem(void *item);
    TMessageLoop &MessageLoop() const noexcept { return FWindow.MessageLoop(); }

private:
    // Stands for the queue's hidden window: it drains the queue on the drain message.
    class TWindow final : public TMessageTarget
    {
    public:
        TWindow(TMessageLoop &loop, TJxQueueOneConsumer &queue)
            : TMessageTarget(loop)
            , FQueue(queue)
        {}
        void HandleMessage(TMessage &message) override;

    private:
        TJxQueueOneConsumer &FQueue;
    };

    TWindow FWindow;
    TCrossThreadPoster FPoster;
};

} // namespace kelvara
