/*
 * Runs the one-shot and delay timers on a manual loop installed as the current one, so that
 * intervals pass by advancing virtual time. The fixture installs the loop before a test body and
 * removes it afterwards, before the loop itself is destroyed.
 */
#include "platform/messages/TJxTimerOneShot.h"

#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

struct TimerTest : ::testing::Test
{
    TManualMessageLoop Loop;
    int Fired = 0;

    TimerTest() { SetCurrentMessageLoop(&Loop); }
    ~TimerTest() override { SetCurrentMessageLoop(nullptr); }
};

TEST_F(TimerTest, FiresOncePerEnablingAndDisablesItselfFirst)
{
    TJxTimerOneShot timer;
    EXPECT_EQ(timer.Interval(), 1000);
    timer.SetInterval(30);
    // Starts as true so that the false expected later can only come from the handler.
    bool enabledInHandler = true;
    timer.OnTimer = [&] {
        ++Fired;
        enabledInHandler = timer.Enabled();
    };
    timer.SetEnabled(true);
    timer.SetEnabled(true); // no restart
    Loop.AdvanceTime(29);
    EXPECT_EQ(Fired, 0);
    Loop.AdvanceTime(1);
    EXPECT_EQ(Fired, 1);
    EXPECT_FALSE(enabledInHandler);
    Loop.AdvanceTime(100);
    EXPECT_EQ(Fired, 1);

    timer.SetEnabled(true);
    timer.SetEnabled(false);
    Loop.AdvanceTime(100);
    EXPECT_EQ(Fired, 1);
}

// The second start, at 8 ms, moves the due time from 10 to 18: nothing has fired at 16, and 2 ms
// more reach it.
TEST_F(TimerTest, DelayFiresAnIntervalAfterTheLastStart)
{
    TJxTimerDelay delay;
    delay.SetInterval(10);
    delay.OnTimer = [&] { ++Fired; };
    delay.Start();
    Loop.AdvanceTime(8);
    delay.Start();
    Loop.AdvanceTime(8);
    EXPECT_EQ(Fired, 0);
    Loop.AdvanceTime(2);
    EXPECT_EQ(Fired, 1);
}

TEST_F(TimerTest, DestroyingStopsAndEnablingNeedsALoop)
{
    {
        TJxTimerOneShot timer;
        timer.OnTimer = [&] { ++Fired; };
        timer.SetEnabled(true);
    }
    EXPECT_EQ(Loop.TimerCount(), 0u);
    SetCurrentMessageLoop(nullptr);
    TJxTimerOneShot timer;
    EXPECT_THROW(timer.SetEnabled(true), EArgumentException);
    // The failed attempt must leave the timer disabled.
    EXPECT_FALSE(timer.Enabled());
}

} // namespace
} // namespace kelvara
