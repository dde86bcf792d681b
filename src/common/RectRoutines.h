#pragma once

#include "platform/rtl/TRect.h"

#include <cstdint>

namespace kelvara {

// Rectangle and point helpers of the window code. The Incl routines count Right and
// Bottom as inside the rectangle; "div" truncates toward zero.

bool PointInRectIncl(std::int32_t x, std::int32_t y, const TRect &r) noexcept;
bool PtInRectIncl(TPoint p, const TRect &r) noexcept;
// The rectangles share at least one point, edges inclusive (one common corner is enough).
bool RectsOverlapIncl(const TRect &a, const TRect &b) noexcept;
// Inner lies completely inside Outer, edges inclusive.
bool RectContainsRect(const TRect &outer, const TRect &inner) noexcept;
// When the rectangles overlap, R becomes their common part; answers whether they overlap.
bool IntersectRectIncl(TRect &r, const TRect &other) noexcept;
// Moves R, size kept, to the middle of Target: Left = Target.Left + (Target width - R
// width) div 2, likewise vertically.
void CenterRectOn(TRect &r, const TRect &target) noexcept;
// Exchanges Left and Right, Top and Bottom where needed so that Left <= Right, Top <= Bottom.
void NormalizeRect(TRect &r) noexcept;
// Shifts R into Bounds, size kept. A side that sticks out on the left (top) is moved onto
// Bounds first; otherwise one that sticks out on the right (bottom). A rectangle larger
// than Bounds thus ends with its left (top) edge on Bounds when it started left of (above)
// it, else with its right (bottom) edge on it.
void MoveRectInto(TRect &r, const TRect &bounds) noexcept;
// 1 when Inner is not inside Outer; otherwise (8 when Inner's horizontal centre lies left of
// Outer's, else 16) ORed with (2 when its vertical centre lies above Outer's, else 4).
std::int32_t RectSideFlags(const TRect &outer, const TRect &inner) noexcept;
TRect OffsetRectBy(const TRect &r, TPoint delta) noexcept;
// (0, 0, Size.X, Size.Y).
TRect RectOfSize(TPoint size) noexcept;
std::int32_t RectWidthIncl(const TRect &r) noexcept;
std::int32_t RectHeightIncl(const TRect &r) noexcept;
TPoint RectCenter(const TRect &r) noexcept;

// The rectangle of the whole desktop (all screens), which the window side installs; none
// is installed in core code and tests that do not inject one.
using TDesktopRectFunction = TRect (*)();
void SetDesktopRectFunction(TDesktopRectFunction function) noexcept;

// Brings a saved window rectangle back onto the desktop: R stays where it is when it
// overlaps the desktop shrunk by 5 pixels on every side; otherwise it is moved into the
// full desktop with MoveRectInto. Without an installed desktop R stays as it is.
void EnsureRectOnDesktop(TRect &r);

} // namespace kelvara
