/*
 * Checks the rules of a scroll bar without drawing one. A geometry made from the client size gives
 * the track, SliderSpan places the visible range on it in pixels, and hit testing names the
 * element under a point. Presses, wheel turns and drags then turn such an element or a pixel into
 * a new range. Ranges are parts of a whole from 0 to 1, and the slider is at least 7 pixels wide,
 * so pixels and range can differ for small ranges.
 */
#include "display/graph/core/ScrollBarRules.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using W = TWhichButton;

// A bar of 200 × 14 client pixels without end buttons: B = 14, track 14 .. 186, L = 172.
const TScrollBarGeometry Bar = TScrollBarGeometry::Of(200, 14, /*endButtons=*/false);

TEST(ScrollBarRulesTest, GeometryAndSliderSpan)
{
    EXPECT_EQ(14, Bar.B);
    EXPECT_EQ(0, Bar.E);
    EXPECT_EQ(14, Bar.TrackLeft());
    EXPECT_EQ(186, Bar.TrackRight());
    EXPECT_EQ(172, Bar.TrackLength());
    const TScrollBarGeometry ends = TScrollBarGeometry::Of(200, 14, /*endButtons=*/true);
    EXPECT_EQ(7, ends.E);
    // An end button adds its 7 pixels outside each arrow: the track starts at 7 + 14 = 21 and is
    // 200 - 2 * 21 = 158 long.
    EXPECT_EQ(21, ends.TrackLeft());
    EXPECT_EQ(158, ends.TrackLength());

    struct TCase
    {
        const char *name;
        TBounds bounds;
        TSliderSpan slider;
    };
    // A bound lies at 14 + value * 172, so 0.25 gives 57 and 0.75 gives 143. The range 0.5 to 0.51
    // would cover under 2 pixels, from 100 to 101.72. It is widened to 7 about its centre 100.86,
    // which gives 97 to 104.
    const TCase cases[] = {
        {"half", {0.25, 0.75}, {57, 143}},
        {"narrow part centred at 7 pixels", {0.5, 0.51}, {97, 104}},
        {"narrow at the start stays on the track", {0, 0.001}, {14, 21}},
        {"narrow at the end stays on the track", {0.999, 1}, {179, 186}},
        {"whole", {0, 1}, {14, 186}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.slider, SliderSpan(Bar, c.bounds, {0, 1}));
    }
}

TEST(ScrollBarRulesTest, ElementUnderAPoint)
{
    const TSliderSpan slider{57, 143};
    // The bottom edge belongs to the marker: y = 9 hits it, and y = 10 hits the track below.
    const TRect marker{50, 0, 63, 9};
    const TScrollBarGeometry ends = TScrollBarGeometry::Of(200, 14, /*endButtons=*/true);
    struct TCase
    {
        const char *name;
        const TScrollBarGeometry *geometry;
        bool withMarker;
        bool extended;
        std::int32_t x, y;
        W element;
    };
    // The slider's edges reach 7 pixels inwards, so both 57 + 7 = 64 and 143 - 7 = 136 still count
    // as edges. With the extended middle, the same column 58 is the middle at y = 4 and the edge
    // again at y = 5.
    const TCase cases[] = {
        {"outside", &Bar, false, false, 201, 5, W::wbNone},
        {"right edge of the client is inside", &Bar, false, false, 200, 14, W::wbRightBtn},
        {"left arrow", &Bar, false, false, 5, 5, W::wbLeftBtn},
        {"right arrow", &Bar, false, false, 190, 5, W::wbRightBtn},
        {"track left", &Bar, false, false, 30, 5, W::wbLeftBar},
        {"track right", &Bar, false, false, 160, 5, W::wbRightBar},
        {"left edge", &Bar, false, false, 64, 5, W::wbSliderLeftEdge},
        {"middle", &Bar, false, false, 100, 5, W::wbSliderMidSection},
        {"right edge", &Bar, false, false, 136, 5, W::wbSliderRightEdge},
        {"marker over the track", &Bar, true, false, 55, 9, W::wbPreTrigger},
        {"below the marker", &Bar, true, false, 55, 10, W::wbLeftBar},
        {"extended middle at the top", &Bar, false, true, 58, 4, W::wbSliderMidSection},
        {"extended middle leaves the edges in the centre",
         &Bar,
         false,
         true,
         58,
         5,
         W::wbSliderLeftEdge},
        {"left end button", &ends, false, false, 3, 5, W::wbLeftEndBtn},
        {"right end button", &ends, false, false, 197, 5, W::wbRightEndBtn},
        {"arrow beside the end button", &ends, false, false, 10, 5, W::wbLeftBtn},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TRect> m = c.withMarker ? std::optional<TRect>(marker) : std::nullopt;
        EXPECT_EQ(c.element, ScrollBarElementAt(*c.geometry, slider, m, c.extended, c.x, c.y));
    }
}

