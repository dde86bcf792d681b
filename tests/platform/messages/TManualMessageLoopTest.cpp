/*
 * Pins down how the manual loop orders posts, sends and timers under a clock that moves when a
 * test advances it. Recorders write each delivery, with its virtual time, to one shared log, and
 * the tests compare that log with the exact sequence expected. An optional action in a recorder
 * lets handlers post, start or stop timers, throw, destroy targets or advance time from inside a
 * delivery. Times run on within a test, so later expectations build on the earlier advances.
 */
#include "platform/messages/TManualMessageLoop.h"

#include "platform/messages/TMessageTarget.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// One delivery as a target saw it.
struct TSeen
{
    std::string Target;
    std::uint32_t Msg;
    std::uint64_t WParam;
    std::int64_t Time;

    bool operator==(const TSeen &) const = default;
};

using TLog = std::vector<TSeen>;

// Records every delivery in a shared log, then runs an optional action.
class TRecorder final : public TMessageTarget
{
public:
    // The log is held by reference and must outlive the recorder.
    TRecorder(TMessageLoop &loop, std::string name, TLog &log)
        : TMessageTarget(loop)
        , FName(std::move(name))
        , FLog(log)
    {}

    void HandleMessage(TMessage &message) override
    {
        // Logged before the action runs, because the action may destroy this recorder; nothing
        // after the call touches a member.
        FLog.push_back({FName, message.Msg, message.WParam, MessageLoop().Milliseconds()});
        if (OnMessage) {
            OnMessage(message);
        }
    }

    std::function<void(TMessage &)> OnMessage;

private:
    std::string FName;
    TLog &FLog;
};

class TManualMessageLoopTest : public ::testing::Test
{
protected:
    // Loop and log are declared before the recorders that refer to them, so they are built first
    // and destroyed last.
    TManualMessageLoop Loop;
    TLog Log;
    TRecorder A{Loop, "A", Log};
    TRecorder B{Loop, "B", Log};

    // The entry a firing leaves: a WM_TIMER message whose WParam is the timer's id.
    TSeen Timer(const std::string &target, TTimerId id, std::int64_t time)
    {
        return {target, WM_TIMER, id, time};
    }
};

TEST_F(TManualMessageLoopTest, PostedMessagesArriveInPostOrderWhenProcessed)
{
    A.OnMessage = [&](TMessage &m) {
        if (m.Msg == WM_USER + 1) {
            Loop.PostMessage(B, WM_USER + 9);
        }
    };
    Loop.PostMessage(A, WM_USER + 1, 11, -1);
    Loop.PostMessage(B, WM_USER + 2, 22);
    Loop.PostMessage(A, WM_USER + 3, 33);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Loop.PendingMessageCount(), 3u);

    Loop.ProcessMessages();
    // The message posted during delivery comes after all earlier ones, in the same call.
    EXPECT_EQ(Log,
              (TLog{{"A", WM_USER + 1, 11, 0},
                    {"B", WM_USER + 2, 22, 0},
                    {"A", WM_USER + 3, 33, 0},
                    {"B", WM_USER + 9, 0, 0}}));
    EXPECT_EQ(Loop.PendingMessageCount(), 0u);
}

TEST_F(TManualMessageLoopTest, SendDeliversAtOnceAndReturnsTheResult)
{
    // The result travels back through the message: -21 doubled gives the -42 that SendMessage
    // returns.
    A.OnMessage = [&](TMessage &m) { m.Result = m.LParam * 2; };
    Loop.PostMessage(A, WM_USER + 1);
    EXPECT_EQ(Loop.SendMessage(A, WM_USER + 2, 0, -21), -42);
    // The send overtook the queued post, which is still waiting.
    EXPECT_EQ(Log, (TLog{{"A", WM_USER + 2, 0, 0}}));
    EXPECT_EQ(Loop.PendingMessageCount(), 1u);
}

