/*
 * Works out the layout, hit testing, scrolling and dragging of a scroll bar as plain calculations
 * on the values passed in. The geometry comes first: the slider span is placed on its track, and
 * the hit test needs both to name the element under a point. A press turns that element into a new
 * visible part, while drags go the other way, from pixels back to values through ScrollValueAt.
 * Apart from the marker's write throttle, nothing here keeps state between calls.
 */
#include "display/graph/core/ScrollBarRules.h"

#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

// Rounds a pixel that the caller keeps inside the bar; values beyond 32 bits (from absurd
// ranges) are clamped rather than wrapped.
std::int32_t Pixel(double value) noexcept
{
    // Covers the NaN or infinity that a division by an empty range gives in SliderSpan; converting
    // either to an integer would be undefined.
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(value), -1e9, 1e9));
}

} // namespace

TScrollBarGeometry
TScrollBarGeometry::Of(std::int32_t width, std::int32_t height, bool endButtons) noexcept
{
    return {width, height, height, endButtons ? height / 2 : 0};
}

TSliderSpan SliderSpan(const TScrollBarGeometry &g, const TBounds &bounds, const TBounds &limits)
{
    const std::int32_t length = g.TrackLength();
    const double span = limits.rHigh - limits.rLow;
    std::int32_t s = Pixel(bounds.rLow * length / span);
    std::int32_t e = Pixel(bounds.rHigh * length / span);
    // The widened slider is centred on the true part. On a track of 160 pixels the part 0.5..0.51
    // of 0..1 gives s = 80 and e = 82, which becomes 77..84. The upper limit of at least 1 keeps
    // the clamp's range valid on a track shorter than the slider, where e is then cut to the
    // track.
    if (e - s < MinSliderWidth) {
        s = std::clamp((s + e - MinSliderWidth) / 2, 0, std::max(length - MinSliderWidth, 1));
        e = std::min(s + MinSliderWidth, length);
    }
    return {g.TrackLeft() + s, g.TrackLeft() + e};
}

TWhichButton ScrollBarElementAt(const TScrollBarGeometry &g,
                                const TSliderSpan &slider,
                                const std::optional<TRect> &marker,
                                bool extendedSliderMidSection,
                                std::int32_t x,
                                std::int32_t y) noexcept
{
    if (x < 0 || y < 0 || x > g.Width || y > g.Height) {
        return TWhichButton::wbNone;
    }
    // The marker is tested before the parts of the bar because it lies over them; the tests after
    // it go from the ends inwards, each relying on the earlier ones having returned.
    if (marker && x >= marker->Left && x <= marker->Right && y >= marker->Top
        && y <= marker->Bottom) {
        return TWhichButton::wbPreTrigger;
    }
    // Without end buttons E is 0, and neither this test nor the next can succeed, since x is
    // already known to be within 0..Width.
    if (x < g.E) {
        return TWhichButton::wbLeftEndBtn;
    }
    if (x > g.Width - g.E) {
        return TWhichButton::wbRightEndBtn;
    }
    if (x < g.TrackLeft()) {
        return TWhichButton::wbLeftBtn;
    }
    if (x > g.TrackRight()) {
        return TWhichButton::wbRightBtn;
    }
    if (x < slider.Left) {
        return TWhichButton::wbLeftBar;
    }
    if (x > slider.Right) {
        return TWhichButton::wbRightBar;
    }
    // The top and bottom thirds of the slider then count as its middle, so that a narrow slider
    // can still be grabbed for moving; the edges keep the rows between. At height 20 the band is 6
    // pixels.
    if (extendedSliderMidSection) {
        const std::int32_t band = g.Height / 3;
        if (y <= band || y >= g.Height - band) {
            return TWhichButton::wbSliderMidSection;
        }
    }
    // A third of the slider at most, so a middle is left even at the least width: 7 / 3 = 2 leaves
    // the pixels Left + 3 and Left + 4.
    const std::int32_t edge = std::min((slider.Right - slider.Left) / 3, MinSliderWidth);
    if (x <= slider.Left + edge) {
        return TWhichButton::wbSliderLeftEdge;
    }
    if (x >= slider.Right - edge) {
        return TWhichButton::wbSliderRightEdge;
    }
    return TWhichButton::wbSliderMidSection;
}

