#include "common/tasks/TaskPool.h"

#include "common/SystemRoutines.h"
#include "common/tasks/TJxCustomTask.h"
#include "common/tasks/TJxQueueTasksReady.h"
#include "common/tasks/TJxTaskScheduler.h"
#include "common/tasks/TJxThreadPool.h"
#include "common/tasks/TStringPoster.h"
#include "platform/rtl/SoftCheck.h"

#include <atomic>

namespace kelvara {

namespace {

// Set and cleared on the main thread while no pool thread runs; atomic because any thread
// may start a task or post a log line.
std::atomic<TJxThreadPool *> Pool{nullptr};
std::atomic<TJxTaskScheduler *> Scheduler{nullptr};
std::atomic<TJxQueueTasksReady *> ReadyQueue{nullptr};
std::atomic<TStringPoster *> LogPoster{nullptr};

} // namespace

void StartTaskPool(TMessageLoop &loop, std::int32_t threadCount)
{
    if (!KELVARA_SOFT_CHECK(Pool.load() == nullptr, "The task pool is started twice")) {
        return;
    }
    auto pool =
        std::make_unique<TJxThreadPool>(threadCount > 0 ? threadCount : GetProcessorCount());
    auto scheduler = std::make_unique<TJxTaskScheduler>(*pool);
    auto readyQueue = std::make_unique<TJxQueueTasksReady>(loop);
    auto logPoster = std::make_unique<TStringPoster>(loop);
    Pool.store(pool.release());
    Scheduler.store(scheduler.release());
    ReadyQueue.store(readyQueue.release());
    LogPoster.store(logPoster.release());
}

void StopTaskPool() noexcept
{
    TJxThreadPool *pool = Pool.load();
    if (pool == nullptr) {
        return;
    }
    TJxTaskScheduler *scheduler = Scheduler.load();
    // Started tasks from now on queue up, and threads that take one cancel it.
    pool->BeginStop();
    scheduler->EndWaitingTasks();
    pool->JoinThreads();
    // What a task started while it was being cancelled.
    scheduler->EndWaitingTasks();
    ReadyQueue.load()->DropAll();
    delete LogPoster.exchange(nullptr);
    delete ReadyQueue.exchange(nullptr);
    delete Scheduler.exchange(nullptr);
    delete Pool.exchange(nullptr);
}

TJxThreadPool *TaskPool() noexcept
{
    return Pool.load();
}

TJxTaskScheduler *TaskScheduler() noexcept
{
    return Scheduler.load();
}

TJxQueueTasksReady *TasksReadyQueue() noexcept
{
    return ReadyQueue.load();
}

TStringPoster *DebugLogPoster() noexcept
{
    return LogPoster.load();
}

void PostDebugLog(std::u16string_view text) noexcept
{
    if (TStringPoster *poster = LogPoster.load()) {
        try {
            poster->Post(text);
        } catch (...) {
            // Out of memory: the line is lost, the poster goes on.
        }
    }
}

void SetDebugLogHost(TDebugLogHost *host) noexcept
{
    if (TStringPoster *poster = LogPoster.load()) {
        poster->SetHost(host);
    }
}

void CloseDebugLog() noexcept
{
    if (TStringPoster *poster = LogPoster.load()) {
        poster->Close();
    }
}

} // namespace kelvara
