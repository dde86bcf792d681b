#pragma once

#include "common/tasks/TJxQueue.h"

namespace kelvara {

class TJxCustomTask;
class TJxThreadPool;

// Hands started tasks to the pool, in start order: a task runs at once when the pool has
// room and no task waits; otherwise it waits in FDelayedTasks until a pool thread takes it.
// Any thread.
class TJxTaskScheduler
{
public:
    explicit TJxTaskScheduler(TJxThreadPool &pool);
    TJxTaskScheduler(const TJxTaskScheduler &) = delete;
    TJxTaskScheduler &operator=(const TJxTaskScheduler &) = delete;

    // `first` puts a task that has to wait ahead of the waiting tasks.
    void Add(TJxCustomTask &task, bool first);
    // The next waiting task; nullptr when none waits.
    TJxCustomTask *Get();
    bool IsEmpty() const { return FDelayedTasks.IsEmpty(); }
    // Program end: cancels every waiting task and ends it in the calling thread, without
    // running it; each is destroyed unless kept alive.
    void EndWaitingTasks() noexcept;

private:
    TJxThreadPool &FPool;
    TJxQueue FDelayedTasks;
};

} // namespace kelvara