TScrollStep ScrollMove(const TBounds &bounds, double step, const TBounds &limits) noexcept
{
    const double width = bounds.rHigh - bounds.rLow;
    // A step of 0.2 from 0.7..0.9 within 0..1 would end at 1.1 and gives 0.8..1 instead. Landing
    // exactly on a limit does not end the repeat; the next step beyond it does.
    if (bounds.rHigh + step > limits.rHigh) {
        return {{limits.rHigh - width, limits.rHigh}, true};
    }
    if (bounds.rLow + step < limits.rLow) {
        return {{limits.rLow, limits.rLow + width}, true};
    }
    return {{bounds.rLow + step, bounds.rHigh + step}, false};
}

TBounds ScrollMoveLeftEdge(const TBounds &bounds, double step) noexcept
{
    return {std::min(bounds.rLow + step, bounds.rHigh), bounds.rHigh};
}

TBounds ScrollMoveRightEdge(const TBounds &bounds, double step) noexcept
{
    return {bounds.rLow, std::max(bounds.rHigh + step, bounds.rLow)};
}

std::optional<TScrollStep> ScrollBarPress(TWhichButton element,
                                          bool doubleClick,
                                          bool ctrl,
                                          const TBounds &bounds,
                                          const TScrollBarSteps &steps,
                                          const TBounds &limits) noexcept
{
    const bool arrow = element == TWhichButton::wbLeftBtn || element == TWhichButton::wbRightBtn;
    const double step = (arrow ? steps.FineStep : steps.CourseStep) * (bounds.rHigh - bounds.rLow);
    const auto zoomed = [&](bool atEnd) {
        double width = bounds.rHigh - bounds.rLow;
        // The first press keeps the width and jumps; the jump stores exactly 0 or 1, so the exact
        // comparisons of the callers below recognise the next press as one at the end. With a
        // factor of 0.5 a width of 0.2 then becomes 0.1, or 0.4 with Ctrl.
        if (atEnd) {
            width = ctrl ? width / steps.EndButtonZoomFactor : width * steps.EndButtonZoomFactor;
        }
        return std::clamp(width, 0.0, 1.0);
    };
    switch (element) {
    case TWhichButton::wbLeftBtn:
    case TWhichButton::wbLeftBar:
        return ScrollMove(bounds, -step, limits);
    case TWhichButton::wbRightBtn:
    case TWhichButton::wbRightBar:
        return ScrollMove(bounds, step, limits);
    case TWhichButton::wbSliderMidSection:
        if (doubleClick) {
            return TScrollStep{{0, 1}, false};
        }
        return std::nullopt;
    case TWhichButton::wbLeftEndBtn:
        return TScrollStep{{0, zoomed(bounds.rLow == 0)}, false};
    case TWhichButton::wbRightEndBtn: {
        const double width = zoomed(bounds.rHigh == 1);
        return TScrollStep{{1 - width, 1}, false};
    }
    default:
        return std::nullopt;
    }
}

std::optional<double>
ScrollWheelStep(std::int32_t delta, std::int32_t trackLength, const TBounds &bounds) noexcept
{
    if (trackLength - 1 <= 0) {
        return std::nullopt;
    }
    // The division by 15 is an integer one, so a delta below 15 either way gives a step of 0. One
    // notch is 8: on a track of 161 pixels that is 8 / 160 = 0.05 of the part's width.
    return static_cast<double>(delta / 15) / (trackLength - 1) * (bounds.rHigh - bounds.rLow);
}

double
ScrollValueAt(const TScrollBarGeometry &g, std::int32_t pixel, const TBounds &limits) noexcept
{
    // Linear from the track's left end to its right: on a track from 20 to 180 with limits 0..1,
    // pixel 60 gives 40 / 160 = 0.25. The track length must not be 0.
    return limits.rLow + (limits.rHigh - limits.rLow) * (pixel - g.TrackLeft()) / g.TrackLength();
}

