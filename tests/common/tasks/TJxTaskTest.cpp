/*
 * Follows pool tasks through waiting, running, cancelling, the hand-back to the main thread and
 * their end. Tasks and tests meet on a shared board: a step is recorded there as text with its
 * thread, and a task can wait for a gate that the test opens with another record, so the order of
 * events is forced and not timed. OnReadyDirect is recorded by the pool thread, while OnReady
 * needs the test to process the loop. The fixture stops the pool at the end and requires that no
 * task is left, so a test that keeps a task alive has to free it.
 */
#include "common/tasks/TJxCustomTask.h"
#include "common/tasks/TJxThreadPool.h"
#include "common/tasks/TaskPool.h"
#include "common/tasks/ThreadExceptions.h"
#include "platform/messages/TManualMessageLoop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

// What the tasks of one test did, in order, and the thread each step ran on. Threads
// record; the test waits for a record instead of sleeping.
class TBoard
{
public:
    // Both lists grow under the same lock, so an index found in one is valid in the other. All
    // waiters are woken because each may be waiting for a different text.
    void Record(const std::string &what)
    {
        const std::lock_guard lock(FLock);
        FEvents.push_back(what);
        FThreads.push_back(std::this_thread::get_id());
        FChanged.notify_all();
    }
    // Waits until `what` is recorded, after the first `after` when that is given.
    void WaitFor(const std::string &what, const std::string &after = "")
    {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] {
            // With "idle", "x ready direct", "idle" on the board, waiting for "idle" after "x
            // ready direct" finds that at 1, searches from 2 and ignores the first "idle". If the
            // earlier record is missing, the index is -1 and the start 0, which the test for a
            // start above 0 refuses.
            const int from = after.empty() ? 0 : IndexLocked(after) + 1;
            return (after.empty() || from > 0) && IndexLocked(what, from) >= 0;
        });
    }
    // A gate is just a record, so it stays open and may be opened before the task gets to it.
    void Open(const std::string &gate) { Record("open " + gate); }
    // A task's wait for the test to open `gate`.
    void Pass(const std::string &gate) { WaitFor("open " + gate); }

    bool Has(const std::string &what)
    {
        const std::lock_guard lock(FLock);
        return IndexLocked(what) >= 0;
    }
    // Gives an id that belongs to no thread when nothing was recorded, so comparing it with a real
    // thread fails.
    std::thread::id ThreadOf(const std::string &what)
    {
        const std::lock_guard lock(FLock);
        const int index = IndexLocked(what);
        return index >= 0 ? FThreads[index] : std::thread::id();
    }
    // The events that start with `prefix`, in order.
    std::vector<std::string> Events(const std::string &prefix = "")
    {
        const std::lock_guard lock(FLock);
        std::vector<std::string> events;
        for (const std::string &event : FEvents) {
            // Searching backwards from position 0 can match only at the start of the text. The
            // empty default prefix matches everything.
            if (event.rfind(prefix, 0) == 0) {
                events.push_back(event);
            }
        }
        return events;
    }

private:
    // The caller must hold FLock. The mutex cannot be locked twice by one thread, so the public
    // methods use this instead of calling each other. The index counts from the start of the list,
    // whatever `from` is.
    int IndexLocked(const std::string &what, int from = 0) const
    {
        const auto found = std::find(FEvents.begin() + from, FEvents.end(), what);
        return found == FEvents.end() ? -1 : static_cast<int>(found - FEvents.begin());
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::string> FEvents;
    std::vector<std::thread::id> FThreads;
};

// Counts the tasks that exist. It is atomic because tasks are destroyed on pool threads as well as
// on the main thread.
std::atomic<int> Instances{0};

// Records its steps on the board: "<name> start", "<name> end", "<name> cancelled",
// "<name> ready", "<name> ready direct", "<name> destroyed". Work runs inside Execute.
class TTestTask final : public TJxTask
{
public:
    TTestTask(TBoard &board, std::string name, std::function<void(TTestTask &)> work = {})
        : FBoard(board)
        , FName(std::move(name))
        , FWork(std::move(work))
    {
        ++Instances;
    }

