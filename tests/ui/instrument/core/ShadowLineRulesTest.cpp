#include "ui/instrument/core/ShadowLineRules.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(ShadowLineRules, DirectionIsTheFirstAxisTheMoveAdvancesAlong)
{
    using enum TDrawDirection;
    struct TCase
    {
        TPoint To;
        TDrawDirection Direction;
    };
    const TCase cases[] = {
        {{5, 0}, ddRight}, {{0, 5}, ddDown},  {{-5, 0}, ddLeft}, {{0, -5}, ddUp},
        {{0, 0}, ddUp},    {{5, 5}, ddRight}, {{-5, 5}, ddDown}, {{-5, -5}, ddLeft},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(ShadowDirection({0, 0}, c.To), c.Direction) << c.To.X << "," << c.To.Y;
    }
}

TEST(ShadowLineRules, SegmentsOfAStartedLineAndOfAQuarterTurn)
{
    using enum TShadowColor;
    using enum TDrawDirection;
    TShadowLineState state;
    state.NewDrawStart = true;
    state.DrawStartRounded = true;
    state.Last = {10, 10};
    // A new line: a rounded start, the edges over the full length, no corner.
    EXPECT_EQ(ShadowSegment(state, {20, 10}, false),
              (std::vector<TShadowStroke>{{scShadow, {9, 10}, {}, true},
                                          {scNormal, {10, 10}, {21, 10}, false},
                                          {scHighlight, {10, 9}, {21, 9}, false},
                                          {scShadow, {10, 11}, {21, 11}, false}}));
    EXPECT_FALSE(state.NewDrawStart);
    EXPECT_FALSE(state.DrawStartRounded);
    EXPECT_EQ(state.Last, (TPoint{20, 10}));
    // Right, then down: the highlight starts below the first segment's edges, the corner
    // pixel fills the gap between the first highlight and the second shadow edge.
    EXPECT_EQ(ShadowSegment(state, {20, 20}, true),
              (std::vector<TShadowStroke>{{scShadow, {20, 21}, {}, true},
                                          {scNormal, {20, 10}, {20, 21}, false},
                                          {scHighlight, {19, 12}, {19, 21}, false},
                                          {scShadow, {21, 10}, {21, 21}, false},
                                          {scCorner, {21, 9}, {}, true}}));
    EXPECT_EQ(state.LastDrawDirection, ddDown);
    // Down, then right: the highlight starts past the first segment's band.
    EXPECT_EQ(ShadowSegment(state, {30, 20}, false),
              (std::vector<TShadowStroke>{{scNormal, {20, 20}, {31, 20}, false},
                                          {scHighlight, {22, 19}, {31, 19}, false},
                                          {scShadow, {20, 21}, {31, 21}, false},
                                          {scCorner, {19, 21}, {}, true}}));
}

// Shifted edges would leave a gap after the previous segment's edges, a corner pixel would
// sit on the line.
TEST(ShadowLineRules, StraightContinuationAndHalfTurnJoinWithoutShiftOrCorner)
{
    using enum TDrawDirection;
    for (const TPoint to : {TPoint{30, 10}, TPoint{0, 10}}) {
        TShadowLineState state;
        state.Last = {20, 10};
        state.LastDrawDirection = ddRight;
        const std::vector<TShadowStroke> strokes = ShadowSegment(state, to, false);
        ASSERT_EQ(strokes.size(), 3U);
        EXPECT_EQ(strokes[1].From, (TPoint{20, 9})) << to.X;
        EXPECT_EQ(strokes[2].From, (TPoint{20, 11})) << to.X;
    }
}

TEST(ShadowLineRules, KindPictures)
{
    using enum TTriggerKind;
    const std::pair<TTriggerKind, std::int32_t> cases[] = {
        {tkRisingEdge, 0},         {tkFallingEdge, 1},        {tkInWindow, 2},
        {tkOutWindow, 3},          {tkAnyEdge, 4},            {tkEnterWindow, 5},
        {tkExitWindow, 6},         {tkPulsePositive, 7},      {tkPulseNegative, 8},
        {tkPulseWidthEither, -1},  {tkRuntPulsePositive, -1}, {tkRuntPulseNegative, -1},
        {tkRuntPulseEither, -1},   {tkPeriodRising, 9},       {tkPeriodFalling, 10},
    };
    for (const auto &[kind, picture] : cases) {
        EXPECT_EQ(TriggerKindImageIndex(kind), picture) << static_cast<int>(kind);
    }
}

} // namespace
} // namespace kelvara
