// The comments of a graph: adding, placing, moving, editing, cloning and deleting them, their
// arrows drawn XOR over the plot, their menus, and their part of the graph's chunks.
#include "chunkfiles/TIFFStream.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/ui/CanvasDrawing.h"
#include "display/graph/TComment.h"
#include "display/graph/TCommentSettings.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TMouseTroughLabel.h"
#include "display/graph/core/CommentChunks.h"
#include "foundation/TOwned.h"
#include "platform/rtl/TMemoryStream.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/TJXAction.h"

#include <QMenu>

#include <algorithm>
#include <array>

namespace kelvara {

namespace {

// Option bit of the comment chunks: the arrows are neither written nor read.
constexpr std::uint32_t WithoutArrows = 0x4000;
constexpr std::uint32_t CommentTextID = 0x10015C;
constexpr std::uint32_t RemoveAllQuestionID = 0x10038D;
constexpr double ArrowHeadSize = 6;

// A child's bounds in the client area of its parent, inside the parent's frame of `border`
// pixels, and back.
TRect BoundsLessBorder(const QWidget &widget, std::int32_t border)
{
    // Right and bottom are exclusive here, x plus width, unlike QRect::right(), which is one less.
    // With a border of 2, a child at x 12 and 100 wide gives Left 10 and Right 110.
    const QRect g = widget.geometry();
    return {
        g.x() - border, g.y() - border, g.x() + g.width() - border, g.y() + g.height() - border};
}

void SetBounds(QWidget &widget, const TRect &r, std::int32_t border)
{
    widget.setGeometry(r.Left + border, r.Top + border, r.Width(), r.Height());
}

} // namespace

// Only addresses are compared, so null or a foreign comment gives -1 without being dereferenced.
// The index holds for FComments and FCommentLines alike, and callers use it as their membership
// test.
std::int32_t TDXGraph::IndexOfComment(const TCustomComment *comment) const noexcept
{
    const auto found = std::find(FComments.begin(), FComments.end(), comment);
    return found == FComments.end() ? -1 : static_cast<std::int32_t>(found - FComments.begin());
}

// A value of -1 leaves that coordinate or size to the graph: centre, default width, or the
// control's own height. The graph keeps the returned comment until DeleteComment deletes it.
TCustomComment *TDXGraph::AddComment(const WideString &ws,
                                     std::int32_t nX,
                                     std::int32_t nY,
                                     std::int32_t nWidth,
                                     std::int32_t nHeight)
{
    auto *comment = new TComment(this);
    comment->SetCaption(ws);
    const std::int32_t width = nWidth == -1 ? DefaultCommentWidth : nWidth;
    // The control's own height is read only after the caption has been set above.
    const std::int32_t height = nHeight == -1 ? comment->height() : nHeight;
    const TRect r = NewCommentBounds(FDrawRect, nX, nY, width, height);
    comment->SetSettings(FSettings->CommentSettings());
    comment->FBevelWidth = 2;
    comment->setMinimumSize(15, 15);
    SetBounds(*comment, r, BorderWidth());
    comment->lower();
    // The handlers are attached after the first SetBounds, so the initial placement does not run
    // CommentMoved for a comment that is not yet in the list.
    comment->OnResize = [this](TCustomSizeableControl &sender) { CommentMoved(sender); };
    comment->OnMoved = [this](TCustomSizeableControl &sender) { CommentMoved(sender); };
    comment->OnDblClick = [this](TCustomSizeableControl &sender) { CommentDblClick(sender); };
    WatchChildMouseDown(*comment);
    WatchChildMouseDown(comment->Label());
    comment->setToolTip(ToQString(CommentHint()));
    // Turns the pixel position just set into the relative anchor FX, FY, from which later layouts
    // place the comment again.
    UpdateCommentPosition(*comment);
    if (FDrawRect.Width() < width || FDrawRect.Height() < height) {
        // A graph not laid out yet has no drawing area to centre in: a comment asked for the
        // centre keeps it for when the graph has its size.
        const TFloatPoint centre = CentreCommentAnchor(FGraphType, RecordBounds());
        if (nX == -1) {
            comment->FX = centre.rX;
        }
        if (nY == -1) {
            comment->FY = centre.rY;
        }
    }
    // FComments and FCommentLines run in parallel: entry i of the second holds the arrows of
    // comment i. Both must grow and shrink together.
    FComments.push_back(comment);
    FCommentLines.emplace_back();
    if (FCommentPopup == nullptr) {
        CreateCommentPopups();
    }
    comment->OnPopupMenu = [this, comment](TPoint pos) { return ShowCommentPopup(*comment, pos); };
    // Qt does not show a child added to an already visible parent by itself; before that, the
    // child appears together with the graph.
    if (isVisible()) {
        comment->show();
    }
    acClear->SetEnabled(true);
    acRemoveAllComments->SetEnabled(true);
    return comment;
}

// Starts from a default comment in the centre, then lets the chunk overwrite its content, anchor
// and arrows. The anchor has to be applied before the arrows, because AddCommentLine takes an
// arrow's start from where the comment stands at that moment.
TCustomComment *
TDXGraph::AddCommentFromIFF(TIFFStream *iff, PChunkItem chunk, std::uint32_t options)
{
    TCustomComment *comment = AddComment(UITexts.GetItem(CommentTextID), -1, -1, -1, -1);
    (void)comment->LoadFromIFFStream(iff, chunk, options);
    // Non-finite values count as missing: the comment keeps the anchor of where it is.
    if (const std::optional<TFloatPoint> anchor = ReadCommentAnchor(iff, chunk)) {
        comment->FX = anchor->rX;
        comment->FY = anchor->rY;
        PlaceComment(*comment);
    }
    if ((options & WithoutArrows) == 0) {
        for (const TFloatPoint &target : ReadCommentArrows(iff, chunk)) {
            try {
                AddCommentLine(comment, target.rX, target.rY);
            } catch (const std::exception &) {
                // One failing arrow leaves the others.
            }
        }
    }
    return comment;
}

// The chunk is passed by reference, so the anchor and the arrows go into whatever chunk the
// comment's own save leaves there. The result is that of the comment's own save.
std::uint32_t TDXGraph::SaveCommentToIFF(TCustomComment &comment,
                                         TIFFStream *iff,
                                         PChunkItem &chunk,
                                         bool &parentChunk,
                                         std::uint32_t options)
{
    const std::uint32_t result = comment.SaveToIFFStream(iff, chunk, parentChunk, options);
    WriteCommentAnchor(iff, chunk, {comment.FX, comment.FY});
    if ((options & WithoutArrows) == 0) {
        const std::int32_t i = IndexOfComment(&comment);
        // Only the relative targets are stored. The pixel ends in Bounds depend on the layout and
        // are computed again by AddCommentLine on loading. A comment that is not in this graph
        // writes an empty list.
        std::vector<TFloatPoint> targets;
        if (i >= 0) {
            for (const TArrow &arrow : FCommentLines[static_cast<std::size_t>(i)]) {
                targets.push_back({arrow.rX, arrow.rY});
            }
        }
        WriteCommentArrows(iff, chunk, targets);
    }
    return result;
}

// Takes the comment out of both lists, erases its arrows and repairs the stored line indexes
// before the object itself goes. A pointer that is not in the list is ignored.
void TDXGraph::DeleteComment(TCustomComment *comment)
{
    const std::int32_t i = IndexOfComment(comment);
    if (i < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(i);
    FComments.erase(FComments.begin() + i);
    // The arrows are XORed once more to erase them, which must happen while their entry in
    // FCommentLines still exists. It is skipped when there is no window to draw on or the graph is
    // going.
    if (FWndCreated && !FDestroying) {
        for (const TArrow &arrow : FCommentLines[index]) {
            XorCommentArrow(arrow);
        }
    }
    FCommentLines.erase(FCommentLines.begin() + i);
    // The remembered lines refer to comments by index, so they must follow the shift. When comment
    // 1 is deleted, a line of comment 3 becomes one of comment 2, and a line of comment 1 itself
    // is reset.
    for (TCommentLineIndex *index : {&FRightClickLine, &FDraggingLine}) {
        if (index->nCommentIndex == i) {
            *index = {};
        } else if (index->nCommentIndex > i) {
            --index->nCommentIndex;
        }
    }
    // With the handlers emptied, nothing the control reports while being destroyed can reach
    // CommentMoved.
    comment->OnMoved = {};
    comment->OnResize = {};
    delete comment;
    if (FComments.empty() && !FDestroying) {
        UpdateClearAction();
        acRemoveAllComments->SetEnabled(false, "the graph has no comments");
    }
}

void TDXGraph::DeleteAllComments()
{
    // Deleting from the back means no remaining comment changes its index on the way.
    while (!FComments.empty()) {
        DeleteComment(FComments.back());
    }
}

// The target is relative, so it keeps its place in the plot when the graph is resized. The start
// is the centre of the comment, measured from the corner of the drawing area.
void TDXGraph::AddCommentLine(TCustomComment *comment, double rX, double rY)
{
    const std::int32_t i = IndexOfComment(comment);
    if (i < 0) {
        return;
    }
    TArrow arrow;
    arrow.rX = rX;
    arrow.rY = rY;
    const TPoint start = CommentCentre(BoundsLessBorder(*comment, BorderWidth()), FDrawRect);
    // Bounds is not a normalised rectangle: Left and Top hold the start, Right and Bottom the tip,
    // so Left may well be greater than Right.
    arrow.Bounds.Left = start.X;
    arrow.Bounds.Top = start.Y;
    UpdateArrowEnd(arrow);
    FCommentLines[static_cast<std::size_t>(i)].push_back(arrow);
    XorCommentArrow(arrow);
}

void TDXGraph::DeleteCommentLine(TCommentLineIndex index)
{
    const TArrow *arrow = ArrowAt(index);
    if (arrow == nullptr) {
        return;
    }
    // The pointer leads into the arrow list, so the arrow must be erased from the plot before
    // RemoveArrow takes it out and the pointer dangles.
    XorCommentArrow(*arrow);
    (void)RemoveArrow(FCommentLines[static_cast<std::size_t>(index.nCommentIndex)],
                      index.nLineIndex);
}

// Goes from pixels to the relative anchor, the opposite way to PlaceComment. It is called when the
// comment has been put somewhere, not when the graph lays itself out.
void TDXGraph::UpdateCommentPosition(TCustomComment &comment)
{
    const TFloatPoint anchor =
        CommentAnchor(FGraphType,
                      RecordBounds(),
                      FDrawRect,
                      CommentCentre(BoundsLessBorder(comment, BorderWidth()), FDrawRect));
    comment.FX = anchor.rX;
    comment.FY = anchor.rY;
}

// Goes from the relative anchor to pixels and keeps the comment's present size.
void TDXGraph::PlaceComment(TCustomComment &comment)
{
    const TPoint p = RelToScreen(comment.FX, comment.FY, FDrawRect);
    const TRect r = PlacedCommentBounds(FDrawRect, p, comment.width(), comment.height());
    SetBounds(comment, r, BorderWidth());
}

void TDXGraph::UpdateArrowEnd(TArrow &arrow) const
{
    const TPoint tip = RelToScreen(arrow.rX, arrow.rY, FDrawRect);
    arrow.Bounds.Right = tip.X;
    arrow.Bounds.Bottom = tip.Y;
}

void TDXGraph::PlaceAllComments()
{
    // While this flag is set, CommentMoved neither clamps the comments nor derives new anchors
    // from their rounded pixel positions. Without it, each resize of the graph could shift the
    // anchors a little. The previous value is put back, so a nested call does not end the hold
    // early.
    const bool held = std::exchange(FCommentHoldSetPos, true);
    try {
        for (TCustomComment *comment : FComments) {
            PlaceComment(*comment);
        }
    } catch (...) {
        FCommentHoldSetPos = held;
        throw;
    }
    FCommentHoldSetPos = held;
}

// Tells whether an arrow may go straight to the screen: not after a resize, nor while the drawing
// area still waits for a repaint.
bool TDXGraph::ArrowsDrawNow() const
{
    return !FResized && !IsDrawRectInUpdateRegion();
}

void TDXGraph::UpdateAllArrowEnds()
{
    // Asked once for the whole pass, so that erasing and redrawing an arrow go to the same
    // targets. If the answer changed between the two, a stray arrow would stay or one would be
    // missing.
    const bool draw = ArrowsDrawNow();
    for (std::size_t i = 0; i < FComments.size(); ++i) {
        const TPoint start =
            CommentCentre(BoundsLessBorder(*FComments[i], BorderWidth()), FDrawRect);
        for (TArrow &arrow : FCommentLines[i]) {
            // The old arrow is erased with its old ends before they change, then drawn with the
            // new ones. Changing Bounds first would leave the old arrow on the plot.
            XorCommentArrow(arrow, draw);
            arrow.Bounds.Left = start.X;
            arrow.Bounds.Top = start.Y;
            UpdateArrowEnd(arrow);
            XorCommentArrow(arrow, draw);
        }
    }
}

// Runs after a move or resize by the user or by the graph's own layout. It keeps the centre in the
// drawing area, pulls the arrows along and updates the anchor; under FCommentHoldSetPos only the
// arrow starts follow.
void TDXGraph::CommentMoved(TCustomSizeableControl &sender)
{
    auto *comment = dynamic_cast<TCustomComment *>(&sender);
    const std::int32_t i = IndexOfComment(comment);
    if (i < 0 || FDestroying) {
        return;
    }
    // Otherwise the coming paint draws the arrows; the back buffer follows every change.
    const bool drawNow = ArrowsDrawNow();
    TPoint centre = CommentCentre(BoundsLessBorder(*comment, BorderWidth()), FDrawRect);
    if (!FCommentHoldSetPos) {
        const TPoint kept = ClampCommentCentre(centre, FDrawRect);
        if (kept != centre) {
            centre = kept;
            const TRect r =
                PlacedCommentBounds(FDrawRect, centre, comment->width(), comment->height());
            // Moving the comment back into the drawing area would report another move and enter
            // this method again, so the handler is taken off for the call and put back even if the
            // move throws.
            auto onMoved = std::move(comment->OnMoved);
            comment->OnMoved = {};
            try {
                comment->move(r.Left + BorderWidth(), r.Top + BorderWidth());
            } catch (...) {
                comment->OnMoved = std::move(onMoved);
                throw;
            }
            comment->OnMoved = std::move(onMoved);
            // The centre is read back from the real bounds, since rounding in the placement may
            // make it differ from the clamped point.
            centre = CommentCentre(BoundsLessBorder(*comment, BorderWidth()), FDrawRect);
        }
    }
    TArrowArray &arrows = FCommentLines[static_cast<std::size_t>(i)];
    if (!arrows.empty()) {
        // All arrows of a comment share one start, so the first still tells the old centre. From
        // (100, 50) to (120, 45) the move is dx 20, dy -5. It must be taken before the loop
        // overwrites that start.
        const std::int32_t dx = centre.X - arrows.front().Bounds.Left;
        const std::int32_t dy = centre.Y - arrows.front().Bounds.Top;
        // With Ctrl held, the tips travel with the comment; otherwise they keep pointing at the
        // same place. A layout by the graph never moves them, whatever key is down.
        const bool targetsMove = !FCommentHoldSetPos && CtrlKeyDown();
        for (TArrow &arrow : arrows) {
            XorCommentArrow(arrow, drawNow);
            arrow.Bounds.Left = centre.X;
            arrow.Bounds.Top = centre.Y;
            if (targetsMove) {
                MoveArrowTarget(arrow, dx, dy, FGraphType, RecordBounds(), FDrawRect);
            }
            XorCommentArrow(arrow, drawNow);
        }
    }
    if (!FCommentHoldSetPos) {
        UpdateCommentPosition(*comment);
    }
}

bool TDXGraph::CtrlKeyDown() const
{
    return KeyboardShift().Contains(TShiftStateItem::ssCtrl);
}

void TDXGraph::DrawCommentArrow(TCanvas &canvas, const TArrow &arrow) const
{
    // XOR of cursor and background colour makes the arrow appear in the cursor colour on plain
    // background: red 0xFF0000 on white 0xFFFFFF needs the pen 0x00FFFF. A second draw restores
    // the pixels, but only with the same two colours.
    canvas.Pen = {ColorToRGB(FSettings->CursorColor()) ^ ColorToRGB(FSettings->BackGndColor()),
                  1,
                  TPenStyle::psSolid,
                  TPenMode::pmXor};
    canvas.Brush = {0, TBrushStyle::bsSolid};
    DrawArrowLine(canvas,
                  {arrow.Bounds.Left, arrow.Bounds.Top},
                  {arrow.Bounds.Right, arrow.Bounds.Bottom},
                  ArrowHeadSize,
                  false);
}

// Toggles an arrow: the first call draws it, the next with the same ends erases it. The back
// buffer is toggled even when the screen is not.
void TDXGraph::XorCommentArrow(const TArrow &arrow, bool onScreen)
{
    if (onScreen) {
        TCanvas &screen = Screen();
        const TPoint origin = screen.Origin();
        // Arrow ends count from the corner of the drawing area, which is also the origin of the
        // back buffer. On screen the origin is shifted there for the call and restored on every
        // path.
        screen.SetOrigin({origin.X + FDrawRect.Left, origin.Y + FDrawRect.Top});
        try {
            DrawCommentArrow(screen, arrow);
        } catch (...) {
            screen.SetOrigin(origin);
            throw;
        }
        screen.SetOrigin(origin);
    }
    if (FBackBuffer != nullptr) {
        TCanvas back(*FBackBuffer);
        DrawCommentArrow(back, arrow);
    }
}

// Takes client coordinates, unlike the arrows, so it is the back buffer that needs the offset:
// with FDrawRect.Left at 40, x 100 becomes 60. A white XOR pen inverts the pixels, and the same
// line again restores them.
void TDXGraph::XorRubberLine(TPoint from, TPoint to)
{
    const TPen pen{0xFFFFFF, 1, TPenStyle::psDot, TPenMode::pmXor};
    TCanvas &screen = Screen();
    screen.Pen = pen;
    screen.MoveTo(from.X, from.Y);
    screen.LineTo(to.X, to.Y);
    if (FBackBuffer != nullptr) {
        TCanvas back(*FBackBuffer);
        back.Pen = pen;
        back.MoveTo(from.X - FDrawRect.Left, from.Y - FDrawRect.Top);
        back.LineTo(to.X - FDrawRect.Left, to.Y - FDrawRect.Top);
    }
}

// Keeps one rubber line on the plot from the comment to the mouse. FLastMouse remembers where it
// ends, so the next call can erase exactly that line.
bool TDXGraph::CommentDragOver(TCustomComment &comment, TPoint pos, TDragState state)
{
    if (IndexOfComment(&comment) < 0) {
        return false;
    }
    const TRect r = BoundsLessBorder(comment, BorderWidth());
    // This centre stays in client coordinates, as XorRubberLine needs, while CommentCentre counts
    // from the drawing area.
    const TPoint centre{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    // A move and the leave first take away the line to the previous point.
    if (state != TDragState::dsDragEnter) {
        XorRubberLine(centre, FLastMouse);
    }
    if (state != TDragState::dsDragLeave) {
        XorRubberLine(centre, pos);
        FLastMouse = pos;
    }
    return true;
}

void TDXGraph::CommentDropped(TCustomComment &comment, TPoint pos)
{
    // The drop point is in client coordinates, so the corner of the drawing area is taken off
    // before it becomes a relative target.
    const TFloatPoint target = ScreenToRel(pos.X - FDrawRect.Left, pos.Y - FDrawRect.Top);
    AddCommentLine(&comment, target.rX, target.rY);
}

void TDXGraph::EditComment(TCustomComment &comment)
{
    TTextEditRequest request;
    request.Caption = UITexts.GetItem(CommentTextID);
    request.Text = comment.Caption();
    // The editor opens at the comment's top left corner on the screen. Any answer but OK leaves
    // the caption as it was.
    const QPoint topLeft = comment.mapToGlobal(QPoint(0, 0));
    request.X = topLeft.x();
    request.Y = topLeft.y();
    if (Dialogs().ShowTextEdit(request) == mrOk) {
        comment.SetCaption(request.Text);
    }
}

// Copies by saving to a memory stream and loading from it, so what the chunks carry is what the
// copy gets. Both halves must get the same options, or arrows would be looked for that were never
// written.
TCustomComment *TDXGraph::CloneComment(TCustomComment &comment, bool withArrows)
{
    const std::uint32_t options = withArrows ? 0 : WithoutArrows;
    // Declared before the chunk stream that works on it, so it is destroyed after it.
    TMemoryStream stream;
    const TOwned<TIFFStream> iff = CreateOwned<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parentChunk = true;
    (void)SaveCommentToIFF(comment, iff.get(), chunk, parentChunk, options);
    TCustomComment *copy = AddCommentFromIFF(iff.get(), chunk, options);
    // The copy has the same anchor and AddComment has put it at the bottom of the stack, behind
    // the original. Lowering the original brings the copy in front.
    comment.lower();
    return copy;
}

void TDXGraph::CommentDblClick(TCustomSizeableControl &sender)
{
    auto *comment = dynamic_cast<TCustomComment *>(&sender);
    if (IndexOfComment(comment) < 0) {
        return;
    }
    GlobalUsageStatistics().Trace(u"Graph.Comment.DblClickEdit");
    EditComment(*comment);
}

void TDXGraph::CreateCommentPopups()
{
    FCommentPopup = new QMenu(this);
    const std::array<WideString, 4> captions = {UITexts.GetItem(CommentTextID) + u"...",
                                                UITexts.GetItem(0x100197),
                                                UITexts.GetItem(0x100312),
                                                UITexts.GetItem(0x1000D2)};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        TJXAction *item = CreateAction(
            *FCommentPopup, captions[i], QStringLiteral("Comments"), [this](TJXAction &sender) {
                CommentPopupClick(sender.Tag);
            });
        // The tag is the position in the captions plus 1 and selects the case in
        // CommentPopupClick, so the two orders must change together.
        item->Tag = static_cast<std::int32_t>(i + 1);
        FCommentPopup->addAction(item);
    }
    FLinePopup = new QMenu(this);
    FLinePopup->addAction(CreateAction(
        *FLinePopup, UITexts.GetItem(0x1000D2), QStringLiteral("Comments"), [this](TJXAction &) {
            DeleteCommentLine(FRightClickLine);
            // The index is stale once the line is gone; left as it is, it could name the arrow
            // that moved into its place.
            FRightClickLine = {};
        }));
}

bool TDXGraph::ShowCommentPopup(TCustomComment &comment, TPoint pos)
{
    if (FCommentPopup == nullptr || FDestroying) {
        return false;
    }
    // QMenu::popup returns at once, so the comment is remembered here for CommentPopupClick, which
    // runs later.
    FCommentPopupComment = &comment;
    const QPoint screen = comment.mapToGlobal(QPoint(pos.X, pos.Y));
    FCommentPopup->popup(screen);
    return true;
}

void TDXGraph::CommentPopupClick(std::int32_t tag)
{
    TCustomComment *comment = FCommentPopupComment.data();
    // The comment may have been deleted while the menu was open, so it is looked up again before
    // use.
    if (IndexOfComment(comment) < 0) {
        return;
    }
    const TTracePrefixScope prefix(u"Graph.Comment.PopupMenu.");
    TUsageStatistics &statistics = GlobalUsageStatistics();
    switch (tag) {
    case 1:
        statistics.Trace(u"Edit");
        EditComment(*comment);
        break;
    case 2:
        statistics.Trace(u"Clone");
        (void)CloneComment(*comment, false);
        break;
    case 3:
        statistics.Trace(u"CloneWithArrows");
        (void)CloneComment(*comment, true);
        break;
    case 4:
        statistics.Trace(u"Delete");
        // The pointer is dead after this call and must not be used further down.
        DeleteComment(comment);
        break;
    default:
        break;
    }
}

// Gives -1, -1 when no popup point is known, which AddComment takes as a request for the centre.
TPoint TDXGraph::NewCommentCentre() const
{
    if (!FPopupScreenPoint) {
        return {-1, -1};
    }
    return ScreenToClient(*FPopupScreenPoint);
}

bool TDXGraph::RemoveAllComments()
{
    const std::uint32_t ids[] = {RemoveAllQuestionID};
    const bool yes = MessageDlgRemembered(ids,
                                          TMsgDlgType::mtConfirmation,
                                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                          0,
                                          {},
                                          /*permanent=*/true,
                                          /*temporary=*/false,
                                          WideString())
                     == mrYes;
    if (yes) {
        DeleteAllComments();
    }
    return yes;
}

void TDXGraph::ApplyCommentSettings(const TCommentSettings &settings)
{
    // Reaches the comments already there; new ones take the graph's settings in AddComment.
    for (TCustomComment *comment : FComments) {
        comment->SetSettings(settings);
    }
}

} // namespace kelvara