    const char *ClassName() const noexcept override { return "TTestTask"; }
    const std::string &Name() const { return FName; }
    TBoard &Board() { return FBoard; }
    // Makes OnReady and OnReadyDirect record.
    TTestTask &Reporting()
    {
        OnReady = [](TJxCustomTask &sender) {
            auto &task = static_cast<TTestTask &>(sender);
            // The different text tells a test whether the task was already marked as cancelled
            // when its hand-back ran.
            task.FBoard.Record(task.FName + (task.Cancelled() ? " ready cancelled" : " ready"));
        };
        OnReadyDirect = [](TJxCustomTask &sender) {
            auto &task = static_cast<TTestTask &>(sender);
            task.FBoard.Record(task.FName + " ready direct");
        };
        return *this;
    }

protected:
    // Not public, so a test cannot delete a task and has to end it through Free or leave it to the
    // pool. The record comes before the count goes down, so seeing "destroyed" does not yet mean
    // that Instances has changed; TearDown reads it after the pool has stopped.
    ~TTestTask() override
    {
        FBoard.Record(FName + " destroyed");
        --Instances;
    }
    // When the work throws, "end" is not recorded. Tests use its absence to tell a broken-off run
    // from a finished one.
    void Execute() override
    {
        FBoard.Record(FName + " start");
        if (FWork) {
            FWork(*this);
        }
        FBoard.Record(FName + " end");
    }
    void DoCancelled() override { FBoard.Record(FName + " cancelled"); }

private:
    // Held by reference, so the board must outlive the task, including the record made by its
    // destructor.
    TBoard &FBoard;
    std::string FName;
    std::function<void(TTestTask &)> FWork;
};

// Work that waits until the test opens the gate named like the task.
void WaitForGate(TTestTask &task)
{
    task.Board().Pass(task.Name());
}

// Work that loops at its cancellation point until it is cancelled.
void LoopUntilCancelled(TTestTask &task)
{
    // Tells the test that the run has reached its loop, so that a Cancel from then on meets a
    // running task.
    task.Board().Record(task.Name() + " looping");
    try {
        while (true) {
            task.CheckCancelled();
            std::this_thread::yield();
        }
    } catch (const EThreadCancel &e) {
        task.Board().Record(task.Name() + " raised " + e.what());
        // The exception has to go on to the pool thread. If it ended here, Execute would return
        // normally and record an "end".
        throw;
    }
}

