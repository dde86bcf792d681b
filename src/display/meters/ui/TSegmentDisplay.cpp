/*
 * Two paths lead to the screen. Changes of size, spacing, colour or enabled state go through
 * InvalidateAll, which drops FBackValid, and the next Paint has RenderBack draw the whole buffer
 * from FText. SetText instead patches a valid buffer in place and invalidates single cells. Both
 * draw through DrawSegments and take the positions from FLayout, so CalculateSizes has to run
 * before anything is drawn at a new size.
 */
#include "display/meters/ui/TSegmentDisplay.h"

#include "common/FieldReplace.h"
#include "platform/rtl/PublishedMembers.h"

#include <QEvent>
#include <QResizeEvent>

namespace kelvara {

constinit const TPublishedClass TSegmentDisplay::Published{&TObject::Published, {}, {}};

TSegmentDisplay::TSegmentDisplay(QWidget *parent)
    : TPaintedControl(parent)
{
    SetColor(clBlack);
}

TSegmentDisplay::~TSegmentDisplay() = default;

void TSegmentDisplay::SetDigitCount(std::int32_t value)
{
    // FText is refitted here because SetText takes the number of cells from FText.size(). The
    // right end is kept: going to 3 digits, "12345" becomes "345" and "7" becomes two blanks and
    // "7".
    if (value <= 0 || value == FLayout.DigitCount) {
        return;
    }
    FLayout.DigitCount = value;
    const std::size_t length = static_cast<std::size_t>(value);
    FText = FText.size() > length ? FText.substr(FText.size() - length)
                                  : std::string(length - FText.size(), ' ') + FText;
    // The handler already sees the new count and the fitted text. It runs before CalculateSizes,
    // so a size or spacing it changes still enters the layout.
    if (OnDigitCountChanged) {
        OnDigitCountChanged(this);
    }
    CalculateSizes();
    InvalidateAll();
}

void TSegmentDisplay::SetDecimalCount(std::int32_t value)
{
    SetLayoutValue(FLayout.DecimalCount, value);
}

void TSegmentDisplay::SetSpace(std::int32_t value)
{
    SetLayoutValue(FLayout.Space, value);
}

void TSegmentDisplay::SetGroupSpace(std::int32_t value)
{
    SetLayoutValue(FLayout.GroupSpace, value);
}

void TSegmentDisplay::SetLayoutValue(std::int32_t &field, std::int32_t value)
{
    if (Replace(field, value)) {
        CalculateSizes();
        InvalidateAll();
    }
}

void TSegmentDisplay::SetOnColor(TColor value)
{
    if (Replace(FOnColor, value)) {
        InvalidateAll();
    }
}

void TSegmentDisplay::SetOffColor(TColor value)
{
    if (Replace(FOffColor, value)) {
        InvalidateAll();
    }
}

void TSegmentDisplay::SetHalfColor(TColor value)
{
    if (Replace(FHalfColor, value)) {
        InvalidateAll();
    }
}

void TSegmentDisplay::SetText(std::string_view value)
{
    std::string text = FitSegmentText(value, FText.size());
    if (text == FText) {
        return;
    }
    // Without a valid buffer there is nothing to patch: a full redraw is still due and will take
    // the new text from FText.
    if (FBackValid) {
        TCanvas canvas(FBack);
        const TColor lit = LitColor();
        const std::int32_t count = static_cast<std::int32_t>(text.size());
        for (std::int32_t cell = 0; cell < count; ++cell) {
            // Cells count from the right and characters from the left: with 4 characters, cell 0
            // shows text[3] and cell 3 shows text[0].
            const std::size_t at = static_cast<std::size_t>(count - 1 - cell);
            if (text[at] == FText[at]) {
                continue;
            }
            const TRect r = FLayout.CellRect(cell);
            DrawSegments(
                canvas, SegmentMask(text[at]), SegmentMask(FText[at]), r.Left, lit, FOffColor);
            Invalidate(r);
        }
    }
    // Stored only now, since the loop above compares with the old characters to find the segments
    // to switch.
    FText = std::move(text);
}

void TSegmentDisplay::CalculateSizes()
{
    FLayout.Width = ClientRect().Width();
    FLayout.Height = ClientRect().Height();
    FLayout.CalculateSizes();
}

void TSegmentDisplay::Paint(TCanvas &canvas, const TRect &rect)
{
    if (!FBackValid) {
        RenderBack();
    }
    // Buffer and control share coordinates, so the rectangle to paint is copied from the same
    // place in FBack.
    if (TSurface *surface = canvas.Surface()) {
        surface->BlockTransfer(rect, TBlockOp::boSourceCopy, &FBack, rect.TopLeft());
    }
}

void TSegmentDisplay::resizeEvent(QResizeEvent *event)
{
    TPaintedControl::resizeEvent(event);
    CalculateSizes();
    InvalidateAll();
}

void TSegmentDisplay::changeEvent(QEvent *event)
{
    TPaintedControl::changeEvent(event);
    // LitColor depends on the enabled state, so every lit segment and the point change colour.
    if (event->type() == QEvent::EnabledChange) {
        InvalidateAll();
    }
}

TColor TSegmentDisplay::LitColor() const noexcept
{
    return isEnabled() ? FOnColor : FHalfColor;
}

void TSegmentDisplay::InvalidateAll()
{
    FBackValid = false;
    Invalidate();
}

void TSegmentDisplay::RenderBack()
{
    const TRect client = ClientRect();
    if (FBack.width() != client.Width() || FBack.height() != client.Height()) {
        // At least one pixel each way, as a QImage without area is null and cannot be painted on.
        FBack =
            QImage(std::max(client.Width(), 1), std::max(client.Height(), 1), QImage::Format_RGB32);
    }
    TCanvas canvas(FBack);
    canvas.Brush = {Color(), TBrushStyle::bsSolid};
    canvas.FillRect({0, 0, FBack.width(), FBack.height()});
    const TColor lit = LitColor();
    const std::int32_t count = static_cast<std::int32_t>(FText.size());
    for (std::int32_t cell = 0; cell < count; ++cell) {
        const std::uint8_t mask = SegmentMask(FText[static_cast<std::size_t>(count - 1 - cell)]);
        // Passing the complement as the old mask makes every segment count as changed, so each is
        // drawn once, lit or unlit.
        DrawSegments(canvas, mask, ~mask & AllSegments, FLayout.CellLeft(cell), lit, FOffColor);
    }
    DrawDecimalPoint(canvas, lit);
    FBackValid = true;
}

void TSegmentDisplay::DrawSegments(TCanvas &canvas,
                                   std::uint8_t newMask,
                                   std::uint8_t oldMask,
                                   std::int32_t x,
                                   TColor lit,
                                   TColor unlit) const
{
    // Only segments that differ are painted. With new mask 011 and old mask 110, changed is 101:
    // the lowest bit is filled lit, the highest unlit, and the middle one stays as it is.
    const std::uint8_t changed = newMask ^ oldMask;
    auto fill = [&](std::uint8_t mask, TColor color) {
        canvas.Pen = {color, 1, TPenStyle::psSolid, TPenMode::pmCopy};
        canvas.Brush = {color, TBrushStyle::bsSolid};
        std::vector<TPoint> moved;
        for (std::size_t segment = 0; segment < FLayout.Polygons.size(); ++segment) {
            if ((changed & mask & (1u << segment)) == 0) {
                continue;
            }
            // The layout holds one set of polygons for all cells, so a copy is shifted to the
            // cell's left edge.
            moved = FLayout.Polygons[segment];
            for (TPoint &p : moved) {
                p.X += x;
            }
            canvas.Polygon(moved);
        }
    };
    fill(newMask, lit);
    fill(oldMask, unlit);
}

void TSegmentDisplay::DrawDecimalPoint(TCanvas &canvas, TColor lit) const
{
    if (const auto point = FLayout.DecimalPointRect()) {
        canvas.Pen = {lit, 1, TPenStyle::psSolid, TPenMode::pmCopy};
        canvas.Brush = {lit, TBrushStyle::bsSolid};
        canvas.Ellipse(*point);
    }
}

} // namespace kelvara
