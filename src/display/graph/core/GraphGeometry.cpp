/*
 * Works out where a graph draws its lines and cursors, carries a scroll over to other graphs, and
 * counts holds on screen copies. Cursor pixels all come from PixelInRange, which maps a relative
 * position onto the shown range or answers an off-range mark. A coupled scroll runs from
 * CoupledScrollStep through LimitCoupledStep, which changes the step in place, to CoupledRange.
 * Only TBlitHold keeps state between calls.
 */
#include "display/graph/core/GraphGeometry.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

TRect GraphDrawRect(std::span<const TGraphChildBox> children,
                    std::int32_t clientWidth,
                    std::int32_t clientHeight,
                    std::int32_t borderSize) noexcept
{
    std::int64_t top = 0, bottom = 0, left = 0, right = 0;
    for (const TGraphChildBox &child : children) {
        if (!child.Visible) {
            continue;
        }
        switch (child.Side) {
        case TGraphChildSide::gcsTop:
            top += child.Height;
            break;
        case TGraphChildSide::gcsBottom:
            bottom += child.Height;
            break;
        case TGraphChildSide::gcsLeft:
            left += child.Width;
            break;
        case TGraphChildSide::gcsRight:
            right += child.Width;
            break;
        case TGraphChildSide::gcsNone:
            if (child.IsScrollBar) {
                bottom += child.Height;
            } else if (child.IsTopPanel) {
                top += child.Height;
            }
            break;
        }
    }
    // 64-bit sums and a clamp keep absurd child sizes from wrapping the rectangle.
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30));
    };
    // A 400 by 300 client with a left child 50 wide, a scroll bar 20 high and a border of 1 gives
    // the rectangle 51, 1, 399, 279.
    TRect r{clamp(left + borderSize),
            clamp(top + borderSize),
            clamp(std::int64_t{clientWidth} - right - borderSize),
            clamp(std::int64_t{clientHeight} - bottom - borderSize)};
    // The left edge stays and the right one moves, so the single pixel may lie beyond the client
    // area. The clamp above leaves room for the added 1.
    if (r.Left >= r.Right) {
        r.Right = r.Left + 1;
    }
    if (r.Top >= r.Bottom) {
        r.Bottom = r.Top + 1;
    }
    return r;
}

namespace {

// The pixel of `p` over `pixels` within `range`, or the off-range marks. A range of no
// width (which the range controls refuse) or a position without value is off the range.
std::int32_t PixelInRange(double p, const TBounds &range, double pixels, bool downwards) noexcept
{
    // Written negated so that a NaN position or bound ends here and never reaches the integer
    // cast.
    if (!(range.rLow <= p)) {
        return CursorBelowRange;
    }
    if (!(p <= range.rHigh)) {
        return CursorAboveRange;
    }
    const double width = range.rHigh - range.rLow;
    // A position equal to both bounds passes the two tests above and would otherwise divide 0 by
    // 0.
    if (!(width > 0)) {
        return CursorBelowRange;
    }
    const double rel = (p - range.rLow) / width;
    // Rows count from the top, hence the flip: 0.25 of the range over 100 pixels is row 75, but
    // column 25.
    return static_cast<std::int32_t>(std::nearbyint((downwards ? 1 - rel : rel) * pixels));
}

} // namespace

std::int32_t HCursorScreenPos(double p, const TBounds &range, std::int32_t height) noexcept
{
    return PixelInRange(p, range, height - 2.0, true);
}

std::int32_t VCursorScreenPos(double p, const TBounds &range, std::int32_t width) noexcept
{
    return PixelInRange(p, range, width - 1.0, false);
}

std::int32_t VCursorScreenPos(double p, std::int32_t width) noexcept
{
    return PixelInRange(p, TBounds{0, 1}, width - 1.0, false);
}

double ClampRelative(double x) noexcept
{
    return x < 0 ? 0 : x > 1 ? 1 : x;
}

double SnapRelative(double x, std::int64_t steps) noexcept
{
    if (steps > 0 && std::isfinite(x)) {
        const double n = static_cast<double>(steps);
        // With 8 steps, 0.3 becomes 2.4, rounds to 2 and gives 0.25.
        x = std::nearbyint(x * n) / n;
    }
    return ClampRelative(x);
}

std::optional<TCoupledStep> CoupledScrollStep(const TBounds &scroll, const TBounds &base) noexcept
{
    const double d = base.rHigh - base.rLow;
    if (!(d != 0) || !std::isfinite(d)) {
        return std::nullopt;
    }
    // Scrolling 0.3..0.55 over a base of 0.2..0.7 gives start 0.2 and width 0.5; CoupledRange
    // turns that into 0.08..0.28 for a base of 0..0.4.
    return TCoupledStep{(scroll.rLow - base.rLow) / d, (scroll.rHigh - scroll.rLow) / d};
}

void LimitCoupledStep(TCoupledStep &step, const TBounds &other) noexcept
{
    constexpr double eps = 1e-9;
    const double gLow = other.rLow;
    const double d = other.rHigh - other.rLow;
    if (!(d != 0)) {
        return;
    }
    double &s = step.Start;
    double &w = step.Width;
    const bool startZero = std::fabs(s) < eps;
    const bool widthOne = std::fabs(w - 1) < eps;
    if (startZero && !widthOne) {
        if (gLow + s * d < 0) {
            s = (0 - gLow) / d;
        } else if (gLow + s * d + w * d > 1) {
            s = (1 - gLow) / d - 1;
        }
    } else if (startZero && widthOne && s < 0) {
        if (gLow + s * d < 0) {
            s = (0 - gLow) / d;
            w = other.rHigh / d;
        }
    } else if (!startZero && w > 1) {
        if (gLow + s * d + w * d > 1) {
            // The start stays and the width shrinks until the range ends at 1: for other =
            // 0.5..0.9, start 0.5 and width 1.5 would reach 1.3, so the width becomes 0.75.
            w = (1 - gLow) / d - s;
        }
    }
}

TBounds CoupledRange(const TCoupledStep &step, const TBounds &base) noexcept
{
    const double d = base.rHigh - base.rLow;
    return TBounds{base.rLow + step.Start * d, base.rLow + step.Start * d + step.Width * d};
}

bool TBlitHold::Request() noexcept
{
    if (FCount <= 0) {
        return true;
    }
    FNeeded = true;
    return false;
}

bool TBlitHold::Release() noexcept
{
    // Each call must pair with an earlier Hold, as the count does not stop at zero. The pending
    // mark stays set until Done clears it.
    const std::int32_t was = FCount--;
    return was == 1 && FNeeded;
}

} // namespace kelvara