TEST_F(TManualMessageLoopTest, TimersFireInDueOrderAsVirtualTimeAdvances)
{
    const TTimerId t30 = Loop.StartTimer(A, 30, TTimerKind::OneShot);
    const TTimerId t10 = Loop.StartTimer(B, 10, TTimerKind::OneShot);
    const TTimerId t20 = Loop.StartTimer(A, 20, TTimerKind::OneShot);
    const TTimerId t10b = Loop.StartTimer(A, 10, TTimerKind::OneShot);

    // Stops 1 ms short of the earliest timers, to show that nothing fires early; the next advance
    // runs from 9 to 25.
    Loop.AdvanceTime(9);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Loop.Milliseconds(), 9);

    // Each handler sees the clock at its due time; equal due times fire in start order.
    Loop.AdvanceTime(16);
    EXPECT_EQ(Log, (TLog{Timer("B", t10, 10), Timer("A", t10b, 10), Timer("A", t20, 20)}));
    EXPECT_EQ(Loop.Milliseconds(), 25);

    // Jumps from 25 to 1025, yet the timer due at 30 still sees 30 on the clock.
    Loop.AdvanceTime(1000);
    EXPECT_EQ(Log.back(), Timer("A", t30, 30));
    EXPECT_EQ(Log.size(), 4u);
    EXPECT_EQ(Loop.Milliseconds(), 1025);
    // One-shot timers end once fired.
    EXPECT_EQ(Loop.TimerCount(), 0u);
    EXPECT_FALSE(Loop.StopTimer(t30));
}

TEST_F(TManualMessageLoopTest, RepeatingTimersFireOncePerElapsedInterval)
{
    const TTimerId every10 = Loop.StartTimer(A, 10, TTimerKind::Repeating);
    const TTimerId every25 = Loop.StartTimer(B, 25, TTimerKind::Repeating);

    // At 50 both timers are due and the one started first leads, although the other has been
    // waiting for that time since 25.
    Loop.AdvanceTime(55);
    EXPECT_EQ(Log,
              (TLog{Timer("A", every10, 10),
                    Timer("A", every10, 20),
                    Timer("B", every25, 25),
                    Timer("A", every10, 30),
                    Timer("A", every10, 40),
                    Timer("A", every10, 50),
                    Timer("B", every25, 50)}));

    Log.clear();
    Loop.AdvanceTime(5);
    EXPECT_EQ(Log, (TLog{Timer("A", every10, 60)}));
    EXPECT_TRUE(Loop.StopTimer(every10));
    EXPECT_FALSE(Loop.StopTimer(every10));

    // A zero repeat interval counts as 1 ms rather than firing for ever.
    Log.clear();
    // Stopped so that its firing at 75 plays no part; the clock stands at 60, which puts the next
    // three firings at 61, 62 and 63.
    Loop.StopTimer(every25);
    const TTimerId every0 = Loop.StartTimer(A, 0, TTimerKind::Repeating);
    Loop.AdvanceTime(3);
    EXPECT_EQ(Log, (TLog{Timer("A", every0, 61), Timer("A", every0, 62), Timer("A", every0, 63)}));
}

TEST_F(TManualMessageLoopTest, HandlersStartAndStopTimersWithImmediateEffect)
{
    // Declared ahead of the handler, which captures them by reference and fills in the ids while
    // time advances.
    TTimerId stopped = 0;
    TTimerId now = 0;
    TTimerId later = 0;
    TTimerId tooLate = 0;
    const TTimerId first = Loop.StartTimer(A, 10, TTimerKind::OneShot);
    stopped = Loop.StartTimer(B, 10, TTimerKind::OneShot);
    A.OnMessage = [&](TMessage &m) {
        if (m.WParam == first) {
            EXPECT_TRUE(Loop.StopTimer(stopped));
            now = Loop.StartTimer(A, 0, TTimerKind::OneShot);
            later = Loop.StartTimer(A, 5, TTimerKind::OneShot);
            tooLate = Loop.StartTimer(A, 11, TTimerKind::OneShot);
            Loop.PostMessage(B, WM_USER);
        }
    };

    // The handler runs at 10, so its timers fall due at 10, 15 and 21. The advance ends at 20,
    // which leaves the last one for the extra millisecond below.
    Loop.AdvanceTime(20);
    // The post from the first handler is delivered before the next timer at the same time.
    EXPECT_EQ(Log,
              (TLog{Timer("A", first, 10),
                    {"B", WM_USER, 0, 10},
                    Timer("A", now, 10),
                    Timer("A", later, 15)}));
    Log.clear();
    Loop.AdvanceTime(1);
    EXPECT_EQ(Log, (TLog{Timer("A", tooLate, 21)}));
}

