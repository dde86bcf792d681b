/*
 * Checks the arithmetic that derives a scale's base range from its sources and then moves the
 * visible part when that range or a streaming position changes. Ranges are in seconds or hertz,
 * while the visible part is a pair of fractions of the whole. An empty result means either that no
 * source contributes or that the visible part should stay as it is, so the tests look at that
 * before they read any numbers.
 */
#include "display/lines/SourceScaleRanges.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(SourceScaleRangesTest, TimeRangeIsTheUnionOfTheContributingRecords)
{
    // 1000 samples at 1 MHz, 200 before the trigger, starting at 0.
    const TSourceExtent record{1000, 1e6, 0, 200, false};
    // The 200 samples before the trigger put the start at -200 / 1e6 = -0.0002, and the remaining
    // 800 end at 0.0008. Span times rate gives the 1000 samples back.
    std::optional<TBaseRange> range = TimeRangeOfSources({record}, false);
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(-0.0002, range->lo);
    EXPECT_DOUBLE_EQ(0.0008, range->hi);
    EXPECT_DOUBLE_EQ(1000, (range->hi - range->lo) * range->rate);

    // Empty records and a zero frequency do not contribute; the largest rate wins.
    const TSourceExtent empty{0, 1e9, -5, 0, false};
    const TSourceExtent noRate{100, 0, -5, 0, false};
    const TSourceExtent slow{10, 1e3, 0.001, 0, false};
    // `slow` runs from 0.001 to 0.001 + 10 / 1e3 = 0.011 and sets the high end, while `record`
    // sets the low end and the rate.
    range = TimeRangeOfSources({empty, slow, noRate, record}, false);
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(-0.0002, range->lo);
    EXPECT_DOUBLE_EQ(0.011, range->hi);
    EXPECT_DOUBLE_EQ(1e6, range->rate);
    EXPECT_FALSE(TimeRangeOfSources({empty, noRate}, false));
    EXPECT_FALSE(TimeRangeOfSources({}, true));
}

TEST(SourceScaleRangesTest, HeldSourcesAreLeftOutOnlyWhileOthersContribute)
{
    const TSourceExtent live{100, 1e3, 0, 0, false};
    const TSourceExtent held{200, 1e3, 0, 0, true};
    struct Case
    {
        std::vector<TSourceExtent> sources;
        bool ignoreHeld;
        double hi;
    };
    // The high end shows who counted: 100 / 1e3 = 0.1 for the live source, 0.2 for the held one.
    // In the last case only a held source is left, so it counts although held sources are to be
    // ignored.
    const Case cases[] = {
        {{live, held}, false, 0.2},
        {{live, held}, true, 0.1},
        {{held}, true, 0.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ignoreHeld);
        std::optional<TBaseRange> range = TimeRangeOfSources(c.sources, c.ignoreHeld);
        ASSERT_TRUE(range);
        EXPECT_DOUBLE_EQ(c.hi, range->hi);
    }
}

TEST(SourceScaleRangesTest, FrequencyRangeRunsFromTheStartOverSizeBins)
{
    // 513 bins at 0.5 bins per hertz from 0.
    std::optional<TBaseRange> range = FreqRangeOfSources({{513, 0.5, 0, 0, false}}, false);
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(0, range->lo);
    // Size over rate, 513 / 0.5, so the last bin adds its full width.
    EXPECT_DOUBLE_EQ(1026, range->hi);
    EXPECT_DOUBLE_EQ(0.5, range->rate);
    EXPECT_FALSE(FreqRangeOfSources({{513, 0, 0, 0, false}}, false));
    // Unlike the ranges, the largest rate also takes in sources without samples; it never falls
    // below 0.
    EXPECT_DOUBLE_EQ(0.5, LargestRate({{0, 0.25, 0, 0, false}, {0, 0.5, 0, 0, false}}));
    EXPECT_DOUBLE_EQ(0, LargestRate({{0, -3, 0, 0, false}}));
}

TEST(SourceScaleRangesTest, VisiblePartKeepsItsLengthInValues)
{
    struct Case
    {
        TBounds visible;
        double oldSpan, newSpan;
        std::optional<TBounds> expected;
    };
    // The fractions are scaled by k = oldSpan / newSpan. With 1 and 2, k is 0.5 and 0.2..0.4
    // becomes 0.1..0.2. With 4 and 1 a width of 0.5 would grow to 2, so it is held at 0.9999.
    // Nothing is returned when the whole is visible or the span has not changed.
    const Case cases[] = {
        // The record doubles: the visible part halves and stays at its start.
        {{0.2, 0.4}, 1, 2, TBounds{0.1, 0.2}},
        // At the right edge it stays there.
        {{0.6, 1}, 1, 2, TBounds{0.8, 1}},
        // Shrinking the record cannot make the part wider than the whole.
        {{0.5, 1}, 4, 1, TBounds{1 - 0.9999, 1}},
        {{0, 1}, 1, 2, std::nullopt},
        {{0.2, 0.4}, 2, 2, std::nullopt},
        // A new span of 0 gives k = 1.
        {{0.2, 0.4}, 1, 0, TBounds{0.2, 0.4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.visible.rLow);
        std::optional<TBounds> result = KeepVisibleLength(c.visible, c.oldSpan, c.newSpan, {0, 1});
        // Stops here on a mismatch, so that both values exist when they are read below.
        ASSERT_EQ(c.expected.has_value(), result.has_value());
        if (result) {
            EXPECT_NEAR(c.expected->rLow, result->rLow, 1e-12);
            EXPECT_NEAR(c.expected->rHigh, result->rHigh, 1e-12);
        }
    }
}

TEST(SourceScaleRangesTest, FollowingAStreamingPosition)
{
    struct Case
    {
        const char *name;
        TBounds visible;
        double previous, position;
        bool autoFollow, continues;
        std::optional<TBounds> expected;
    };
    // Scale over 0..10, a visible window 0.2 wide.
    const Case cases[] = {
        {"scrolls at the right edge", {0.3, 0.5}, 5, 6, true, true, TBounds{0.4, 0.6}},
        {"stays while inside", {0.3, 0.7}, 4, 5, true, true, std::nullopt},
        {"stays after the user scrolled back", {0.1, 0.3}, 5, 6, true, true, std::nullopt},
        {"a new block brings it back", {0.1, 0.3}, 5, 6, true, false, TBounds{0.4, 0.6}},
        {"left of the part", {0.5, 0.7}, 2, 3, true, true, TBounds{0.1, 0.3}},
        {"near the start keeps the width", {0.5, 0.7}, 0, 1, false, true, TBounds{0, 0.2}},
        {"clamped at the end", {0.3, 0.5}, 5, 20, true, true, TBounds{0.8, 1}},
        {"a chosen source always moves", {0.3, 0.7}, 4, 5, false, true, TBounds{0.1, 0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TBounds> result =
            FollowPosition(c.visible, {0, 10}, c.previous, c.position, c.autoFollow, c.continues);
        ASSERT_EQ(c.expected.has_value(), result.has_value());
        if (result) {
            EXPECT_NEAR(c.expected->rLow, result->rLow, 1e-12);
            EXPECT_NEAR(c.expected->rHigh, result->rHigh, 1e-12);
        }
    }
}

} // namespace
} // namespace kelvara
