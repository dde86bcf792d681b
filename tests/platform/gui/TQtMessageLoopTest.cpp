/*
 * Runs a TQtMessageLoop inside Qt's event loop and checks which messages and timers reach their
 * targets, in what order and when. TRecorder targets append to a log shared within a test, and
 * their optional action posts, throws, waits or stops a timer from inside the handler. A test
 * posts or starts timers first and then calls WaitFor, since nothing is delivered until Qt's loop
 * runs. The last two tests use a second thread, which they join before they look at the results.
 */
#include "platform/gui/TQtMessageLoop.h"

#include "platform/messages/TCrossThreadPoster.h"
#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SoftCheck.h"

#include "support/WaitForEvents.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

// Runs Qt's event loop until `done` holds or `timeoutMs` passes; answers `done`.
using testing::WaitFor;

// Records (name, message, loop time) of what it receives; an optional action runs in the
// handler.
struct TDelivery
{
    char Name;
    std::uint32_t Msg;
    std::uint64_t WParam;
    std::int64_t Time;
};

class TRecorder : public TMessageTarget
{
public:
    TRecorder(TMessageLoop &loop, char name, std::vector<TDelivery> &log)
        : TMessageTarget(loop)
        , FName(name)
        , FLog(log)
    {}

    // Logs before it runs the action, so an action that throws still leaves its entry and one that
    // counts the log finds its own message in it.
    void HandleMessage(TMessage &message) override
    {
        FLog.push_back({FName, message.Msg, message.WParam, MessageLoop().Milliseconds()});
        if (Action) {
            Action(message);
        }
    }

    std::function<void(TMessage &)> Action;

private:
    char FName;
    // Owned by the test, which declares it before its recorders so that it outlives them.
    std::vector<TDelivery> &FLog;
};

// Turns the log into text such as "a1b2" for WM_USER + 1 to a and WM_USER + 2 to b. Codes below
// WM_USER would wrap round, as the subtraction is unsigned.
std::string Names(const std::vector<TDelivery> &log)
{
    std::string names;
    for (const TDelivery &r : log) {
        names += r.Name;
        names += std::to_string(r.Msg - WM_USER);
    }
    return names;
}

TEST(TQtMessageLoopTest, PostedMessagesArriveInPostingOrderAndNotAfterTheirTargetIsGone)
{
    TQtMessageLoop loop;
    std::vector<TDelivery> log;
    TRecorder a(loop, 'a', log);
    TRecorder b(loop, 'b', log);
    auto gone = std::make_unique<TRecorder>(loop, 'g', log);
    loop.PostMessage(a, WM_USER + 1);
    loop.PostMessage(*gone, WM_USER + 9);
    loop.PostMessage(b, WM_USER + 2);
    loop.PostMessage(a, WM_USER + 3);
    // Destroyed with message 9 still queued, which has to vanish without being delivered or
    // staying in the pending count.
    gone.reset();
    // Message 3 is already queued when b handles message 2, so the new message 4 comes after it.
    b.Action = [&](TMessage &) { loop.PostMessage(a, WM_USER + 4); };
    ASSERT_TRUE(WaitFor([&] { return log.size() >= 4; }));
    EXPECT_EQ(Names(log), "a1b2a3a4");
    EXPECT_EQ(loop.PendingMessageCount(), 0u);
}

TEST(TQtMessageLoopTest, AHandlerThatRaisesReachesTheHookAndLaterMessagesStillArrive)
{
    TQtMessageLoop loop;
    std::vector<std::string> reported;
    loop.SetExceptionHook([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            reported.emplace_back(e.what());
        }
    });
    std::vector<TDelivery> log;
    TRecorder a(loop, 'a', log);
    a.Action = [](TMessage &m) {
        if (m.Msg == WM_USER + 1) {
            throw std::runtime_error("broken");
        }
    };
    loop.PostMessage(a, WM_USER + 1);
    loop.PostMessage(a, WM_USER + 2);
    ASSERT_TRUE(WaitFor([&] { return log.size() >= 2; }));
    EXPECT_EQ(Names(log), "a1a2");
    EXPECT_EQ(reported, std::vector<std::string>{"broken"});
}

TEST(TQtMessageLoopTest, ANestedEventLoopKeepsDelivering)
{
    TQtMessageLoop loop;
    std::vector<TDelivery> log;
    TRecorder a(loop, 'a', log);
    a.Action = [&](TMessage &m) {
        if (m.Msg == WM_USER + 1) { // a modal dialog's loop, until the later messages arrived
            // The handler's own entry is the first of the three. Messages 2 and 3 have to arrive
            // while this handler still runs, or the wait times out.
            EXPECT_TRUE(WaitFor([&] { return log.size() >= 3; }));
        }
    };
    loop.PostMessage(a, WM_USER + 1);
    loop.PostMessage(a, WM_USER + 2);
    loop.PostMessage(a, WM_USER + 3);
    ASSERT_TRUE(WaitFor([&] { return log.size() >= 3; }));
    EXPECT_EQ(Names(log), "a1a2a3");
}