TEdgeDrag DragLeftEdge(const TScrollBarGeometry &g,
                       const TSliderSpan &slider,
                       std::int32_t x,
                       const TBounds &limits) noexcept
{
    // The track's end is applied last and wins over the least width when both cannot be met;
    // DragRightEdge does the same at its side.
    const std::int32_t left = std::max(std::min(x, slider.Right - MinSliderWidth), g.TrackLeft());
    return {left, ScrollValueAt(g, left, limits)};
}

TEdgeDrag DragRightEdge(const TScrollBarGeometry &g,
                        const TSliderSpan &slider,
                        std::int32_t x,
                        const TBounds &limits) noexcept
{
    const std::int32_t right = std::min(std::max(x, slider.Left + MinSliderWidth), g.TrackRight());
    return {right, ScrollValueAt(g, right, limits)};
}

TSliderDrag DragSlider(const TScrollBarGeometry &g,
                       const TSliderSpan &slider,
                       std::int32_t left,
                       const TBounds &bounds,
                       bool keepWidth,
                       const TBounds &limits) noexcept
{
    const std::int32_t w = slider.Right - slider.Left;
    // The right end is corrected first, so a slider wider than the track ends up at the track's
    // left.
    if (left + w > g.TrackRight()) {
        left = g.TrackRight() - w;
    }
    if (left < g.TrackLeft()) {
        left = g.TrackLeft();
    }
    const TSliderSpan moved{left, left + w};
    if (!keepWidth) {
        return {moved,
                {ScrollValueAt(g, moved.Left, limits), ScrollValueAt(g, moved.Right, limits)}};
    }
    // A slider drawn at its least width stands for a narrower part: its left pixel ranges
    // over L - 7 pixels only.
    const std::int32_t length = g.TrackLength() - (w == MinSliderWidth ? MinSliderWidth : 0);
    const double width = bounds.rHigh - bounds.rLow;
    // With a least-width slider on a track of 160 pixels, the rightmost left pixel is 153 from the
    // start, and 153 / 153 reaches the upper limit; the correction below then moves the part back
    // by its true width.
    double low = limits.rLow + (limits.rHigh - limits.rLow) * (moved.Left - g.TrackLeft()) / length;
    double high = low + width;
    if (high > limits.rHigh) {
        high = limits.rHigh;
        low = std::max(limits.rHigh - width, limits.rLow);
    }
    return {moved, {low, high}};
}

std::optional<std::int32_t> CursorMarkX(const TScrollBarGeometry &g, double p) noexcept
{
    // Without this test Pixel would turn NaN into 0 and show a mark at the start of the track.
    if (std::isnan(p)) {
        return std::nullopt;
    }
    // Length minus one puts position 1 on the last track pixel, whereas a marker ratio of 1 lies
    // on TrackRight itself.
    return g.TrackLeft() + Pixel(p * (g.TrackLength() - 1));
}

std::optional<std::int32_t> MarkerCenterForRatio(const TScrollBarGeometry &g, double ratio) noexcept
{
    if (std::isnan(ratio)) {
        return std::nullopt;
    }
    return g.TrackLeft() + Pixel(ratio * g.TrackLength());
}

double MarkerRatioAt(const TScrollBarGeometry &g, std::int32_t centerX) noexcept
{
    return g.TrackLength() > 0 ? static_cast<double>(centerX - g.TrackLeft()) / g.TrackLength() : 0;
}

bool TMarkerWriteThrottle::TryWrite(double now) noexcept
{
    // A refused write leaves the stored time alone, so the interval runs from the last accepted
    // one: calls at 0, 0.1 and 0.25 s give yes, no, yes. The negated comparison also refuses a NaN
    // time once a write has been made.
    if (FLastWrite && !(now - *FLastWrite > Interval)) {
        return false;
    }
    FLastWrite = now;
    return true;
}

} // namespace kelvara
