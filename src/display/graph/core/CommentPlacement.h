#pragma once

#include "display/lines/kernels/LineColumns.h"
#include "foundation/ValueRecords.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Where comments and their arrows lie on a graph, free of windows. A comment is anchored
// by the relative coordinates of its centre (FX, FY) and each arrow by those of its target,
// so both stay on the same place of the signal when the graph is zoomed, scrolled or
// resized. Pixel offsets are relative to the draw rect's top-left corner; the draw rect's
// Right and Bottom are inclusive (its width W = Right - Left + 1, likewise H).

// One arrow of a comment: Bounds.TopLeft is its start (the comment's centre), its
// BottomRight the tip (the target); rX, rY the target's relative coordinates.
struct TArrow
{
    TRect Bounds{0, 0, 0, 0};
    double rX = 0;
    double rY = 0;
};
using TArrowArray = std::vector<TArrow>;

// An arrow of a graph: the comment's number and the arrow's number within the comment's
// arrows; -1 when none.
struct TCommentLineIndex
{
    std::int32_t nCommentIndex = -1;
    std::int32_t nLineIndex = -1;
};

// The width of a new comment when none is asked for.
constexpr std::int32_t DefaultCommentWidth = 100;

// The bounds of a new comment of width x height centred at client point (nX, nY) of the
// graph, -1 standing for the centre of the draw rect on that axis (integer halves
// truncating toward zero).
TRect NewCommentBounds(const TRect &drawRect,
                       std::int32_t nX,
                       std::int32_t nY,
                       std::int32_t width,
                       std::int32_t height) noexcept;
// The centre of a comment with client `bounds`, as an offset within the draw rect.
TPoint CommentCentre(const TRect &bounds, const TRect &drawRect) noexcept;
// The relative coordinates of an offset within the draw rect, not limited to 0..1: Y from
// 0 at the bottom (1 for a draw rect of no height), X over the scroll bar's whole range on
// time and spectrum graphs (`window` is the shown part), over the draw rect on XY graphs.
TFloatPoint CommentAnchor(TGraphType type,
                          const TBounds &window,
                          const TRect &drawRect,
                          TPoint centre) noexcept;
// The relative coordinates of the middle of the draw rect, whatever its size: X in the middle
// of the shown part on time and spectrum graphs (`window`), 0.5 on XY graphs.
TFloatPoint CentreCommentAnchor(TGraphType type, const TBounds &window) noexcept;
// The client bounds of a comment of width x height centred at offset `centre`.
TRect PlacedCommentBounds(const TRect &drawRect,
                          TPoint centre,
                          std::int32_t width,
                          std::int32_t height) noexcept;
// A moved comment's centre kept inside the draw rect: X within 0 .. W (one past the last
// column), Y within 0 .. H - 1.
TPoint ClampCommentCentre(TPoint centre, const TRect &drawRect) noexcept;
// The arrow's tip moved by (dx, dy) and then kept on the graph: its relative coordinates
// through ScreenToRel (limited to 0..1) and the tip back from them.
void MoveArrowTarget(TArrow &arrow,
                     std::int32_t dx,
                     std::int32_t dy,
                     TGraphType type,
                     const TBounds &window,
                     const TRect &drawRect) noexcept;
// Removes arrow `index`, the later ones moving down by one; false when there is none.
bool RemoveArrow(TArrowArray &arrows, std::int32_t index);
// The hint of a comment: its three uses as a lettered list.
WideString CommentHint();

} // namespace kelvara
