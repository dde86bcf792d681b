#pragma once

#include "common/tasks/TJxQueueOneConsumer.h"

namespace kelvara {

// The tasks that finished a ready run in a pool thread and wait for their main-thread
// hand-back (TJxCustomTask::OnReady). Made and drained on the main thread.
class TJxQueueTasksReady final : public TJxQueueOneConsumer
{
public:
    using TJxQueueOneConsumer::TJxQueueOneConsumer;

    // Program end, after every pool thread has ended: ends the tasks still waiting without
    // OnReady; each is destroyed unless kept alive.
    void DropAll() noexcept;

protected:
    void ProcessItem(void *item) override;
};

} // namespace kelvara
