/*
 * Passes items from producer threads to the main thread: Add queues an item and posts a message
 * when it starts a burst, and the window answers that message by calling ProcessQueue.
 */
#include "common/tasks/TJxQueueOneConsumer.h"

#include <exception>

namespace kelvara {

TJxQueueOneConsumer::TJxQueueOneConsumer(TMessageLoop &loop)
    : FWindow(loop, *this)
    , FPoster(FWindow, WM_PROCESS_QUEUE)
{}

TJxQueueOneConsumer::~TJxQueueOneConsumer() = default;

void TJxQueueOneConsumer::TWindow::HandleMessage(TMessage &message)
{
    if (message.Msg == WM_PROCESS_QUEUE) {
        FQueue.ProcessQueue();
    }
}

void TJxQueueOneConsumer::Add(void *item)
{
    if (AddLastStartsBurst(item)) {
        FPoster.Post();
    }
}

void TJxQueueOneConsumer::ProcessQueue()
{
    std::exception_ptr first;
    // A null item would look like an empty queue and end the drain early, so Add must not be given
    // one.
    while (void *item = PopFirst()) {
        try {
            ProcessItem(item);
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

void TJxQueueOneConsumer::ProcessItem(void *) {}

} // namespace kelvara