// Linux lists one entry in this directory for each thread of the process.
std::size_t ThreadsOfProcess()
{
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

class TJxTaskTest : public ::testing::Test
{
protected:
    void StartPool(std::int32_t threads)
    {
        StartTaskPool(FLoop, threads);
        // Set before the first task starts, so no "idle" is missed. Tests wait for this record to
        // know that the pool has finished its work.
        TaskPool()->OnIdle = [this](TJxThreadPool &) { FBoard.Record("idle"); };
    }
    void TearDown() override
    {
        // Stopping comes first, because tasks may still be ending on pool threads before that.
        // Tests that have stopped the pool themselves pass through here a second time.
        StopTaskPool();
        EXPECT_EQ(Instances.load(), 0);
    }
    // Returns a plain pointer. Once started, a task may be destroyed by the pool, so a test may
    // use the pointer later only if it keeps the task alive or knows that it cannot have ended
    // yet.
    TTestTask *Task(const std::string &name, std::function<void(TTestTask &)> work = {})
    {
        return new TTestTask(FBoard, name, std::move(work));
    }

    TManualMessageLoop FLoop;
    TBoard FBoard;
};

// The most tasks between their "start" and "end" at once, by the board's order.
int MostRunning(const std::vector<std::string> &events)
{
    int running = 0;
    int most = 0;
    for (const std::string &event : events) {
        if (event.ends_with(" start")) {
            most = std::max(most, ++running);
        } else if (event.ends_with(" end")) {
            --running;
        }
    }
    return most;
}

std::vector<std::string> Starts(TBoard &board)
{
    std::vector<std::string> starts;
    for (const std::string &event : board.Events("t")) {
        if (event.ends_with(" start")) {
            // Cuts off the six characters of " start", so "t10 start" becomes "t10".
            starts.push_back(event.substr(0, event.size() - 6));
        }
    }
    return starts;
}

TEST_F(TJxTaskTest, TwoThreadsRunTenTasksAtMostTwoAtATimeInStartOrder)
{
    StartPool(2);
    for (int i = 1; i <= 9; ++i) {
        Task("t" + std::to_string(i), WaitForGate)->Start();
    }
    FBoard.WaitFor("t1 start");
    FBoard.WaitFor("t2 start");
    // StartFirst goes ahead of the tasks still waiting.
    Task("t10", WaitForGate)->StartFirst();
    // The first two are already running, so StartFirst puts t10 third, ahead of t3 to t9.
    const std::vector<std::string> expected = {
        "t1", "t2", "t10", "t3", "t4", "t5", "t6", "t7", "t8", "t9"};
    // Each task that ends lets exactly the next waiting one start.
    for (std::size_t i = 0; i + 2 < expected.size(); ++i) {
        const std::string next = expected[i + 2] + " start";
        // Both threads are held at closed gates here, so a start already on the board would mean a
        // third task running.
        EXPECT_FALSE(FBoard.Has(next));
        FBoard.Open(expected[i]);
        FBoard.WaitFor(next);
    }
    FBoard.Open("t8");
    FBoard.Open("t9");
    FBoard.WaitFor("t8 destroyed");
    FBoard.WaitFor("t9 destroyed");

    std::vector<std::string> starts = Starts(FBoard);
    // The first two tasks start on different threads and may be recorded in either order. Only
    // these two are sorted; the rest must match as recorded.
    std::sort(starts.begin(), starts.begin() + 2);
    EXPECT_EQ(starts, expected);
    EXPECT_EQ(MostRunning(FBoard.Events()), 2);
}

TEST_F(TJxTaskTest, ATaskStartedWhileTheLastThreadEndsStillRuns)
{
    // Each start races with the ending of the one thread that ran the task before; a task
    // left waiting would stop the test at its timeout.
    StartPool(1);
    constexpr int Count = 2000;
    for (int i = 0; i < Count; ++i) {
        Task("r" + std::to_string(i))->Start();
    }
    for (int i = 0; i < Count; ++i) {
        // The loop is never processed here: a task without OnReady that is not kept alive ends on
        // its pool thread.
        FBoard.WaitFor("r" + std::to_string(i) + " destroyed");
    }
}

TEST_F(TJxTaskTest, ACancelledWaitingTaskNeverRunsAndTheThreadThatTakesItDestroysIt)
{
    StartPool(1);
    Task("busy", WaitForGate)->Start();
    FBoard.WaitFor("busy start");
    TTestTask *waiting = Task("waiting");
    waiting->Start();
    // The pool's one thread is held by the first task, so this one is still waiting and the
    // pointer stays valid for both calls.
    waiting->Cancel();
    waiting->Cancel();
    // The second Cancel has no effect, and DoCancelled ran on the thread that called Cancel.
    EXPECT_EQ(FBoard.Events("waiting cancelled").size(), 1u);
    EXPECT_EQ(FBoard.ThreadOf("waiting cancelled"), std::this_thread::get_id());

    FBoard.Open("busy");
    FBoard.WaitFor("waiting destroyed");
    EXPECT_FALSE(FBoard.Has("waiting start"));
    EXPECT_EQ(FBoard.ThreadOf("waiting destroyed"), FBoard.ThreadOf("busy start"));
}

TEST_F(TJxTaskTest, FreeEndsATaskAtOnceOrWhenItsRunOrHandBackIsOver)
{
    StartPool(1);
    // Idle: at once, without DoCancelled.
    TTestTask *idle = Task("idle");
    // Keeping a task alive stops the pool from ending it but does not hold back Free.
    idle->SetKeepAliveWhenReady(true);
    idle->Free();
    EXPECT_TRUE(FBoard.Has("idle destroyed"));

    // Running: the run finishes, then the thread destroys the task, with no hand-back.
    TTestTask *running = &Task("running", WaitForGate)->Reporting();
    running->SetKeepAliveWhenReady(true);
    running->Start();
    FBoard.WaitFor("running start");
    // Waiting: cancelled, and destroyed by the thread that takes it.
    TTestTask *waiting = Task("waiting");
    waiting->SetKeepAliveWhenReady(true);
    waiting->Start();
    // Freed while the first task still holds the only thread, so it is sure to be waiting at this
    // point.
    waiting->Free();
    running->Free();
    // Free came back without waiting for the run, which is still held at its gate.
    EXPECT_FALSE(FBoard.Has("running destroyed"));
    EXPECT_TRUE(FBoard.Has("waiting cancelled"));
    FBoard.Open("running");
    FBoard.WaitFor("running destroyed");
    FBoard.WaitFor("waiting destroyed");
    // Runs whatever hand-back might have been queued; otherwise the missing "ready" would prove
    // nothing.
    FLoop.ProcessMessages();
    EXPECT_FALSE(FBoard.Has("running ready"));
    EXPECT_FALSE(FBoard.Has("waiting start"));

    // Waiting for its hand-back: destroyed there, without OnReady.
    TTestTask *handedBack = &Task("handed back")->Reporting();
    handedBack->SetKeepAliveWhenReady(true);
    handedBack->Start();
    // Waits for an "idle" that follows this task's own record, since one from the earlier tasks
    // may already be there. By then the run is over and the hand-back is waiting in the loop.
    FBoard.WaitFor("idle", "handed back ready direct");
    handedBack->Free();
    // The queued hand-back still refers to the task, so Free leaves the end to it.
    EXPECT_FALSE(FBoard.Has("handed back destroyed"));
    FLoop.ProcessMessages();
    EXPECT_TRUE(FBoard.Has("handed back destroyed"));
    EXPECT_FALSE(FBoard.Has("handed back ready"));
}

TEST_F(TJxTaskTest, ATaskWhoseExecuteRaisesIsDestroyedWithoutHandBackAndTheNextOneRuns)
{
    StartPool(1);
    Task("busy", WaitForGate)->Start();
    FBoard.WaitFor("busy start");
    // Both tasks are queued behind the busy one, so the failing task runs first and the same
    // single thread has to take the next one after the exception.
    Task("failing", [](TTestTask &) { throw std::runtime_error("broken"); })->Reporting().Start();
    Task("next")->Reporting().Start();
    FBoard.Open("busy");
    FBoard.WaitFor("idle", "next ready direct");
    EXPECT_TRUE(FBoard.Has("failing destroyed"));
    FLoop.ProcessMessages();
    EXPECT_TRUE(FBoard.Has("next ready"));
    // Not kept alive, so it ends after its OnReady in the loop's step.
    EXPECT_TRUE(FBoard.Has("next destroyed"));
    EXPECT_FALSE(FBoard.Has("failing ready direct"));
    EXPECT_FALSE(FBoard.Has("failing ready"));
}

TEST_F(TJxTaskTest, ARunningTaskThatAllowsItEndsWithTheCancelExceptionAtItsCancellationPoint)
{
    StartPool(2);
    TTestTask *task = &Task("looping", LoopUntilCancelled)->Reporting();
    task->SetKeepAliveWhenReady(true);
    // With this permission CheckCancelled raises the exception in a cancelled task. Without it, as
    // in the second half, it returns and the run goes on.
    task->SetAllowForcedCancelling(true);
    task->Start();
    // Cancelling before this record could catch the task while it is still waiting, which is a
    // different case.
    FBoard.WaitFor("looping looping");
    task->Cancel();
    FBoard.WaitFor("idle");
    EXPECT_TRUE(FBoard.Has("looping raised TTestTask was cancelled."));
    EXPECT_FALSE(FBoard.Has("looping end"));
    // DoCancelled belongs to tasks cancelled while waiting. A running task is told through its
    // cancellation point instead.
    EXPECT_FALSE(FBoard.Has("looping cancelled"));
    FLoop.ProcessMessages();
    EXPECT_FALSE(FBoard.Has("looping ready direct"));
    EXPECT_FALSE(FBoard.Has("looping ready"));
    // Reading the state is possible because the task is kept alive. A run broken off by cancelling
    // does not count as ready.
    EXPECT_FALSE(task->Ready());
    task->Free();

    // Without the permission the cancellation point lets the run go on; the run, once
    // cancelled, is not ready.
    TTestTask *patient = &Task("patient", [](TTestTask &self) {
                              // Waits for a record made after Cancel has returned, so the
                              // cancellation point is sure to see the cancelled state.
                              self.Board().WaitFor("patient cancelled by the test");
                              self.CheckCancelled();
                          })->Reporting();
    patient->SetKeepAliveWhenReady(true);
    patient->Start();
    FBoard.WaitFor("patient start");
    patient->Cancel();
    FBoard.Record("patient cancelled by the test");
    FBoard.WaitFor("patient end");
    // The thread may or may not have let go of the task by now. Free covers both cases, so the
    // test waits for the record instead of expecting it at once.
    patient->Free();
    FBoard.WaitFor("patient destroyed");
    FLoop.ProcessMessages();
    EXPECT_FALSE(FBoard.Has("patient ready"));
}

TEST_F(TJxTaskTest, OnReadyRunsOnTheMainThreadInTheLoopsNextStepEvenWhenCancelledAfterTheRun)
{
    StartPool(2);
    TTestTask *task = &Task("task")->Reporting();
    task->SetKeepAliveWhenReady(true);
    task->Start();
    // The run is over and its hand-back is queued, but nothing has processed the loop yet, so
    // OnReady cannot have run.
    FBoard.WaitFor("idle");
    EXPECT_TRUE(FBoard.Has("task ready direct"));
    EXPECT_NE(FBoard.ThreadOf("task ready direct"), std::this_thread::get_id());
    EXPECT_FALSE(FBoard.Has("task ready"));
    // Comes between the run and its hand-back. It is too late for DoCancelled, but the mark is set
    // and OnReady sees it.
    task->Cancel();
    EXPECT_FALSE(FBoard.Has("task cancelled"));

    FLoop.ProcessMessages();
    EXPECT_TRUE(FBoard.Has("task ready cancelled"));
    // Has compares whole texts, so neither "task ready cancelled" nor "task ready direct" counts
    // as "task ready".
    EXPECT_FALSE(FBoard.Has("task ready"));
    EXPECT_EQ(FBoard.ThreadOf("task ready cancelled"), std::this_thread::get_id());
    EXPECT_TRUE(task->Ready());
    EXPECT_FALSE(task->Processing());
    task->Free();
}

TEST_F(TJxTaskTest, CancelPassesOnToTheSubTasksAndAParentStaysUntilItsChildsRunEnds)
{
    StartPool(1);
    TTestTask *parent = Task("parent", WaitForGate);
    parent->SetKeepAliveWhenReady(true);
    TTestTask *sub = Task("sub");
    sub->SetKeepAliveWhenReady(true);
    // The sub task is attached but never started itself, so it can be cancelled only through the
    // parent.
    parent->AddSubTaskExecuting(*sub);
    parent->Start();
    FBoard.WaitFor("parent start");
    // The parent is running and gets no DoCancelled of its own, while the sub task, which is not
    // running, does.
    parent->Cancel();
    EXPECT_TRUE(FBoard.Has("sub cancelled"));
    EXPECT_FALSE(FBoard.Has("parent cancelled"));
    FBoard.Open("parent");
    FBoard.WaitFor("idle");
    sub->Free();

    TTestTask *owner = Task("owner");
    owner->SetKeepAliveWhenReady(true);
    TTestTask *child = Task("child", WaitForGate);
    child->SetParent(owner);
    child->Start();
    FBoard.WaitFor("child start");
    // An idle task would be destroyed at once by Free. Here the running child still needs its
    // parent, so the owner stays until that run has ended.
    owner->Free();
    EXPECT_FALSE(FBoard.Has("owner destroyed"));
    FBoard.Open("child");
    FBoard.WaitFor("owner destroyed");
    FBoard.WaitFor("child destroyed");
    parent->Free();
}

TEST_F(TJxTaskTest, StopTaskPoolCancelsAndWaitsForTheRunningTaskAndLeavesNoThread)
{
    // A sanitizer runtime starts a helper thread of its own when the process
    // creates its first thread; let that happen before counting.
    std::thread([] {}).join();
    const std::size_t threadsBefore = ThreadsOfProcess();
    StartPool(1);
    TTestTask *running = Task("running", LoopUntilCancelled);
    running->SetAllowForcedCancelling(true);
    running->Start();
    // Queued behind the looping task on a pool of one thread, so it is still waiting when the pool
    // stops.
    Task("waiting")->Reporting().Start();
    FBoard.WaitFor("running looping");
    // The looping task ends only by being cancelled, so this call returns only if stopping cancels
    // it. Neither task is kept alive, so both must be gone afterwards without a Free.
    StopTaskPool();

    EXPECT_EQ(TaskPool(), nullptr);
    EXPECT_TRUE(FBoard.Has("running raised TTestTask was cancelled."));
    EXPECT_TRUE(FBoard.Has("running destroyed"));
    EXPECT_TRUE(FBoard.Has("waiting cancelled"));
    EXPECT_TRUE(FBoard.Has("waiting destroyed"));
    EXPECT_FALSE(FBoard.Has("waiting start"));
    EXPECT_EQ(ThreadsOfProcess(), threadsBefore);

    // Later starts end at once as cancelled runs.
    Task("late")->Start();
    // Checked without waiting, because with no pool left the whole end of the task happens inside
    // Start.
    EXPECT_TRUE(FBoard.Has("late destroyed"));
    EXPECT_FALSE(FBoard.Has("late start"));
}

TEST_F(TJxTaskTest, StopTaskPoolEndsQueuedHandBacksWithoutOnReady)
{
    StartPool(2);
    Task("self")->Reporting().Start();
    TTestTask *kept = &Task("kept")->Reporting();
    kept->SetKeepAliveWhenReady(true);
    kept->Start();
    FBoard.WaitFor("self ready direct");
    FBoard.WaitFor("kept ready direct");
    // Waits for an "idle" after each of the two records, so both runs are over and both hand-backs
    // are queued before the pool stops.
    FBoard.WaitFor("idle", "self ready direct");
    FBoard.WaitFor("idle", "kept ready direct");
    StopTaskPool();
    // Stopping ends a task that nobody keeps, but leaves the kept one to the test.
    EXPECT_TRUE(FBoard.Has("self destroyed"));
    EXPECT_FALSE(FBoard.Has("kept destroyed"));
    // Ready tells that the run was completed, not that OnReady was called.
    EXPECT_TRUE(kept->Ready());
    EXPECT_FALSE(kept->Processing());
    kept->Free();
    // Processes the loop after the kept task has been freed, so a hand-back message still queued
    // must neither call OnReady nor touch the task.
    FLoop.ProcessMessages();
    EXPECT_FALSE(FBoard.Has("self ready"));
    EXPECT_FALSE(FBoard.Has("kept ready"));
}

} // namespace
} // namespace kelvara
