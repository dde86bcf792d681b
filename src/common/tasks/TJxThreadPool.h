#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace kelvara {

class TJxCustomTask;

// The task pool's threads: at most ThreadCount run at once, and a thread lives only while
// there is work. A thread runs the task it was started for, then takes the next waiting task
// from the scheduler, and ends when none is left; it never waits idle. Made and destroyed on
// the main thread (StartTaskPool, StopTaskPool); Execute may be called from any thread.
class TJxThreadPool
{
public:
    explicit TJxThreadPool(std::int32_t threadCount);
    // Stops the pool (Stop) first.
    ~TJxThreadPool();
    TJxThreadPool(const TJxThreadPool &) = delete;
    TJxThreadPool &operator=(const TJxThreadPool &) = delete;

    // Starts a thread for `task` when fewer than ThreadCount threads run; false when the
    // pool is full or stopping.
    bool Execute(TJxCustomTask &task);
    bool IsIdle() const noexcept { return FActiveThreadCount.load() == 0; }
    bool IsFullyUtilized() const noexcept { return FActiveThreadCount.load() >= FThreadCount; }
    std::int32_t ThreadCount() const noexcept { return FThreadCount; }

    // Called in the ending thread whenever the count of running threads drops to 0. Set it
    // before the first task starts.
    std::function<void(TJxThreadPool &sender)> OnIdle;

    // Program end, main thread: starts no more threads and cancels the running tasks (a
    // thread that takes a waiting task from now on cancels it).
    void BeginStop();
    // Main thread, after BeginStop: returns once every thread the pool started has ended.
    void JoinThreads() noexcept;

private:
    struct TPoolThread
    {
        std::thread Thread;
        // The task this thread runs; guarded by FLock, so that BeginStop can cancel it
        // while it still exists.
        TJxCustomTask *Current = nullptr;
        bool Ended = false;
    };

    bool Reserve() noexcept;
    void ThreadMain(TPoolThread &self, TJxCustomTask *task) noexcept;
    void RunOne(TPoolThread &self, TJxCustomTask &task) noexcept;
    void Ended() noexcept;

    const std::int32_t FThreadCount;
    std::atomic<std::int32_t> FActiveThreadCount{0};
    std::atomic<bool> FStopping{false};
    std::mutex FLock;
    std::list<TPoolThread> FThreads;
};

} // namespace kelvara
