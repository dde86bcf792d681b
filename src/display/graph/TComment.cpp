/*
 * Draws a comment box with a bevelled frame, a drag handle and a child label that carries the
 * text. Caption, colour and font live in the base class and are copied to the label whenever they
 * change. Resizing computes the label's place and FDragRect, which mouse handling, the cursor and
 * painting then share. Printing skips the widget's frame and handle and draws a scaled round box
 * with the label's text.
 */
#include "display/graph/TComment.h"

#include "display/graph/TCommentSettings.h"
#include "display/graph/TMouseTroughLabel.h"
#include "display/graph/core/CommentLayout.h"

#include <QResizeEvent>

namespace kelvara {

namespace {

constexpr TColor HandleColor = 0x0000FF;
constexpr std::u16string_view ScaleSample = u"AaBbCcDdEdFfGgHhIi";

// `width` rings inside `r`, top and left in `topLeft`, bottom and right in `bottomRight`;
// `r` shrinks by them.
void InsetFrame3D(TCanvas &canvas, TRect &r, TColor topLeft, TColor bottomRight, std::int32_t width)
{
    // Each pass draws one ring and shrinks r by a pixel per side, stopping early when nothing is
    // left. A 10 by 10 rectangle with width 2 ends as 6 by 6. The bottom and right edges are drawn
    // second, so they win the corners they share with the other two.
    for (std::int32_t i = 0; i < width && r.Width() > 0 && r.Height() > 0; ++i) {
        canvas.Brush.Color = topLeft;
        canvas.FillRect({r.Left, r.Top, r.Right, r.Top + 1});
        canvas.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom});
        canvas.Brush.Color = bottomRight;
        canvas.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
        canvas.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
}

void Bevel(TCanvas &canvas, TRect &r, TBevelCut cut, std::int32_t width)
{
    // Any other cut draws nothing and leaves r alone, so it takes up no space in the frame.
    if (cut == TBevelCut::bvLowered) {
        InsetFrame3D(canvas, r, clBtnShadow, clBtnHighlight, width);
    } else if (cut == TBevelCut::bvRaised) {
        InsetFrame3D(canvas, r, clBtnHighlight, clBtnShadow, width);
    }
}

} // namespace

TComment::TComment(QWidget *parent)
    : TCustomComment(parent)
    , FLabel(new TMouseTroughLabel(this))
{
    FLabel->SetWordWrap(true);
    // Virtual calls made during base construction do not reach this class's overrides, so the
    // starting colour and font are copied here.
    FLabel->SetColor(Color());
    FLabel->Font() = Font();
}

void TComment::SetCaption(const WideString &value)
{
    TCustomComment::SetCaption(value);
    FLabel->SetCaption(Caption());
}

std::uint32_t TComment::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options)
{
    const std::uint32_t result = TCustomComment::LoadFromIFFStream(iff, chunk, options);
    // The label keeps its own copy of the caption, so it is refreshed once the base has loaded the
    // chunk.
    FLabel->SetCaption(Caption());
    return result;
}

void TComment::resizeEvent(QResizeEvent *event)
{
    TCustomComment::resizeEvent(event);
    // The mask and the layout depend on the size, so both are recomputed on every resize event.
    setMask(RoundRectRegion({0, 0, width() + 1, height() + 1}, 5, 5));
    const TRect client = ClientRect();
    const TCommentLayout layout = CommentLayout(client.Width(), client.Height());
    FLabel->setGeometry(
        layout.Label.Left, layout.Label.Top, layout.Label.Width(), layout.Label.Height());
    FDragRect = layout.DragHandle;
}

void TComment::MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y)
{
    // The handle takes a left press before the base sees it; other buttons on the handle still go
    // to the base.
    if (button == TMouseButton::mbLeft && DragHandleContains(FDragRect, x, y)) {
        BeginDrag(/*immediate=*/false);
        return;
    }
    TCustomComment::MouseDown(button, shift, x, y);
}

void TComment::UpdateSizeCursor(TShiftState shift, std::int32_t x, std::int32_t y)
{
    if (DragHandleContains(FDragRect, x, y)) {
        SetCursorShape(TCursorShape::crCross);
    } else {
        TCustomComment::UpdateSizeCursor(shift, x, y);
    }
}

void TComment::ColorChanged()
{
    TCustomComment::ColorChanged();
    if (FLabel) {
        FLabel->SetColor(Color());
    }
    Invalidate();
}

void TComment::FontChanged()
{
    FLabel->Font() = Font();
    FLabel->Invalidate();
}

void TComment::Paint(TCanvas &canvas, const TRect &)
{
    TRect r = ClientRect();
    // The steps run from the outside in, each shrinking r for the next. With bevel width 1, border
    // width 2 and both cuts drawn, the final fill starts 4 pixels in.
    Bevel(canvas, r, FBevelOuter, FBevelWidth);
    InsetFrame3D(canvas, r, Color(), Color(), FBevelBorderWidth);
    Bevel(canvas, r, FBevelInner, FBevelWidth);
    canvas.Brush.Color = Color();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(r);
    // The handle comes last because the fill before it would cover it.
    canvas.Brush.Color = HandleColor;
    canvas.FillRect(FDragRect);
}

void TComment::PrintTo(TCanvas &canvas, TPoint center, const TCommentSettings *looks)
{
    const TCommentSettings &colors = looks ? *looks : Settings();
    TCanvas &own = ScreenCanvas();
    // The screen side is measured in the label's font, but the print canvas in whatever font it
    // already has, so the caller must select the print font first.
    own.Font = FLabel->Font();
    const TPoint screen = own.TextExtent(ScaleSample);
    const TPoint print = canvas.TextExtent(ScaleSample);
    // Prevents a division by zero below; nothing is printed in that case.
    if (screen.X <= 0 || screen.Y <= 0) {
        return;
    }
    // The ratio of the two text sizes scales the box so that it grows with the print font. A
    // sample 120 wide on screen and 600 wide in print gives sx 5; height has its own factor.
    const double sx = static_cast<double>(print.X) / screen.X;
    const double sy = static_cast<double>(print.Y) / screen.Y;
    const TCommentPrintBox box = CommentPrintBox(width(), height(), sx, sy, center);
    canvas.Brush.Color = colors.BackGndColor();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Pen.Color = colors.TextColor();
    canvas.Font.Color = canvas.Pen.Color;
    canvas.RoundRect(box.Box, box.Corner, box.Corner);
    // The box is already filled, so the brush is cleared before the text goes over it.
    canvas.Brush.Style = TBrushStyle::bsClear;
    TRect text = box.Text;
    // Using the label's own flags keeps the printed text under the same drawing options, such as
    // word wrap, as on screen.
    canvas.DrawText(FLabel->Caption(), text, FLabel->DrawTextFlags());
}

} // namespace kelvara
