// The mouse, the wheel and the keys on a graph: grabbing and dragging cursors, arrow tips
// and the rectangle, the hover shapes, the wheel over the plot and over the time axis, and
// the focus as the mouse comes and goes.
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXGraph_p.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphUpdateScope.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "platform/rtl/TShortCut.h"
#include "ui/base/TDragRectangleForm.h"
#include "ui/base/TJXAction.h"

#include <QApplication>
#include <QMenu>

namespace kelvara {

namespace {

// Collects what hit testing and dragging need to know of a pair. Shown holds only when the pair is
// switched on and both cursors exist; otherwise the positions keep their defaults, so callers test
// Shown before they use them.
template <class Cursor>
TCursorPairMarks PairMarks(bool shown, const std::array<std::unique_ptr<Cursor>, 2> &pair) noexcept
{
    TCursorPairMarks marks;
    marks.Shown = shown && pair[0] != nullptr && pair[1] != nullptr;
    if (marks.Shown) {
        for (std::size_t i = 0; i < 2; ++i) {
            marks.ScreenPos[i] = pair[i]->nScreenPos;
            marks.Position[i] = pair[i]->Position();
        }
    }
    return marks;
}

// Moves the dragged cursor `i` of a pair and, when it moved along, the other one first.
template <class Cursor>
void MovePair(std::array<std::unique_ptr<Cursor>, 2> &pair,
              std::int32_t i,
              const TCursorPair &positions,
              bool both)
{
    const auto dragged = static_cast<std::size_t>(i);
    // Works only for i being 0 or 1, which then gives 1 or 0.
    const std::size_t other = 1 - dragged;
    if (both) {
        pair[other]->Reposition(positions[other]);
    }
    pair[dragged]->Reposition(positions[dragged]);
}

// The shape shows the way a cursor can travel, not the way it lies: a horizontal cursor moves up
// and down and gets crVSplit, a vertical one gets crHSplit. Where both can be grabbed the shape
// points in all directions.
TCursorShape HoverShape(TCursorHover hover) noexcept
{
    switch (hover) {
    case TCursorHover::chBoth:
        return TCursorShape::crSizeAll;
    case TCursorHover::chHorizontal:
        return TCursorShape::crVSplit;
    case TCursorHover::chVertical:
        return TCursorShape::crHSplit;
    case TCursorHover::chNone:
        break;
    }
    return TCursorShape::crDefault;
}

} // namespace

TCursorPairMarks TDXGraph::HCursorMarks() const noexcept
{
    return PairMarks(FShowHCursors, FHCursors);
}

TCursorPairMarks TDXGraph::VCursorMarks() const noexcept
{
    return PairMarks(FShowVCursors, FVCursors);
}

// Turns a comment and arrow index pair into the arrow itself, or nullptr when either index is
// negative or past its array. The drag code relies on this to ignore an index that names no arrow.
// The pointer leads into FCommentLines, so a change made through it changes the graph's own arrow.
TArrow *TDXGraph::ArrowAt(TCommentLineIndex index) noexcept
{
    if (index.nCommentIndex < 0
        || static_cast<std::size_t>(index.nCommentIndex) >= FCommentLines.size()) {
        return nullptr;
    }
    TArrowArray &arrows = FCommentLines[static_cast<std::size_t>(index.nCommentIndex)];
    if (index.nLineIndex < 0 || static_cast<std::size_t>(index.nLineIndex) >= arrows.size()) {
        return nullptr;
    }
    return &arrows[static_cast<std::size_t>(index.nLineIndex)];
}

// Decides what a left press starts, in a fixed order: cursors first, then an arrow tip, then the
// rectangle. At most one of the three begins, and MouseMove and MouseUp carry it on from the
// fields set here. The branch goes by the buttons held in shift, not by button, so a right press
// with the left button still down takes the left branch.
void TDXGraph::MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y)
{
    TDXViewChild::MouseDown(button, shift, x, y);
    // Arrow tips are stored relative to the plot's corner, while CursorsAt takes the point
    // unshifted together with FDrawRect.
    const TPoint offset{x - FDrawRect.Left, y - FDrawRect.Top};
    if (shift.Contains(TShiftStateItem::ssLeft)) {
        // A further press during a drag must not replace what is being dragged.
        if (FHDraggingCursor >= 0 || FVDraggingCursor >= 0 || FDraggingLine.nCommentIndex >= 0
            || FDragRectWindow != nullptr) {
            return;
        }
        SetSelected(true);
        const TDragRectFuction function = DragFunction();
        // An empty graph has nothing to grab or zoom, but a new graph may still be drawn from it.
        if (FLines.empty() && function != TDragRectFuction::drNewGraph) {
            return;
        }
        const TCursorGrab grab = CursorsAt(HCursorMarks(), VCursorMarks(), FDrawRect, {x, y});
        // Both can be set by one press, where a horizontal and a vertical cursor cross; the drag
        // then moves the two together.
        FHDraggingCursor = grab.H;
        FVDraggingCursor = grab.V;
        if (grab.H >= 0 || grab.V >= 0) {
            return;
        }
        FDraggingLine = ArrowTipAt(FCommentLines, offset.X, offset.Y);
        if (FDraggingLine.nCommentIndex >= 0 || function == TDragRectFuction::drNone) {
            return;
        }
        // The start is kept in screen coordinates, as the rectangle's corners are; DragRectangle
        // turns it back into client coordinates for each move.
        FDragStartPt = ClientToScreenPoint({x, y});
        FDragRectWindow = new TDragRectangleForm(this);
        FDragRectWindow->SetCorners(FDragStartPt, FDragStartPt);
        FDragRectWindow->show();
    } else if (shift.Contains(TShiftStateItem::ssRight)) {
        SetSelected(true);
        CloseDragRect();
        // The menu that follows the press (ShowPopup) acts on this arrow.
        FRightClickLine = ArrowTipAt(FCommentLines, offset.X, offset.Y);
    }
}