TEST(ScrollBarRulesTest, PressesStepScrollAndZoom)
{
    const TScrollBarSteps steps;
    struct TCase
    {
        const char *name;
        W element;
        bool doubleClick;
        bool ctrl;
        TBounds from;
        TBounds to;
        // Set when the press ran into the end of the whole range, so that a held button does not
        // go on. Reaching the end exactly, as the step from 0.25 to 0.5 does, does not set it yet.
        bool stop;
    };
    // Arrow and track presses keep the width: the arrow moves both bounds by 0.025, the track by
    // 0.25. An end button first jumps to its end with the width kept. Only when the range is
    // already there does it halve the width, or double it with Ctrl, and 0.8 doubled is cut to 1.
    const TCase cases[] = {
        {"right arrow: a fine step",
         W::wbRightBtn,
         false,
         false,
         {0.25, 0.75},
         {0.275, 0.775},
         false},
        {"right track: a course step", W::wbRightBar, false, false, {0.25, 0.75}, {0.5, 1}, false},
        {"right track at the end stops", W::wbRightBar, false, false, {0.5, 1}, {0.5, 1}, true},
        {"left arrow past the start stops there",
         W::wbLeftBtn,
         false,
         false,
         {0.01, 0.51},
         {0, 0.5},
         true},
        {"left end button jumps to the start",
         W::wbLeftEndBtn,
         false,
         false,
         {0.3, 0.5},
         {0, 0.2},
         false},
        {"then zooms in", W::wbLeftEndBtn, false, false, {0, 0.2}, {0, 0.1}, false},
        {"with Ctrl zooms out", W::wbLeftEndBtn, false, true, {0, 0.2}, {0, 0.4}, false},
        {"never beyond the whole", W::wbLeftEndBtn, false, true, {0, 0.8}, {0, 1}, false},
        {"right end button", W::wbRightEndBtn, false, false, {0.3, 0.5}, {0.8, 1}, false},
        {"right end button at the end", W::wbRightEndBtn, false, false, {0.8, 1}, {0.9, 1}, false},
        {"double click on the slider",
         W::wbSliderMidSection,
         true,
         false,
         {0.3, 0.5},
         {0, 1},
         false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto step = ScrollBarPress(c.element, c.doubleClick, c.ctrl, c.from, steps, {0, 1});
        // An empty result would make the reads of step below undefined, so the test ends here in
        // that case.
        ASSERT_TRUE(step);
        EXPECT_NEAR(c.to.rLow, step->Bounds.rLow, 1e-12);
        EXPECT_NEAR(c.to.rHigh, step->Bounds.rHigh, 1e-12);
        EXPECT_EQ(c.stop, step->StopRepeat);
    }
    // A single press on these elements changes no range, which the empty result says.
    for (const W element :
         {W::wbSliderMidSection, W::wbSliderLeftEdge, W::wbPreTrigger, W::wbNone}) {
        EXPECT_FALSE(ScrollBarPress(element, false, false, {0.3, 0.5}, steps, {0, 1}));
    }
    EXPECT_FALSE(ScrollRepeatsAt(5));
    EXPECT_TRUE(ScrollRepeatsAt(6));
    // An edge cannot pass the other one. The left edge would go to 0.2 + 0.5 = 0.7 but stops at
    // 0.4, leaving a range of no width; in the next check the right edge stops at 0.2.
    EXPECT_TRUE((ScrollMoveLeftEdge({0.2, 0.4}, 0.5) == TBounds{0.4, 0.4}));
    EXPECT_TRUE((ScrollMoveRightEdge({0.2, 0.4}, -0.5) == TBounds{0.2, 0.2}));
}

TEST(ScrollBarRulesTest, WheelStepsByEighthsOfTheTrack)
{
    // One wheel notch is 120 and moves 8 pixels out of 161 - 1 = 160, scaled by the visible width
    // of 0.2, which makes 0.01. The sign of the turn is kept.
    EXPECT_DOUBLE_EQ(8.0 / 160 * 0.2, *ScrollWheelStep(120, 161, {0.2, 0.4}));
    EXPECT_DOUBLE_EQ(-8.0 / 160 * 0.2, *ScrollWheelStep(-120, 161, {0.2, 0.4}));
    // End buttons on a narrow bar leave no track to divide by.
    EXPECT_FALSE(ScrollWheelStep(120, 1, {0.2, 0.4}));
    EXPECT_FALSE(ScrollWheelStep(120, -6, {0.2, 0.4}));
}

TEST(ScrollBarRulesTest, DraggingEdgesAndTheSlider)
{
    const TSliderSpan slider{57, 143};
    struct TCase
    {
        const char *name;
        bool left;
        std::int32_t x;
        std::int32_t pixel;
    };
    // The limits come from the slider at 57 to 143 and the track at 14 to 186: the left edge may
    // go up to 143 - 7 = 136, the right edge down to 57 + 7 = 64.
    const TCase edges[] = {
        {"left edge follows", true, 20, 20},
        {"left edge stops 7 before the right", true, 140, 136},
        {"left edge stays on the track", true, 0, 14},
        {"right edge stops 7 after the left", false, 60, 64},
        {"right edge stays on the track", false, 300, 186},
    };
    for (const TCase &c : edges) {
        SCOPED_TRACE(c.name);
        const TEdgeDrag drag = c.left ? DragLeftEdge(Bar, slider, c.x, {0, 1})
                                      : DragRightEdge(Bar, slider, c.x, {0, 1});
        EXPECT_EQ(c.pixel, drag.Pixel);
        // The value is taken from the limited pixel, not from the mouse: x = 0 ends at pixel 14
        // and gives exactly 0.
        EXPECT_DOUBLE_EQ((c.pixel - 14) / 172.0, drag.Value);
    }

    // The third argument is the wanted left end of the slider. From 150 its 86 pixels would reach
    // 236, so it is pushed back to 100 to 186, and the low bound becomes 86 / 172 = 0.5.
    TSliderDrag drag = DragSlider(Bar, slider, 150, {0.25, 0.75}, false, {0, 1});
    EXPECT_EQ((TSliderSpan{100, 186}), drag.Slider);
    EXPECT_DOUBLE_EQ(86 / 172.0, drag.Bounds.rLow);
    EXPECT_DOUBLE_EQ(1, drag.Bounds.rHigh);
    drag = DragSlider(Bar, slider, 0, {0.25, 0.75}, false, {0, 1});
    EXPECT_EQ((TSliderSpan{14, 100}), drag.Slider);

    // Keeping the width: a slider at its least width moves over L - 7 pixels.
    const TSliderSpan narrow{97, 104};
    // The slider's 7 pixels stand for more than the range's 0.01, so reading both bounds from
    // pixels would widen the range. The low bound is (121 - 14) / 165 instead, and the high bound
    // follows from the kept width.
    drag = DragSlider(Bar, narrow, 121, {0.5, 0.51}, true, {0, 1});
    EXPECT_DOUBLE_EQ(107 / 165.0, drag.Bounds.rLow);
    EXPECT_NEAR(107 / 165.0 + 0.01, drag.Bounds.rHigh, 1e-12);
    drag = DragSlider(Bar, narrow, 300, {0.5, 0.51}, true, {0, 1});
    EXPECT_EQ((TSliderSpan{179, 186}), drag.Slider);
    // At the far right the low bound must stop at 1 - 0.01, as otherwise the kept width would push
    // the high bound past the whole.
    EXPECT_NEAR(0.99, drag.Bounds.rLow, 1e-12);
    EXPECT_DOUBLE_EQ(1, drag.Bounds.rHigh);
}

TEST(ScrollBarRulesTest, CursorMarksAndTheMarkerPosition)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fraction is cut off, not rounded: 14 + 0.9 * 172 = 168.8 gives 168 in the next check.
    // NaN has no position and gives an empty result.
    EXPECT_EQ(31, CursorMarkX(Bar, 0.1));
    EXPECT_EQ(168, CursorMarkX(Bar, 0.9));
    EXPECT_FALSE(CursorMarkX(Bar, nan));
    EXPECT_EQ(57, MarkerCenterForRatio(Bar, 0.25));
    EXPECT_FALSE(MarkerCenterForRatio(Bar, nan));
    // This undoes MarkerCenterForRatio: (57 - 14) / 172 = 0.25.
    EXPECT_DOUBLE_EQ(0.25, MarkerRatioAt(Bar, 57));
}

TEST(ScrollBarRulesTest, MarkerWritesAtMostEveryFifthOfASecond)
{
    TMarkerWriteThrottle throttle;
    EXPECT_TRUE(throttle.TryWrite(0));
    EXPECT_FALSE(throttle.TryWrite(0.1));
    // Exactly 0.2 after the last write is still too early. Refused tries do not restart the wait,
    // so 0.21 passes as measured from 0.
    EXPECT_FALSE(throttle.TryWrite(0.2));
    EXPECT_TRUE(throttle.TryWrite(0.21));
    // Reset forgets the last write, so the next one passes only 0.01 later.
    throttle.Reset();
    EXPECT_TRUE(throttle.TryWrite(0.22));
}

} // namespace
} // namespace kelvara
