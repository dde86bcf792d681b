#include "common/tasks/TJxThreadPool.h"

#include "common/tasks/TJxCustomTask.h"
#include "common/tasks/TJxTaskScheduler.h"
#include "common/tasks/TaskPool.h"
#include "platform/rtl/AtomicCount.h"

#include <algorithm>

namespace kelvara {

namespace {

// Cancels `task`; what its DoCancelled raises is dropped, as nothing here could answer it.
void CancelQuietly(TJxCustomTask &task) noexcept
{
    try {
        task.Cancel();
    } catch (...) {
    }
}

} // namespace

TJxThreadPool::TJxThreadPool(std::int32_t threadCount)
    : FThreadCount(std::max<std::int32_t>(threadCount, 1))
{}

TJxThreadPool::~TJxThreadPool()
{
    BeginStop();
    JoinThreads();
}

bool TJxThreadPool::Reserve() noexcept
{
    return IncrementBelow(FActiveThreadCount, FThreadCount);
}

bool TJxThreadPool::Execute(TJxCustomTask &task)
{
    if (FStopping.load() || !Reserve()) {
        return false;
    }
    std::list<TPoolThread> ended;
    try {
        const std::lock_guard lock(FLock);
        for (auto it = FThreads.begin(); it != FThreads.end();) {
            const auto next = std::next(it);
            if (it->Ended) {
                ended.splice(ended.end(), FThreads, it);
            }
            it = next;
        }
        TPoolThread &thread = FThreads.emplace_back();
        try {
            thread.Thread = std::thread([this, &thread, &task] { ThreadMain(thread, &task); });
        } catch (...) {
            FThreads.pop_back();
            throw;
        }
    } catch (...) {
        // No thread could be made: the task waits for a running thread or a later start.
        FActiveThreadCount.fetch_sub(1);
        for (TPoolThread &thread : ended) {
            thread.Thread.join();
        }
        return false;
    }
    // Threads that have ended are joined here, so that none is left over.
    for (TPoolThread &thread : ended) {
        thread.Thread.join();
    }
    return true;
}

void TJxThreadPool::ThreadMain(TPoolThread &self, TJxCustomTask *task) noexcept
{
    TJxTaskScheduler *scheduler = TaskScheduler();
    while (true) {
        while (task != nullptr) {
            RunOne(self, *task);
            task = FStopping.load() || scheduler == nullptr ? nullptr : scheduler->Get();
        }
        Ended();
        // A task that was queued while this thread found the queue empty and still counted
        // as running found the pool full: this thread takes it after all.
        if (FStopping.load() || scheduler == nullptr || scheduler->IsEmpty() || !Reserve()) {
            break;
        }
        task = scheduler->Get();
    }
    const std::lock_guard lock(FLock);
    self.Ended = true;
}

void TJxThreadPool::RunOne(TPoolThread &self, TJxCustomTask &task) noexcept
{
    {
        const std::lock_guard lock(FLock);
        self.Current = &task;
    }
    if (FStopping.load()) {
        CancelQuietly(task);
    }
    try {
        const bool ran = task.Run();
        {
            const std::lock_guard lock(FLock);
            self.Current = nullptr;
        }
        task.HandBackOrFinish(ran);
    } catch (...) {
        // Run keeps what Execute raises; only a hand-back that finds no memory gets here.
        const std::lock_guard lock(FLock);
        self.Current = nullptr;
    }
}

void TJxThreadPool::Ended() noexcept
{
    if (FActiveThreadCount.fetch_sub(1) == 1 && OnIdle) {
        try {
            OnIdle(*this);
        } catch (...) {
            // An exception never leaves a pool thread.
        }
    }
}

void TJxThreadPool::BeginStop()
{
    const std::lock_guard lock(FLock);
    FStopping.store(true);
    for (TPoolThread &thread : FThreads) {
        if (thread.Current != nullptr) {
            CancelQuietly(*thread.Current);
        }
    }
}

void TJxThreadPool::JoinThreads() noexcept
{
    std::list<TPoolThread> threads;
    {
        const std::lock_guard lock(FLock);
        threads.splice(threads.end(), FThreads);
    }
    for (TPoolThread &thread : threads) {
        thread.Thread.join();
    }
}

} // namespace kelvara
