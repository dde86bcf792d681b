/*
 * Carries a background task from Start to its destruction, with one atomic word, FProcessing,
 * holding a count and the Waiting and FreeRequested flags. StartWith sets Waiting and hands the
 * task to the scheduler; Run swaps Waiting for a count of one and calls Execute. HandBackOrFinish
 * then either queues the task for DoReady on the main thread or calls Finish, which gives the
 * count back. Free, Finish and ReleaseHold can each delete the task, so nothing may touch it after
 * them unless another hold or its owner keeps it.
 */
#include "common/tasks/TJxCustomTask.h"

#include "common/tasks/TJxQueueTasksReady.h"
#include "common/tasks/TJxTaskScheduler.h"
#include "common/tasks/TaskPool.h"
#include "common/tasks/ThreadExceptions.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/SoftCheck.h"

#include <memory>
#include <string>

namespace kelvara {

TJxCustomTask::~TJxCustomTask()
{
    DropRaiseRequest();
}

void TJxCustomTask::Start()
{
    StartWith(/*first=*/false);
}

void TJxCustomTask::StartFirst()
{
    StartWith(/*first=*/true);
}

void TJxCustomTask::StartWith(bool first)
{
    const std::int32_t state = FProcessing.load();
    if (!KELVARA_SOFT_CHECK((state & (Waiting | CountMask)) == 0,
                            "A task is started while it waits or runs")) {
        return;
    }
    FReady.store(false);
    // Set before the scheduler gets the task, as a pool thread may run and destroy it before Add
    // returns.
    FProcessing.fetch_or(Waiting);
    TJxTaskScheduler *scheduler = TaskScheduler();
    if (scheduler == nullptr) {
        Finish(/*ran=*/false);
        return;
    }
    scheduler->Add(*this, first);
}

void TJxCustomTask::Cancel()
{
    if (FCancelled.fetch_add(1) != 0 || FReady.load()) {
        return;
    }
    if ((FProcessing.load() & CountMask) == 0) {
        DoCancelled();
    } else if (FAllowForcedCancelling && FThread.load() != std::thread::id()) {
        EThreadCancel(std::string(ClassName()) + " was cancelled.").RaiseInThread(*this);
    } else {
        for (TJxCustomTask *task : FSubTasksExecuting) {
            task->Cancel();
        }
    }
}

void TJxCustomTask::Free()
{
    // Only a task kept alive reaches here after Start, so the pool never destroys it behind
    // our back: it goes only once FreeRequested is set.
    if ((FProcessing.load() & Waiting) != 0) {
        Cancel();
    }
    std::int32_t state = FProcessing.load();
    while (true) {
        if ((state & (Waiting | CountMask)) == 0) {
            delete this;
            return;
        }
        // A failed exchange reloads `state`, so a run that finished in between is seen on the next
        // pass and the task is deleted here, not left with a flag nobody reads.
        if (FProcessing.compare_exchange_weak(state, state | FreeRequested)) {
            return;
        }
    }
}

void TJxCustomTask::CheckCancelled()
{
    CheckRaiseRequest();
    if (FAllowForcedCancelling && FCancelled.load() != 0) {
        throw EThreadCancel(std::string(ClassName()) + " was cancelled.");
    }
}

void TJxCustomTask::SetParent(TJxCustomTask *parent)
{
    if (FParent != nullptr) {
        FParent->ReleaseHold();
    }
    FParent = parent;
    if (parent != nullptr) {
        parent->FProcessing.fetch_add(1);
    }
}

bool TJxCustomTask::Run()
{
    FThread.store(std::this_thread::get_id());
    FReady.store(false);
    // A request left from an earlier run must not strike this one.
    DropRaiseRequest();
    if (FCancelled.load() != 0) {
        // The task stays Waiting until Finish, so that a Free meanwhile defers to it.
        FThread.store(std::thread::id());
        return false;
    }
    std::int32_t state = FProcessing.load();
    // Waiting goes and the count rises in one step, so no other thread sees the task as idle in
    // between: 0x01000000 becomes 1, and with one sub-task holding it 0x01000001 becomes 2.
    while (!FProcessing.compare_exchange_weak(state, (state & ~Waiting) + 1)) {
    }
    try {
        Execute();
        if (FCancelled.load() == 0) {
            FReady.store(true);
            if (OnReadyDirect) {
                OnReadyDirect(*this);
            }
        }
    } catch (const EThreadCancel &) {
        FReady.store(false);
    } catch (const std::exception &e) {
        FReady.store(false);
        LogLine("tasks", std::string(ClassName()) + " failed: " + e.what());
    } catch (...) {
        FReady.store(false);
        LogLine("tasks", std::string(ClassName()) + " failed");
    }
    // Released before any hand-back, so the parent does not stay held until this task's OnReady.
    ReleaseParent();
    FThread.store(std::thread::id());
    DropRaiseRequest();
    return true;
}

void TJxCustomTask::HandBackOrFinish(bool ran)
{
    TJxQueueTasksReady *readyQueue = TasksReadyQueue();
    // A task its owner freed during the run needs no hand-back.
    if (ran && FReady.load() && OnReady && readyQueue != nullptr
        && (FProcessing.load() & FreeRequested) == 0) {
        // From here the main thread owns the task: this thread touches it no more.
        readyQueue->Add(this);
        return;
    }
    Finish(ran);
}

void TJxCustomTask::Finish(bool ran) noexcept
{
    // Read before the state changes: once it has, an owner's Free may destroy the task.
    const bool keep = FKeepAliveWhenReady;
    std::int32_t state = FProcessing.load();
    std::int32_t next = 0;
    do {
        // Only a run added to the count, so only a run takes one away. When the task is not kept,
        // 1 becomes 0x02000000 and it is deleted below; 2 becomes 0x02000001 and the last
        // ReleaseHold deletes it.
        next = (ran ? state - 1 : state) & ~Waiting;
        if (!keep) {
            next |= FreeRequested;
        }
    } while (!FProcessing.compare_exchange_weak(state, next));
    if ((next & CountMask) == 0 && (next & FreeRequested) != 0) {
        delete this;
    }
}

void TJxCustomTask::DoReady()
{
    // Finishing in a destructor ends the task even when OnReady raises, so its count is not left
    // standing.
    struct TFinish
    {
        TJxCustomTask &Task;
        ~TFinish() { Task.Finish(/*ran=*/true); }
    } finish{*this};
    // A task its owner freed meanwhile gets no OnReady: the owner has let it go.
    if ((FProcessing.load() & FreeRequested) == 0 && OnReady) {
        OnReady(*this);
    }
}

void TJxCustomTask::ReleaseParent() noexcept
{
    if (FParent != nullptr) {
        TJxCustomTask *parent = FParent;
        FParent = nullptr;
        parent->ReleaseHold();
    }
}

void TJxCustomTask::ReleaseHold() noexcept
{
    // fetch_sub answers the old value, hence the extra - 1. Waiting is tested too, since a queued
    // task is still to be taken by a thread.
    const std::int32_t next = FProcessing.fetch_sub(1) - 1;
    if ((next & (CountMask | Waiting)) == 0 && (next & FreeRequested) != 0) {
        delete this;
    }
}

void TJxCustomTask::DropRaiseRequest() noexcept
{
    delete FRaiseRequest.exchange(nullptr);
}

void TJxCustomTask::CheckRaiseRequest()
{
    // The exchange gives the request to one reader only, and the unique_ptr frees it while the
    // exception unwinds.
    std::unique_ptr<std::exception_ptr> request(FRaiseRequest.exchange(nullptr));
    if (request) {
        std::rethrow_exception(*request);
    }
}

void EThread::RaiseInThread(TJxCustomTask &task) const
{
    const std::thread::id thread = task.FThread.load();
    if (thread == std::thread::id()) {
        return;
    }
    if (thread == std::this_thread::get_id()) {
        Raise();
    }
    // A newer request replaces one not yet raised, which is deleted here.
    delete task.FRaiseRequest.exchange(new std::exception_ptr(Capture()));
}

} // namespace kelvara