// Without the left button the move only updates the hover shape. With it, all three drag methods
// are called, and each returns or skips its work when its own state says that it is not dragging.
void TDXGraph::MouseMove(TShiftState shift, std::int32_t x, std::int32_t y)
{
    TDXViewChild::MouseMove(shift, x, y);
    if (!shift.Contains(TShiftStateItem::ssLeft)) {
        const TCursorShape shape =
            HoverShape(CursorHoverAt(HCursorMarks(), VCursorMarks(), FDrawRect, {x, y}));
        if (shape != CursorShape()) {
            SetCursorShape(shape);
        }
        return;
    }
    DragCursors(shift, x, y);
    DragArrowTip(x, y);
    DragRectangle(shift, x, y);
}

void TDXGraph::DragCursors(TShiftState shift, std::int32_t x, std::int32_t y)
{
    // Shown is tested again at each move, because the pair may have been hidden or removed since
    // the press.
    if (FHDraggingCursor >= 0 && HCursorMarks().Shown) {
        // Shift couples the horizontal pair and Ctrl the vertical one, so at a crossing each pair
        // can be coupled on its own.
        const bool both = shift.Contains(TShiftStateItem::ssShift);
        const TCursorPair positions = DragHCursor(HCursorMarks().Position,
                                                  FHDraggingCursor,
                                                  y,
                                                  FDrawRect,
                                                  FVerticalRange,
                                                  both);
        MovePair(FHCursors, FHDraggingCursor, positions, both);
    }
    if (FVDraggingCursor >= 0 && VCursorMarks().Shown) {
        // The range that the plot's width stands for: the horizontal range in an XY graph,
        // otherwise the scroll bar's bounds, and 0 to 1 when there is no scroll bar. PrintCursors
        // chooses in the same way.
        TBounds window{0, 1};
        if (FGraphType == gtXY) {
            window = FHorizontalRange;
        } else if (FScrollBar != nullptr) {
            window = FScrollBar->Bounds();
        }
        const bool both = shift.Contains(TShiftStateItem::ssCtrl);
        const TCursorPair positions = DragVCursor(VCursorMarks().Position,
                                                  FVDraggingCursor,
                                                  x,
                                                  FDrawRect,
                                                  window,
                                                  VCursorSnapSteps(),
                                                  both);
        MovePair(FVCursors, FVDraggingCursor, positions, both);
    }
}

