/*
 * Checks the conversion of times to file stamps, the range limits on date values, and a clock that
 * keeps rising when the wall clock is set back. The last test replaces the global program and wall
 * clocks, and puts the defaults back before its local message loop is destroyed.
 */
#include "common/TimeRoutines.h"

#include "platform/messages/ProgramClock.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(TimeRoutinesTest, FileStamp)
{
    const double seconds = EncodeDateTime({2018, 5, 1, 14, 3, 7, 45}) * 86400;
    EXPECT_EQ(SecondsToFileStamp(seconds), u"20180501_140307-045");
    EXPECT_EQ(SecondsToFileStamp(0), u"18991230_000000-000");
    EXPECT_EQ(SecondsToFileStamp(-86400 * 693593.0), u"00010101_000000-000");
    EXPECT_THROW(SecondsToFileStamp(std::nan("")), EConvertError);
}

TEST(TimeRoutinesTest, SanitizeDateTime)
{
    // Both limits belong to the range: 0 and 3650000 pass unchanged, and what lies outside, NaN
    // included, becomes 0.
    for (double bad : {-1.0, 3650000.5, std::nan(""), -HUGE_VAL}) {
        EXPECT_EQ(SanitizeDateTime(bad), 0);
    }
    for (double good : {0.0, 43000.0, 3650000.0}) {
        EXPECT_EQ(SanitizeDateTime(good), good);
    }
}

double FakeWallClock = 0;

TDateTime ReadFakeWallClock()
{
    return FakeWallClock;
}

TEST(TimeRoutinesTest, NowKeepsRisingWhenTheWallClockIsSetBack)
{
    TManualMessageLoop loop;
    SetProgramClock(&loop);
    SetWallClock(ReadFakeWallClock);
    loop.AdvanceTime(1000);
    FakeWallClock = 43000.5;
    EXPECT_DOUBLE_EQ(SyncTimeBase(), 1.0);
    EXPECT_DOUBLE_EQ(GetTimeSeconds(), 1.0);
    const double start = GetNowSeconds();
    EXPECT_DOUBLE_EQ(start, 43000.5 * 86400);

    FakeWallClock -= 1.0 / 24; // the user sets the clock back an hour
    loop.AdvanceTime(2500);
    EXPECT_DOUBLE_EQ(GetNowSeconds(), start + 2.5);

    SetWallClock(nullptr);
    SetProgramClock(nullptr);
    // A new base is taken from the restored clocks; the old one still rests on the fake 43000.5.
    SyncTimeBase();
    EXPECT_NEAR(GetNowSeconds() / 86400, NowDateTime(), 1.0 / 86400);
}

} // namespace
} // namespace kelvara
