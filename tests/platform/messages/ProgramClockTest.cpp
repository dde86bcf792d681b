/*
 * Checks that the program clock follows an installed loop's virtual time, in seconds, and
 * otherwise a running clock.
 */
#include "platform/messages/ProgramClock.h"

#include "platform/messages/TManualMessageLoop.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(ProgramClockTest, ReadsTheInstalledLoopElseTheSteadyClock)
{
    TManualMessageLoop loop;
    SetProgramClock(&loop);
    loop.AdvanceTime(2500);
    EXPECT_EQ(ProgramClock(), &loop);
    EXPECT_DOUBLE_EQ(ProgramClockSeconds(), 2.5);
    loop.AdvanceTime(1);
    EXPECT_DOUBLE_EQ(ProgramClockSeconds(), 2.501);

    SetProgramClock(nullptr);
    // Real time has no exact value to expect, so positive and not decreasing is all that is asked.
    const double first = ProgramClockSeconds();
    const double second = ProgramClockSeconds();
    EXPECT_GT(first, 0);
    EXPECT_GE(second, first);
}

} // namespace
} // namespace kelvara