void TDXGraph::DragArrowTip(std::int32_t x, std::int32_t y)
{
    TArrow *arrow = ArrowAt(FDraggingLine);
    if (arrow == nullptr) {
        return;
    }
    // Asked once, so that both XOR passes agree; erasing without redrawing, or the reverse, would
    // leave a stray arrow.
    const bool draw = ArrowsDrawNow();
    // Drawing with XOR a second time over the same pixels removes the arrow, so this has to run
    // while Bounds still holds the old tip.
    XorCommentArrow(*arrow, draw);
    arrow->Bounds.Right = x - FDrawRect.Left;
    arrow->Bounds.Bottom = y - FDrawRect.Top;
    // The tip is kept twice: in pixels for drawing on the screen, and as relative values, which
    // printing uses to place it in a rectangle of another size.
    const TFloatPoint target = ScreenToRel(arrow->Bounds.Right, arrow->Bounds.Bottom);
    arrow->rX = target.rX;
    arrow->rY = target.rY;
    XorCommentArrow(*arrow, draw);
}

void TDXGraph::DragRectangle(TShiftState shift, std::int32_t x, std::int32_t y)
{
    if (FDragRectWindow == nullptr) {
        return;
    }
    const TDragCorners corners = DragRectCorners(ScreenToClient(FDragStartPt),
                                                 {x, y},
                                                 FDrawRect,
                                                 shift.Contains(TShiftStateItem::ssCtrl),
                                                 shift.Contains(TShiftStateItem::ssShift));
    FDragRectWindow->SetCorners(ClientToScreenPoint(corners.Corner1),
                                ClientToScreenPoint(corners.Corner2));
}

// Ends whatever drag is running, whichever button was released. Each step does nothing when its
// drag was not active, so a plain click passes through without effect on cursors, arrows or zoom.
void TDXGraph::MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y)
{
    TDXViewChild::MouseUp(button, shift, x, y);
    EndRectangle();
    FHDraggingCursor = -1;
    FVDraggingCursor = -1;
    // The arrow menu opened by the press is still to act on its arrow.
    if (FLinePopup == nullptr || !FLinePopup->isVisible()) {
        FRightClickLine = {};
    }
    EndArrowTipDrag();
}

void TDXGraph::EndArrowTipDrag()
{
    // The arrow has to be looked up before the index is reset, since the index is the only link to
    // it.
    TArrow *arrow = ArrowAt(FDraggingLine);
    FDraggingLine = {};
    if (arrow == nullptr) {
        return;
    }
    const bool draw = ArrowsDrawNow();
    // The same erase, change and redraw order as in DragArrowTip, here around the final placing of
    // the arrow's end.
    XorCommentArrow(*arrow, draw);
    UpdateArrowEnd(*arrow);
    XorCommentArrow(*arrow, draw);
}

