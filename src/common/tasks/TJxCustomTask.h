#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace kelvara {

class TJxCustomTask;
class TJxThreadPool;
class EThread;

using TTaskEvent = std::function<void(TJxCustomTask &sender)>;

// Background work: a descendant packs one piece of work into Execute, which a thread of the
// task pool runs. Callers make a task with new, set its events and flags, and call Start,
// StartFirst, Cancel and Free; they never touch the pool or its queues.
//
// Life: a task destroys itself after its run, or after its main-thread hand-back, unless
// FKeepAliveWhenReady is set; then its owner keeps it, may start it again, and ends it with
// Free. A task that destroys itself belongs to nobody once started: only a task kept alive
// may be cancelled or freed after Start.
//
// A run is ready when Execute returned and the task was not cancelled meanwhile: then
// OnReadyDirect runs in the pool thread, and OnReady on the main thread, handed back through
// the ready queue. A cancelled run, or one whose Execute raised, is not ready: neither event
// runs. An error other than the cancel exception is logged (category "tasks").
class TJxCustomTask
{
public:
    TJxCustomTask() = default;
    TJxCustomTask(const TJxCustomTask &) = delete;
    TJxCustomTask &operator=(const TJxCustomTask &) = delete;

    // Hands the task to the scheduler: it runs at once on a new thread when the pool has
    // room and no task waits, otherwise it waits behind the waiting tasks. StartFirst puts
    // a task that has to wait ahead of them. Once the pool has stopped, the task ends at once
    // as a cancelled run. Any thread; not while the task waits or runs.
    void Start();
    void StartFirst();
    // Any thread, any number of times; only the first call acts. A waiting or never
    // started task gets DoCancelled in the calling thread (a waiting one is then destroyed,
    // unless kept alive, by the thread that takes it, without running); a running task with
    // FAllowForcedCancelling gets EThreadCancel at its next cancellation point; otherwise the
    // sub-tasks are cancelled. A run that is cancelled is not ready.
    void Cancel();
    // Ends the task: at once when it is idle; a running task finishes its run first, a task
    // waiting for its hand-back is destroyed there without OnReady, and a waiting task is
    // cancelled and destroyed by the thread that takes it.
    void Free();

    // The cancellation point: raises EThreadCancel when the task is cancelled and
    // FAllowForcedCancelling is set (or raises what RaiseInThread recorded). Execute calls it
    // at least every 100 ms while it waits or loops. Task's thread.
    void CheckCancelled();

    bool Cancelled() const noexcept { return FCancelled.load() != 0; }
    // True when the last run finished without being cancelled.
    bool Ready() const noexcept { return FReady.load(); }
    // True from the start of a run until its hand-back, and while sub-tasks hold the task.
    bool Processing() const noexcept { return (FProcessing.load() & CountMask) != 0; }
    // The pool thread running the task; the default id when it is not running.
    std::thread::id Thread() const noexcept { return FThread.load(); }

    void SetKeepAliveWhenReady(bool keep) noexcept { FKeepAliveWhenReady = keep; }
    void SetAllowForcedCancelling(bool allow) noexcept { FAllowForcedCancelling = allow; }
    // `parent` stays processing (its Free is deferred) until this task's next run ends.
    void SetParent(TJxCustomTask *parent);
    // A sub-task executing on this task's behalf; Cancel passes on to it.
    void AddSubTaskExecuting(TJxCustomTask &task) { FSubTasksExecuting.push_back(&task); }

    // The class name as messages name the task.
    virtual const char *ClassName() const noexcept { return "TJxCustomTask"; }

    // Main thread, after a ready run.
    TTaskEvent OnReady;
    // In the pool thread, right after a ready run.
    TTaskEvent OnReadyDirect;

protected:
    virtual ~TJxCustomTask();

    // The work, run in a pool thread.
    virtual void Execute() = 0;
    // Called by Cancel for a task that is not running; nothing here.
    virtual void DoCancelled() {}

    bool FKeepAliveWhenReady = false;
    bool FAllowForcedCancelling = false;

private:
    friend class EThread;
    friend class TJxThreadPool;
    friend class TJxQueueTasksReady;
    friend class TJxTaskScheduler;

    // FProcessing: the count of the task's own run plus the sub-tasks holding it, and flags.
    static constexpr std::int32_t CountMask = 0x00FFFFFF;
    // Started and not yet taken by a thread.
    static constexpr std::int32_t Waiting = 0x01000000;
    // To be destroyed when the count reaches 0.
    static constexpr std::int32_t FreeRequested = 0x02000000;

    void StartWith(bool first);
    // The pool's steps: Run in the thread that took the task, then Finish (or a hand-back
    // to the main thread, whose DoReady finishes).
    bool Run();
    void HandBackOrFinish(bool ran);
    void Finish(bool ran) noexcept;
    // Main thread, from the ready queue: OnReady, then Finish. DropHandBack finishes without
    // OnReady.
    void DoReady();
    void DropHandBack() noexcept { Finish(/*ran=*/true); }
    void ReleaseParent() noexcept;
    void ReleaseHold() noexcept;
    void DropRaiseRequest() noexcept;
    void CheckRaiseRequest();

    std::atomic<std::thread::id> FThread{};
    TJxCustomTask *FParent = nullptr;
    std::vector<TJxCustomTask *> FSubTasksExecuting;
    std::atomic<std::int32_t> FProcessing{0};
    std::atomic<std::int32_t> FCancelled{0};
    std::atomic<bool> FReady{false};
    // What RaiseInThread recorded for the running task's thread.
    std::atomic<std::exception_ptr *> FRaiseRequest{nullptr};
};

// The class concrete tasks derive from.
class TJxTask : public TJxCustomTask
{
public:
    const char *ClassName() const noexcept override { return "TJxTask"; }
};

} // namespace kelvara
