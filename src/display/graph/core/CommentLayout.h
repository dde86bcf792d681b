#pragma once

#include "platform/rtl/TRect.h"

#include <cstdint>

namespace kelvara {

// Where a comment box is grabbed and what that does, and where its parts lie, in pixels of
// the box (client coordinates) or of its parent. Pure functions behind the comment windows.

// The zone under the mouse: the middle moves the box, the edges and corners size it. The
// values of the sizing zones are the edge codes of the system's size command.
enum class TSizeZone : std::uint8_t {
    szMove = 0,
    szLeft = 1,
    szRight = 2,
    szTop = 3,
    szTopLeft = 4,
    szTopRight = 5,
    szBottom = 6,
    szBottomLeft = 7,
    szBottomRight = 8
};

// Columns x <= 5 left and x >= width - 5 right, rows y <= 5 top and y >= height - 5
// bottom, of a box width x height.
TSizeZone
SizeZoneAt(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) noexcept;

// The bounds after the mouse moved by (dx, dy) since a press in `zone` while the bounds were
// `start`: the middle moves everything, an edge moves that edge only. A moved edge stops
// `minSize` pixels before the opposite one.
TRect TrackedBounds(const TRect &start,
                    TSizeZone zone,
                    std::int32_t dx,
                    std::int32_t dy,
                    std::int32_t minSize) noexcept;

// The parts of a comment box of client size width x height: the text inset by 5 pixels
// (7 at the bottom) and the drag handle at the bottom centre, ten pixels wide and seven
// high; the handle's right and bottom count as inside (DragHandleContains).
struct TCommentLayout
{
    TRect Label;
    TRect DragHandle;
};
TCommentLayout CommentLayout(std::int32_t width, std::int32_t height) noexcept;
bool DragHandleContains(const TRect &handle, std::int32_t x, std::int32_t y) noexcept;

// The printed box of a comment of width x height, scaled by (sx, sy) from the screen to
// the print and centred at `center`: the box, its corner ellipse size and the box the text
// is drawn in.
struct TCommentPrintBox
{
    TRect Box;
    std::int32_t Corner = 0;
    TRect Text;
};
TCommentPrintBox
CommentPrintBox(std::int32_t width, std::int32_t height, double sx, double sy, TPoint center);

} // namespace kelvara
