/*
 * Checks the arithmetic and decisions behind a graph's two cursor pairs, from validity and reset
 * positions through snapping and automatic switching to scale values and saved sample ranges. The
 * functions get plain values and return results, so the tests share no state and can run in any
 * order. Positions are relative numbers, and a visible window is a part of the range from 0 to 1.
 */
#include "display/graph/core/GraphCursors.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace kelvara {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

void ExpectPair(const TCursorPair &actual, double a, double b)
{
    EXPECT_NEAR(actual[0], a, 1e-12);
    EXPECT_NEAR(actual[1], b, 1e-12);
}

TEST(GraphCursors, KeptPairCountsOnlyWithBothNumbers)
{
    EXPECT_TRUE(KeptPairValid({0.3, 0.7}));
    EXPECT_FALSE(KeptPairValid({0.3, NaN}));
    EXPECT_FALSE(KeptPairValid({NaN, 0.7}));
    EXPECT_FALSE(KeptPairValid(NoCursorPair));
}

TEST(GraphCursors, ResetPositionsWithinTheVisibleWindows)
{
    // The horizontal pair goes to 0.2 and 0.8 of the window: for 0.5 to 1 that is 0.5 + 0.2 * 0.5
    // = 0.6 and 0.5 + 0.8 * 0.5 = 0.9. The vertical pair takes a quarter and three quarters.
    ExpectPair(HCursorResetPositions({0, 1}), 0.2, 0.8);
    ExpectPair(HCursorResetPositions({0.5, 1}), 0.6, 0.9);
    ExpectPair(VCursorResetPositions({0.25, 0.75}, 0), 0.375, 0.625);
    // On 10 sample steps they go to the nearest step.
    ExpectPair(VCursorResetPositions({0.25, 0.75}, 10), 0.4, 0.6);
}

TEST(GraphCursors, SnappingNeedsOneLinearBottomScaleWithSteps)
{
    TSnapConditions snapping{true, false, false, 1, true, 10};
    EXPECT_EQ(SnapSteps(snapping), 10);
    struct Case
    {
        const char *Why;
        TSnapConditions Conditions;
    };
    // Each row spoils one condition of the snapping set above, so a failure points to a single
    // rule. The answer 0 means no snapping.
    const Case off[] = {{"switched off", {false, false, false, 1, true, 10}},
                        {"XY graph", {true, true, false, 1, true, 10}},
                        {"absolute", {true, false, true, 1, true, 10}},
                        {"two scales", {true, false, false, 2, true, 10}},
                        {"logarithmic", {true, false, false, 1, false, 10}},
                        {"no steps", {true, false, false, 1, true, 0}},
                        {"steps no number", {true, false, false, 1, true, NaN}}};
    for (const Case &c : off) {
        EXPECT_EQ(SnapSteps(c.Conditions), 0) << c.Why;
    }
}

TEST(GraphCursors, AutoEnablingSwitchesOnlyWhatItSwitchedOn)
{
    TCursorAutoState state;
    TPairSwitch on = CursorsToEnable(state, false, false);
    EXPECT_TRUE(on.H && on.V);
    on = CursorsToEnable(state, true, false);
    EXPECT_TRUE(!on.H && on.V);
    state.VAuto = true;
    const TPairSwitch off = CursorsToDisable(state, true, true);
    EXPECT_TRUE(!off.H && off.V);
    // Once the user switched a pair himself nothing is switched on.
    state = {false, false, false};
    // The same call with a default-made state enabled both pairs, so the refusal comes from the
    // state and not from what is visible.
    on = CursorsToEnable(state, false, false);
    EXPECT_TRUE(!on.H && !on.V);
}

TEST(GraphCursors, ZeroLineAndCursorValues)
{
    EXPECT_NEAR(ZeroLinePosition(-1e-3, 3e-3), 0.25, 1e-12);
    EXPECT_TRUE(std::isnan(ZeroLinePosition(2, 2)));

    ExpectPair(*CursorFractions({0.3, 0.45}, {0.25, 0.5}), 0.2, 0.8);
    EXPECT_FALSE(CursorFractions({0.3, 0.45}, {0.5, 0.5}).has_value());

    ExpectPair(VCursorValues({0.25, 0.5}, -1, 3, false), 0, 1);
    // Logarithmic positions interpolate the exponent: 10 * (1000 / 10)^0.5 = 100, where a linear
    // scale would give 505.
    ExpectPair(VCursorValues({0, 0.5}, 10, 1000, true), 10, 100);
    // A minimum that is no positive frequency counts from e^0 = 1.
    ExpectPair(VCursorValues({0, 0.5}, 0, 100, true), 1, 10);
}

TEST(GraphCursors, VerticalCursorsFromCollectionValues)
{
    ExpectPair(*VCursorsFromValues(0, 1, -1, 3), 0.25, 0.5);
    ExpectPair(*VCursorsFromValues(-5, 9, -1, 3), 0, 1);
    EXPECT_FALSE(VCursorsFromValues(0, 1, 2, 2).has_value());
    EXPECT_FALSE(VCursorsFromValues(NaN, 1, -1, 3).has_value());
}

TEST(GraphCursors, TheSectionEachLineSavesBetweenTheVerticalCursors)
{
    struct Case
    {
        double Lo, Hi;
        std::int64_t Count, Pre;
        bool Frequency;
        std::optional<TSavedSection> Section;
    };
    // A fraction becomes a sample number through Count - 1, and Pre is then subtracted: 0.25 *
    // 1000 - 100 = 150. With Frequency set Pre is ignored, so the same fraction gives 250.
    const Case cases[] = {
        {0.25, 0.75, 1001, 100, false, TSavedSection{150, 650}},
        {0.25, 0.75, 1001, 100, true, TSavedSection{250, 750}},
        // Halves to even: 0.5 * 9 = 4.5 gives 4, 0.75 * 2 = 1.5 gives 2.
        {0.5, 0.5, 10, 0, false, TSavedSection{4, 4}},
        {0.75, 0.75, 3, 1, false, TSavedSection{1, 1}},
        {0, 1, 1, 0, false, TSavedSection{0, 0}},
        {0.2, 0.4, 0, 0, false, std::nullopt},
        {0.6, 0.4, 10, 0, false, std::nullopt},
        {NaN, 0.4, 10, 0, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Lo << ".." << c.Hi << " of " << c.Count);
        EXPECT_EQ(SavedSection(c.Lo, c.Hi, c.Count, c.Pre, c.Frequency), c.Section);
    }

    // The fractions come back in ascending order, whichever cursor lies first.
    ExpectPair(SavedFractions({0.75, 0.25}, 0, 1, false), 0.25, 0.75);
    // Logarithmic 10 Hz ... 1000 Hz: position 0.5 is 100 Hz, a fraction of 90 / 990.
    ExpectPair(SavedFractions({0, 0.5}, 10, 1000, true), 0, 90.0 / 990.0);
    // A scale without width gives nothing to convert by, so the positions come back unchanged.
    ExpectPair(SavedFractions({0.1, 0.2}, 5, 5, true), 0.1, 0.2);
}

} // namespace
} // namespace kelvara
