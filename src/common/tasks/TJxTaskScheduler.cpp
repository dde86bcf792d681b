#include "common/tasks/TJxTaskScheduler.h"

#include "common/tasks/TJxCustomTask.h"
#include "common/tasks/TJxThreadPool.h"

namespace kelvara {

TJxTaskScheduler::TJxTaskScheduler(TJxThreadPool &pool)
    : FPool(pool)
{}

void TJxTaskScheduler::Add(TJxCustomTask &task, bool first)
{
    // A task waits behind those already waiting, even when a thread would be free.
    if (!FDelayedTasks.IsEmpty() || !FPool.Execute(task)) {
        if (first) {
            FDelayedTasks.AddFirst(&task);
        } else {
            FDelayedTasks.AddLast(&task);
        }
    }
    while (!FPool.IsFullyUtilized()) {
        TJxCustomTask *waiting = Get();
        if (waiting == nullptr) {
            break;
        }
        if (!FPool.Execute(*waiting)) {
            FDelayedTasks.AddFirst(waiting);
            break;
        }
    }
}

TJxCustomTask *TJxTaskScheduler::Get()
{
    return static_cast<TJxCustomTask *>(FDelayedTasks.PopFirst());
}

void TJxTaskScheduler::EndWaitingTasks() noexcept
{
    while (TJxCustomTask *task = Get()) {
        try {
            task->Cancel();
        } catch (...) {
            // DoCancelled failed; the task still ends.
        }
        task->HandBackOrFinish(task->Run());
    }
}

} // namespace kelvara