TEST_F(TManualMessageLoopTest, RepeatingTimerStopsItselfInItsHandler)
{
    int firings = 0;
    A.OnMessage = [&](TMessage &m) {
        // Fires at 10, 20 and 30; stopped during the third, it must not be armed again for the 70
        // ms that remain.
        if (++firings == 3) {
            EXPECT_TRUE(Loop.StopTimer(m.WParam));
        }
    };
    Loop.StartTimer(A, 10, TTimerKind::Repeating);
    Loop.AdvanceTime(100);
    EXPECT_EQ(firings, 3);
    EXPECT_EQ(Loop.TimerCount(), 0u);
}

// The timer is started first but the post is delivered first: waiting posts go before timers that
// are due, and the clock need not move.
TEST_F(TManualMessageLoopTest, ZeroIntervalOneShotFiresInProcessMessages)
{
    const TTimerId id = Loop.StartTimer(A, 0, TTimerKind::OneShot);
    Loop.PostMessage(B, WM_USER);
    Loop.ProcessMessages();
    EXPECT_EQ(Log, (TLog{{"B", WM_USER, 0, 0}, Timer("A", id, 0)}));
    EXPECT_EQ(Loop.Milliseconds(), 0);
}

TEST_F(TManualMessageLoopTest, ExceptionsInHandlersAreReportedAndTheLoopContinues)
{
    std::vector<std::string> reported;
    Loop.SetExceptionHook([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Exception &e) {
            reported.push_back(e.what());
        } catch (...) {
            reported.push_back("other");
        }
    });
    A.OnMessage = [&](TMessage &m) {
        // Set before the throws, so the 0 that SendMessage returns below shows that a failed
        // handler's result is dropped.
        m.Result = 5;
        if (m.Msg == WM_USER + 1) {
            throw EConvertError(std::string_view("bad value"));
        }
        if (m.Msg == WM_TIMER) {
            throw 42;
        }
    };

    Loop.PostMessage(A, WM_USER + 1);
    Loop.PostMessage(B, WM_USER + 2);
    Loop.StartTimer(A, 10, TTimerKind::Repeating);
    // Delivers both posts at 0 and then the timer at 10 and 20. The hook thus hears one "bad
    // value" and two "other" before the sends, the first of which adds the last "bad value".
    Loop.AdvanceTime(20);
    EXPECT_EQ(Loop.SendMessage(A, WM_USER + 1), 0);
    EXPECT_EQ(Loop.SendMessage(A, WM_USER + 3), 5);

    EXPECT_EQ(reported, (std::vector<std::string>{"bad value", "other", "other", "bad value"}));
    // Six deliveries: two posts, two firings and two sends. A handler that throws has already
    // logged its message.
    ASSERT_EQ(Log.size(), 6u);
    EXPECT_EQ(Log[1].Target, "B");
    EXPECT_EQ(Log[3].Time, 20);

    // A failing hook does not break the loop either.
    Loop.SetExceptionHook([](std::exception_ptr) { throw 1; });
    EXPECT_EQ(Loop.SendMessage(A, WM_USER + 1), 0);
}

TEST_F(TManualMessageLoopTest, DestroyedTargetLosesItsPostsAndTimers)
{
    auto gone = std::make_unique<TRecorder>(Loop, "gone", Log);
    Loop.PostMessage(*gone, WM_USER + 1);
    Loop.PostMessage(A, WM_USER + 2);
    Loop.PostMessage(*gone, WM_USER + 3);
    Loop.StartTimer(*gone, 10, TTimerKind::Repeating);
    const TTimerId kept = Loop.StartTimer(A, 10, TTimerKind::OneShot);
    // Takes two of the three posts and the repeating timer with it, which leaves one of each for
    // A.
    gone.reset();
    EXPECT_EQ(Loop.PendingMessageCount(), 1u);
    EXPECT_EQ(Loop.TimerCount(), 1u);

    Loop.AdvanceTime(30);
    EXPECT_EQ(Log, (TLog{{"A", WM_USER + 2, 0, 0}, Timer("A", kept, 10)}));
}

