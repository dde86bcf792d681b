/*
 * Draws a caption and hands mouse input on to the parent control. The setters store a value and
 * invalidate the label, and Paint works out the DrawText flags afresh from the stored values, so
 * no derived state has to be kept in step. The mouse handlers call the parent without a check, so
 * it must not be null and must outlive the label's input.
 */
#include "display/graph/TMouseTroughLabel.h"

#include "display/graph/TCustomSizeableControl.h"

namespace kelvara {

TMouseTroughLabel::TMouseTroughLabel(TCustomSizeableControl *parent)
    : TPaintedControl(parent)
    , FParentControl(parent)
{
    // Qt then reports moves with no button held too, so the parent also learns of plain hovering
    // over the label.
    setMouseTracking(true);
}

void TMouseTroughLabel::SetCaption(const WideString &value)
{
    FCaption = value;
    Invalidate();
}

void TMouseTroughLabel::SetWordWrap(bool value)
{
    FWordWrap = value;
    Invalidate();
}

void TMouseTroughLabel::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Invalidate();
}

void TMouseTroughLabel::SetShowAccelChar(bool value)
{
    FShowAccelChar = value;
    Invalidate();
}

std::uint32_t TMouseTroughLabel::DrawTextFlags() const noexcept
{
    std::uint32_t flags = DT_EXPANDTABS;
    if (FWordWrap) {
        flags |= DT_WORDBREAK;
    }
    // Left alignment adds no flag because DT_LEFT is zero.
    if (FAlignment == TAlignment::taRightJustify) {
        flags |= DT_RIGHT;
    } else if (FAlignment == TAlignment::taCenter) {
        flags |= DT_CENTER;
    }
    if (!FShowAccelChar) {
        flags |= DT_NOPREFIX;
    }
    return flags;
}

void TMouseTroughLabel::Paint(TCanvas &canvas, const TRect &rect)
{
    TPaintedControl::Paint(canvas, rect);
    canvas.Font = FFont;
    // A clear brush keeps the text from filling its background, so what the base class painted
    // stays visible between the letters.
    canvas.Brush.Style = TBrushStyle::bsClear;
    TRect r = ClientRect();
    canvas.DrawText(FCaption, r, DrawTextFlags());
}

void TMouseTroughLabel::MouseDown(TMouseButton button,
                                  TShiftState shift,
                                  std::int32_t x,
                                  std::int32_t y)
{
    // The parameters hide the widget's own x() and y(), hence `this->`. With the label at (20,
    // 10), a press at (5, 3) reaches the parent as (25, 13).
    FParentControl->ChildMouseDown(button, shift, x + this->x(), y + this->y());
}

void TMouseTroughLabel::MouseMove(TShiftState shift, std::int32_t x, std::int32_t y)
{
    FParentControl->ChildMouseMove(shift, x + this->x(), y + this->y());
}

void TMouseTroughLabel::MouseUp(TMouseButton button,
                                TShiftState shift,
                                std::int32_t x,
                                std::int32_t y)
{
    FParentControl->ChildMouseUp(button, shift, x + this->x(), y + this->y());
}

void TMouseTroughLabel::DblClick()
{
    FParentControl->ChildDblClick();
}

} // namespace kelvara