TEST(TQtMessageLoopTest, AnIntervalBeyondThePieceLimitFiresOnceAtItsDueTime)
{
    TQtMessageLoop loop(5);
    std::vector<TDelivery> log;
    TRecorder a(loop, 'a', log);
    const std::int64_t start = loop.Milliseconds();
    // With a piece limit of 5 ms, 12 ms take at least three pieces, such as 5, 5 and 2, yet only
    // one message may come of them.
    const TTimerId id = loop.StartTimer(a, 12, TTimerKind::OneShot);
    ASSERT_TRUE(WaitFor([&] { return !log.empty(); }));
    EXPECT_GE(log[0].Time - start, 12);
    EXPECT_EQ(log[0].Msg, WM_TIMER);
    EXPECT_EQ(log[0].WParam, id);
    EXPECT_EQ(loop.TimerCount(), 0u); // a one-shot timer ends by itself
    EXPECT_FALSE(loop.StopTimer(id));
    // Another 30 ms would hold two more periods of 12 ms, so a timer that wrongly repeated would
    // show in the log.
    const std::int64_t later = loop.Milliseconds() + 30;
    WaitFor([&] { return loop.Milliseconds() >= later; }, 1000);
    EXPECT_EQ(log.size(), 1u);
}

TEST(TQtMessageLoopTest, RepeatingTimersFireUntilStoppedAndIdsAreNeverReused)
{
    TQtMessageLoop loop;
    std::vector<TDelivery> log;
    TRecorder a(loop, 'a', log);
    const TTimerId first = loop.StartTimer(a, 0, TTimerKind::OneShot);
    const TTimerId repeating = loop.StartTimer(a, 0, TTimerKind::Repeating); // at least 1 ms
    EXPECT_GT(repeating, first);
    a.Action = [&](TMessage &m) {
        if (m.WParam == repeating && log.size() >= 4) {
            EXPECT_TRUE(loop.StopTimer(repeating)); // from its own handler
        }
    };
    ASSERT_TRUE(WaitFor([&] { return loop.TimerCount() == 0; }));
    ASSERT_GE(log.size(), 4u);
    // Starts at 2 because the first entry can be the one-shot timer's, and the gap between two
    // different timers may be 0 ms.
    for (std::size_t i = 2; i < log.size(); ++i) {
        EXPECT_GE(log[i].Time - log[i - 1].Time, 1);
    }
    // Both earlier timers have ended by now, yet their ids are not handed out again.
    EXPECT_GT(loop.StartTimer(a, 100, TTimerKind::OneShot), repeating);
    EXPECT_THROW(loop.StartTimer(a, -1, TTimerKind::OneShot), EArgumentException);
    EXPECT_EQ(loop.HighResolutionFrequency(), 1'000'000'000);
}

// At namespace scope because the handler that fills it is a lambda without captures.
std::vector<std::string> SoftChecks;

TEST(TQtMessageLoopTest, ACallFromAnotherThreadIsASoftCheckError)
{
    TQtMessageLoop loop;
    std::vector<TDelivery> log;
    TRecorder a(loop, 'a', log);
    const TSoftCheckHandler previous = SetSoftCheckHandler(
        [](const char *, int, const char *message) { SoftChecks.emplace_back(message); });
    // The join makes it safe to read SoftChecks afterwards. Each refused call reports once, which
    // makes two, and the refused timer gets the id 0.
    std::thread([&] {
        loop.PostMessage(a, WM_USER + 1);
        EXPECT_EQ(loop.StartTimer(a, 1, TTimerKind::OneShot), 0u);
    }).join();
    SetSoftCheckHandler(previous);
    EXPECT_EQ(SoftChecks.size(), 2u);
    EXPECT_EQ(loop.PendingMessageCount(), 0u);
    EXPECT_EQ(loop.TimerCount(), 0u);
}

TEST(TQtMessageLoopTest, PostsOfAnotherThreadArriveOnTheMainThreadInPostOrder)
{
    TQtMessageLoop loop;
    std::vector<TDelivery> log;
    TRecorder a(loop, 'a', log);
    std::vector<std::thread::id> threads;
    a.Action = [&](TMessage &) { threads.push_back(std::this_thread::get_id()); };
    TCrossThreadPoster first(a, WM_USER + 1);
    auto second = std::make_unique<TCrossThreadPoster>(a, WM_USER + 2);
    std::thread([&] {
        // Alternates between the posters to show that the order holds across them and not just
        // within one.
        first.Post();
        second->Post();
        first.Post();
    }).join();
    ASSERT_TRUE(WaitFor([&] { return log.size() >= 3; }));
    EXPECT_EQ(log[0].Msg, WM_USER + 1);
    EXPECT_EQ(log[1].Msg, WM_USER + 2);
    EXPECT_EQ(log[2].Msg, WM_USER + 1);
    EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));

    // A poster that is gone delivers nothing of what was pending.
    std::thread([&] {
        second->Post();
        first.Post();
    }).join();
    // Reset only after the join, so that its post is surely pending when the poster goes; of the
    // two posts just the one by first may arrive.
    second.reset();
    ASSERT_TRUE(WaitFor([&] { return log.size() >= 4; }));
    // Gives a stray message of the destroyed poster the chance to arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3].Msg, WM_USER + 1);
}

} // namespace
} // namespace kelvara