TEST_F(TManualMessageLoopTest, TargetDestroyedByAHandlerGetsNothingMore)
{
    auto victim = std::make_unique<TRecorder>(Loop, "victim", Log);
    // The victim also ends itself from its own timer handler, on its first firing.
    victim->OnMessage = [&](TMessage &m) {
        if (m.Msg == WM_TIMER) {
            victim.reset();
        }
    };
    // Idle in the first half, where A receives nothing; in the second half it destroys the new
    // victim.
    A.OnMessage = [&](TMessage &) { victim.reset(); };
    const TTimerId id = Loop.StartTimer(*victim, 10, TTimerKind::Repeating);
    Loop.StartTimer(B, 10, TTimerKind::OneShot);
    Loop.AdvanceTime(15);
    EXPECT_EQ(Log[0], Timer("victim", id, 10));
    // The repeating timer went with its target, and B's one-shot, due at the same time, has fired.
    EXPECT_EQ(Loop.TimerCount(), 0u);

    victim = std::make_unique<TRecorder>(Loop, "victim", Log);
    Loop.PostMessage(A, WM_USER);
    Loop.PostMessage(*victim, WM_USER);
    Loop.StartTimer(*victim, 0, TTimerKind::OneShot);
    Log.clear();
    // A's post is handled first and destroys the victim, so its queued post and its due timer both
    // vanish.
    Loop.ProcessMessages();
    EXPECT_EQ(Log, (TLog{{"A", WM_USER, 0, 15}}));
}

TEST_F(TManualMessageLoopTest, InvalidArgumentsRaise)
{
    TManualMessageLoop other;
    // Registered with another loop, so `Loop` must refuse to post, send or start a timer for it.
    TRecorder stranger(other, "stranger", Log);
    EXPECT_THROW(Loop.StartTimer(A, -1, TTimerKind::OneShot), EArgumentException);
    EXPECT_THROW(Loop.AdvanceTime(-1), EArgumentException);
    EXPECT_THROW(Loop.PostMessage(stranger, WM_USER), EArgumentException);
    EXPECT_THROW(Loop.SendMessage(stranger, WM_USER), EArgumentException);
    EXPECT_THROW(Loop.StartTimer(stranger, 1, TTimerKind::OneShot), EArgumentException);
    EXPECT_TRUE(Log.empty());
}

TEST_F(TManualMessageLoopTest, EndlessWorkWithoutTheClockMovingRaisesStall)
{
    Loop.SetStallLimit(100);
    A.OnMessage = [&](TMessage &) { Loop.PostMessage(A, WM_USER); };
    Loop.PostMessage(A, WM_USER);
    EXPECT_THROW(Loop.ProcessMessages(), EMessageLoopStall);
    // The limit allows 100 deliveries at one clock time; the message posted by the last of them is
    // still queued when the loop raises.
    EXPECT_EQ(Log.size(), 100u);
    EXPECT_EQ(Loop.PendingMessageCount(), 1u);

    A.OnMessage = [&](TMessage &) { Loop.StartTimer(A, 0, TTimerKind::OneShot); };
    // The leftover post starts the first zero timer, and each firing starts the next, so the clock
    // never leaves 0.
    EXPECT_THROW(Loop.AdvanceTime(5), EMessageLoopStall);
    EXPECT_EQ(Loop.Milliseconds(), 0);

    // Many firings are fine while the clock moves between them.
    Loop.RemoveTarget(A);
    Log.clear();
    A.OnMessage = nullptr;
    Loop.StartTimer(A, 1, TTimerKind::Repeating);
    Loop.AdvanceTime(1000);
    // Ten times the stall limit, but with one firing per millisecond the limit is never reached.
    EXPECT_EQ(Log.size(), 1000u);
}

TEST_F(TManualMessageLoopTest, ClockNeverGoesBackWhenAHandlerAdvancesIt)
{
    A.OnMessage = [&](TMessage &) { Loop.AdvanceTime(100); };
    Loop.StartTimer(A, 10, TTimerKind::OneShot);
    Loop.StartTimer(B, 50, TTimerKind::OneShot);
    // A's handler at 10 advances to 110 from inside this call, and B fires at 50 on the way. The
    // outer call was to end at 20 and must leave the clock at 110.
    Loop.AdvanceTime(20);
    EXPECT_EQ(Loop.Milliseconds(), 110);
    EXPECT_EQ(Log.back().Target, "B");
    EXPECT_EQ(Log.back().Time, 50);
}

} // namespace
} // namespace kelvara
