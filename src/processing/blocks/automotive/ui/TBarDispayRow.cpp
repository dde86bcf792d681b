/*
 * Shows one row of captioned bars as a Qt widget. SetData reads the values out of the data object
 * once; painting and sizing then work from that copy. The geometry comes from BarRowPicture and
 * BarRowMinimumSize, which measure text through Extent, so layout and painting depend on the same
 * widget font.
 */
#include "processing/blocks/automotive/ui/TBarDispayRow.h"

#include <QFontMetrics>
#include <QPainter>

namespace kelvara {
namespace {

// For example, 0x0080FF becomes red 255, green 128, blue 0.
QColor ColorOf(TColor color)
{
    // TColor holds blue in the high byte and red in the low one.
    return QColor(static_cast<int>(color & 0xFF),
                  static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QRect RectOf(const TRect &r)
{
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

} // namespace

TBarDispayRow::TBarDispayRow(QWidget *owner)
    : QWidget(owner)
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void TBarDispayRow::SetBarColor(TColor value)
{
    if (value != FColors.Bar) {
        FColors.Bar = value;
        update();
    }
}

void TBarDispayRow::SetBarColorWarning(TColor value)
{
    if (value != FColors.Warning) {
        FColors.Warning = value;
        update();
    }
}

void TBarDispayRow::SetBarColorError(TColor value)
{
    if (value != FColors.Error) {
        FColors.Error = value;
        update();
    }
}

void TBarDispayRow::SetCaption(const WideString &value)
{
    if (value != FCaption) {
        FCaption = value;
        UpdateMinimumSize();
        update();
    }
}

void TBarDispayRow::SetData(IJXData *data)
{
    // Compares the object, not its contents: values changed inside the same object are not read
    // again.
    if (data == FData.Get()) {
        return;
    }
    FData = data;
    // Must precede UpdateMinimumSize, which measures the texts of these values.
    FValues = BarRowValuesOf(data);
    UpdateMinimumSize();
    update();
}

TExtent TBarDispayRow::Extent(const WideString &text) const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QString::fromStdU16String(text)), metrics.height()};
}

void TBarDispayRow::UpdateMinimumSize()
{
    const TExtent size =
        BarRowMinimumSize(FValues, FCaption, [this](const WideString &t) { return Extent(t); });
    setMinimumSize(size.Width, size.Height);
}

TBarRowPicture TBarDispayRow::Picture() const
{
    return BarRowPicture(
        FValues, FColors, FCaption, width(), height(), [this](const WideString &t) {
            return Extent(t);
        });
}

void TBarDispayRow::paintEvent(QPaintEvent * /*event*/)
{
    // Without values nothing is drawn, not even the caption.
    if (FValues.Values.empty()) {
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    const TBarRowPicture picture = Picture();
    const QFontMetrics metrics(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // Qt places text by its baseline while the picture gives the top edge, hence the added ascent.
    painter.drawText(picture.CaptionAt.X,
                     picture.CaptionAt.Y + metrics.ascent(),
                     QString::fromStdU16String(FCaption));
    for (const TBarShape &bar : picture.Bars) {
        painter.fillRect(RectOf(bar.Bar), ColorOf(bar.Color));
        painter.setPen(ColorOf(bar.FrameColor));
        painter.setBrush(Qt::NoBrush);
        const TRect &f = bar.Frame;
        // With a one-pixel pen, drawRect covers one pixel more than the rectangle's width and
        // height. A frame 20 wide is passed as 19 and so fills exactly 20 pixels.
        painter.drawRect(QRect(f.Left, f.Top, f.Width() - 1, f.Height() - 1));
        // The text comes after the fill, which would otherwise cover it.
        painter.setPen(Qt::white);
        painter.drawText(
            bar.TextAt.X, bar.TextAt.Y + metrics.ascent(), QString::fromStdU16String(bar.Text));
    }
}

} // namespace kelvara
