/*
 * Does the pixel arithmetic for a comment box on screen and in print, keeping no state between
 * calls. A mouse position becomes a zone, and the zone with the distance moved since the press
 * gives the new bounds. The caller has to keep the bounds from the moment of the press, because a
 * drag step is computed from them and not from the step before. The rest divides a box into text
 * and handle, or scales it for print.
 */
#include "display/graph/core/CommentLayout.h"

#include "platform/rtl/CheckedMath.h"

#include <algorithm>

namespace kelvara {

namespace {

constexpr std::int32_t ZoneWidth = 5;

} // namespace

TSizeZone
SizeZoneAt(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) noexcept
{
    // Left and top are tested first, so they win where the zones of a very small box overlap. At
    // width 100, x = 5 gives column 0, 6 to 94 column 1 and 95 column 2.
    const int column = x <= ZoneWidth ? 0 : x >= width - ZoneWidth ? 2 : 1;
    const int row = y <= ZoneWidth ? 0 : y >= height - ZoneWidth ? 2 : 1;
    static constexpr TSizeZone Zones[3][3] = {
        {TSizeZone::szTopLeft, TSizeZone::szTop, TSizeZone::szTopRight},
        {TSizeZone::szLeft, TSizeZone::szMove, TSizeZone::szRight},
        {TSizeZone::szBottomLeft, TSizeZone::szBottom, TSizeZone::szBottomRight}};
    return Zones[row][column];
}

TRect TrackedBounds(const TRect &start,
                    TSizeZone zone,
                    std::int32_t dx,
                    std::int32_t dy,
                    std::int32_t minSize) noexcept
{
    if (zone == TSizeZone::szMove) {
        return {start.Left + dx, start.Top + dy, start.Right + dx, start.Bottom + dy};
    }
    TRect r = start;
    const bool left = zone == TSizeZone::szLeft || zone == TSizeZone::szTopLeft
                      || zone == TSizeZone::szBottomLeft;
    const bool right = zone == TSizeZone::szRight || zone == TSizeZone::szTopRight
                       || zone == TSizeZone::szBottomRight;
    const bool top =
        zone == TSizeZone::szTop || zone == TSizeZone::szTopLeft || zone == TSizeZone::szTopRight;
    const bool bottom = zone == TSizeZone::szBottom || zone == TSizeZone::szBottomLeft
                        || zone == TSizeZone::szBottomRight;
    if (left) {
        // The limit comes from the unmoved opposite edge: Left 10, Right 60, minSize 20 and dx 45
        // give min(55, 40) = 40.
        r.Left = std::min(start.Left + dx, start.Right - minSize);
    }
    if (right) {
        r.Right = std::max(start.Right + dx, start.Left + minSize);
    }
    if (top) {
        r.Top = std::min(start.Top + dy, start.Bottom - minSize);
    }
    if (bottom) {
        r.Bottom = std::max(start.Bottom + dy, start.Top + minSize);
    }
    return r;
}

TCommentLayout CommentLayout(std::int32_t width, std::int32_t height) noexcept
{
    const std::int32_t x0 = (width - 9) / 2;
    return {{5, 5, width - 5, height - 7}, {x0, height - 7, x0 + 10, height}};
}

bool DragHandleContains(const TRect &handle, std::int32_t x, std::int32_t y) noexcept
{
    return x >= handle.Left && x <= handle.Right && y >= handle.Top && y <= handle.Bottom;
}

TCommentPrintBox
CommentPrintBox(std::int32_t width, std::int32_t height, double sx, double sy, TPoint center)
{
    const std::int32_t corner = RoundTo<std::int32_t>((sx + sy) / 2 * 5);
    TRect box{0, 0, RoundTo<std::int32_t>(width * sx), RoundTo<std::int32_t>(height * sy)};
    // The box still starts at 0, so Right and Bottom are its size here. A width of 101 then runs
    // from centre - 51 to centre + 50.
    const std::int32_t dx = center.X - (box.Right + 1) / 2;
    const std::int32_t dy = center.Y - (box.Bottom + 1) / 2;
    box = {box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy};
    const std::int32_t margin = RoundTo<std::int32_t>(0.8 * corner);
    const TRect text{box.Left + margin, box.Top + margin, box.Right - margin, box.Bottom - margin};
    return {box, corner, text};
}

} // namespace kelvara
