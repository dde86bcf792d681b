/*
 * Pins the random sequence to exact values and checks that bulk fills, jumps and reservations
 * agree with drawing one number at a time. Some calls work on one state shared by the program,
 * which the fixture saves before each test and puts back afterwards; TRandomDraws carries a state
 * of its own.
 */
#include "platform/rtl/ProgramRandom.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

class ProgramRandomTest : public ::testing::Test
{
protected:
    void SetUp() override { FSaved = RandomState(); }
    void TearDown() override { SetRandomState(FSaved); }

private:
    std::uint32_t FSaved = 0;
};

TEST_F(ProgramRandomTest, FirstDrawsFromStateZero)
{
    SetRandomState(0);
    // State 0 steps to 1, and the draw is the new state divided by 2^32. The second step gives
    // 134775814, which divided by 2^32 is 0.03138.
    EXPECT_EQ(RandomValue(), 2.3283064365386963e-10);
    EXPECT_EQ(RandomValue(), 0.031379939522594213);
    EXPECT_EQ(RandomState(), 134775814u);
}

// Runs of every length, including those that use the interleaved lanes, continue the
// sequence exactly where single draws would.
TEST_F(ProgramRandomTest, FillAndJumpsFollowSingleDraws)
{
    for (std::uint32_t count : {0u, 1u, 7u, 8u, 9u, 17u, 1000u}) {
        SCOPED_TRACE(count);
        TRandomDraws one(0xDEADBEEF);
        std::vector<double> expected;
        for (std::uint32_t i = 0; i < count; ++i) {
            expected.push_back(one.Next());
        }
        TRandomDraws run(0xDEADBEEF);
        std::vector<double> values(count);
        run.Fill(values.data(), count);
        EXPECT_EQ(values, expected);
        EXPECT_EQ(run.State(), one.State());
        EXPECT_EQ(AdvanceRandomState(0xDEADBEEF, count), one.State());
    }
    // The generator has the full period 2^32.
    EXPECT_EQ(AdvanceRandomState(12345, std::uint64_t{1} << 32), 12345u);
}

TEST_F(ProgramRandomTest, ReserveMovesTheSharedStatePastTheRun)
{
    SetRandomState(42);
    // The caller gets the state from before the run, from which it can draw its own five numbers.
    EXPECT_EQ(ReserveRandomDraws(5), 42u);
    EXPECT_EQ(RandomState(), AdvanceRandomState(42, 5));
    // An empty reservation returns the current state and does not move it.
    EXPECT_EQ(ReserveRandomDraws(0), AdvanceRandomState(42, 5));
    EXPECT_EQ(RandomState(), AdvanceRandomState(42, 5));
}

} // namespace
} // namespace kelvara