// Carries out what the rectangle was drawn for, a new graph or a zoom. The bounds are read before
// the window is closed and then converted twice: to this graph's coordinates for ZoomRect, and to
// the view's for SetDragRect.
void TDXGraph::EndRectangle()
{
    if (FDragRectWindow == nullptr) {
        return;
    }
    const TRect screen = FDragRectWindow->BoundsRect();
    CloseDragRect();
    const TPoint topLeft = ScreenToClient({screen.Left, screen.Top});
    const TPoint bottomRight = ScreenToClient({screen.Right, screen.Bottom});
    const TRect client{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
    // Read before the view's function is set back to its default below; afterwards the answer
    // could be a different one.
    const TDragRectFuction function = DragFunction();
    if (FView != nullptr) {
        const TPoint viewTopLeft = FView->ScreenToClient({screen.Left, screen.Top});
        const TPoint viewBottomRight = FView->ScreenToClient({screen.Right, screen.Bottom});
        FView->SetDragRect({viewTopLeft.X, viewTopLeft.Y, viewBottomRight.X, viewBottomRight.Y});
        FView->SetDragRectFunction(FView->DefaultDragRectFunction());
    }
    if (function == TDragRectFuction::drNewGraph && acNewGraph->isEnabled()) {
        setToolTip(GraphHint());
        const std::int32_t before = FView->GraphCount();
        TDXGraph *graph = FView->NewGraph(FView->DragRect());
        // A returned graph is selected only if the view's count really grew, so a call that added
        // nothing leaves the selection alone.
        if (graph != nullptr && FView->GraphCount() > before) {
            graph->SetSelected(true);
        }
    } else if (function == TDragRectFuction::drZoom) {
        setToolTip(GraphHint());
        ZoomRect(client);
    }
}

void TDXGraph::KeyDown(std::uint16_t &key, TShiftState shift)
{
    TDXViewChild::KeyDown(key, shift);
    // Escape closes the rectangle without going through EndRectangle, so neither a zoom nor a new
    // graph comes of it.
    if (key == vkEscape && FDragRectWindow != nullptr) {
        CloseDragRect();
    }
}

// Applies the wheel to the vertical range and passes it on to the scales of both sides. It returns
// true on each path, also when nothing changes, so the event counts as handled.
bool TDXGraph::MouseWheel(TShiftState shift, std::int32_t delta, TPoint pos)
{
    // The wheel reaches the graph under the mouse, also one without lines, whose window
    // must stay where its first scales will start.
    if (FLines.empty()) {
        return true;
    }
    // The rectangle's edges are inclusive, hence the 1 added to the height. An empty result means
    // that there is no new range to apply.
    const std::optional<TBounds> range = WheelVerticalRange(
        FVerticalRange, delta, FDrawRect.Height() + 1, shift.Contains(TShiftStateItem::ssShift));
    if (!range) {
        return true;
    }
    const TGraphUpdateScope update(*this);
    FVerticalRange = *range;
    RedrawHCursors();
    // pos is measured inside the border, while mapFrom expects a point in the whole widget; each
    // scale then gets the point in its own coordinates.
    const QPoint at(pos.X + BorderWidth(), pos.Y + BorderWidth());
    for (TScaleContainer *side : {FLeftScales, FRightScales}) {
        ForEachScale(side, [&](TCustomScale &scale) {
            const QPoint p = scale.mapFrom(this, at);
            scale.MouseWheelHandler(shift, delta, {p.x(), p.y()});
        });
    }
    return true;
}

bool TDXGraph::BaseScaleMouseWheel(TShiftState shift, std::int32_t delta)
{
    if (FScrollBar == nullptr) {
        return false;
    }
    // Only Shift is handed on: Ctrl and Shift together reach the scroll bar as Shift alone, and
    // Ctrl alone as no key.
    TShiftState keys;
    if (shift.Contains(TShiftStateItem::ssShift)) {
        keys.Include(TShiftStateItem::ssShift);
    }
    return FScrollBar->MouseWheelHandler(keys, delta, {0, 0});
}

void TDXGraph::MouseEnter()
{
    TDXViewChild::MouseEnter();
    // A dropped-down list keeps the focus and the mouse.
    if (QApplication::activePopupWidget() != nullptr) {
        return;
    }
    SetCursorShape(TCursorShape::crDefault);
    // Focus is taken only in the active window, so moving the mouse across an inactive one does
    // not disturb it. A graph without lines does not take it either.
    if (window()->isActiveWindow() && !FLines.empty()) {
        setFocus();
    }
}

void TDXGraph::MouseLeave()
{
    TDXViewChild::MouseLeave();
    // The focus is handed to the parent only if this graph has it, so focus that has already moved
    // elsewhere stays there.
    if (window()->isActiveWindow() && hasFocus() && parentWidget() != nullptr) {
        parentWidget()->setFocus();
    }
}

} // namespace kelvara
