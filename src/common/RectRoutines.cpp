/*
 * Integer rectangle arithmetic for placing windows: hit tests, overlap, centring, shifting and
 * keeping a saved rectangle on the desktop. The routines that move a rectangle compute an offset
 * and pass it to OffsetRectBy, so its size is kept. EnsureRectOnDesktop ties the parts together:
 * it asks the installed desktop function for the bounds, tests with RectsOverlapIncl and moves
 * with MoveRectInto. The function pointer is the only state shared here.
 */
#include "common/RectRoutines.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace kelvara {

namespace {

std::atomic<TDesktopRectFunction> DesktopRect{nullptr};

// Half of a sum of two 32-bit values, truncating toward zero, without overflow.
std::int32_t HalfSum(std::int32_t a, std::int32_t b) noexcept
{
    // Widening one operand makes the whole sum 64-bit. Division truncates, so -3 and 0 give -1,
    // not -2.
    return static_cast<std::int32_t>((std::int64_t{a} + b) / 2);
}

// The offset that brings [low, high] into [boundLow, boundHigh] as MoveRectInto shifts.
std::int32_t ShiftInto(std::int32_t low,
                       std::int32_t high,
                       std::int32_t boundLow,
                       std::int32_t boundHigh) noexcept
{
    // The low side is tested first and wins: 0..50 in 10..40 shifts by 10 to 10..60 and still
    // sticks out at the high end.
    if (low < boundLow) {
        return boundLow - low;
    }
    if (high > boundHigh) {
        return boundHigh - high;
    }
    return 0;
}

} // namespace

bool PointInRectIncl(std::int32_t x, std::int32_t y, const TRect &r) noexcept
{
    return r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom;
}

bool PtInRectIncl(TPoint p, const TRect &r) noexcept
{
    return PointInRectIncl(p.X, p.Y, r);
}

bool RectsOverlapIncl(const TRect &a, const TRect &b) noexcept
{
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

bool RectContainsRect(const TRect &outer, const TRect &inner) noexcept
{
    return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Top >= outer.Top
           && inner.Bottom <= outer.Bottom;
}

bool IntersectRectIncl(TRect &r, const TRect &other) noexcept
{
    // Without overlap R must stay untouched, since the maxima and minima below would give an
    // inverted rectangle.
    if (!RectsOverlapIncl(r, other)) {
        return false;
    }
    r = {std::max(r.Left, other.Left),
         std::max(r.Top, other.Top),
         std::min(r.Right, other.Right),
         std::min(r.Bottom, other.Bottom)};
    return true;
}

void CenterRectOn(TRect &r, const TRect &target) noexcept
{
    // Differences are taken in 64 bits because a width can exceed 32 bits. R 10..30 in target
    // 0..100 gets left (100 - 20) / 2 = 40; an R wider than the target overhangs it on both sides.
    const std::int64_t left =
        target.Left
        + (std::int64_t{target.Right} - target.Left - (std::int64_t{r.Right} - r.Left)) / 2;
    const std::int64_t top =
        target.Top
        + (std::int64_t{target.Bottom} - target.Top - (std::int64_t{r.Bottom} - r.Top)) / 2;
    r = OffsetRectBy(
        r, {static_cast<std::int32_t>(left - r.Left), static_cast<std::int32_t>(top - r.Top)});
}

void NormalizeRect(TRect &r) noexcept
{
    if (r.Left > r.Right) {
        std::swap(r.Left, r.Right);
    }
    if (r.Top > r.Bottom) {
        std::swap(r.Top, r.Bottom);
    }
}

void MoveRectInto(TRect &r, const TRect &bounds) noexcept
{
    r = OffsetRectBy(r,
                     {ShiftInto(r.Left, r.Right, bounds.Left, bounds.Right),
                      ShiftInto(r.Top, r.Bottom, bounds.Top, bounds.Bottom)});
}

std::int32_t RectSideFlags(const TRect &outer, const TRect &inner) noexcept
{
    if (!RectContainsRect(outer, inner)) {
        return 1;
    }
    // Equal centres count as right and below, so a concentric Inner gives 16 | 4 = 20.
    const std::int32_t horizontal =
        HalfSum(inner.Left, inner.Right) < HalfSum(outer.Left, outer.Right) ? 8 : 16;
    const std::int32_t vertical =
        HalfSum(inner.Top, inner.Bottom) < HalfSum(outer.Top, outer.Bottom) ? 2 : 4;
    return horizontal | vertical;
}

TRect OffsetRectBy(const TRect &r, TPoint delta) noexcept
{
    return {r.Left + delta.X, r.Top + delta.Y, r.Right + delta.X, r.Bottom + delta.Y};
}

TRect RectOfSize(TPoint size) noexcept
{
    return {0, 0, size.X, size.Y};
}

std::int32_t RectWidthIncl(const TRect &r) noexcept
{
    return r.Right - r.Left + 1;
}

std::int32_t RectHeightIncl(const TRect &r) noexcept
{
    return r.Bottom - r.Top + 1;
}

TPoint RectCenter(const TRect &r) noexcept
{
    return {HalfSum(r.Left, r.Right), HalfSum(r.Top, r.Bottom)};
}

void SetDesktopRectFunction(TDesktopRectFunction function) noexcept
{
    DesktopRect.store(function);
}

void EnsureRectOnDesktop(TRect &r)
{
    // Loaded once, so that the null test and the call use the same pointer.
    const TDesktopRectFunction function = DesktopRect.load();
    if (function == nullptr) {
        return;
    }
    const TRect desktop = function();
    // With a desktop of 0..1920 across, a window starting at 1915 still touches the shrunk area
    // and stays, while one at 1916..2116 is moved to 1720..1920.
    const TRect inner{desktop.Left + 5, desktop.Top + 5, desktop.Right - 5, desktop.Bottom - 5};
    if (!RectsOverlapIncl(r, inner)) {
        MoveRectInto(r, desktop);
    }
}

} // namespace kelvara
