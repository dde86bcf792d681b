/*
 * Paints a caption on a filled rounded rectangle and acts as a flat button once it has a click
 * handler. Setters that change the look ask for a repaint, and those that change the text extent
 * also go through AdjustSize. UpdateCursor keeps the hand cursor in step with the two conditions
 * that mouseReleaseEvent checks, enabled and a handler set.
 */
#include "generator/ui/TRoundLabel.h"

#include "common/FieldReplace.h"
#include "ui/base/QtColors.h"
#include "ui/base/QtTexts.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kelvara {

TRoundLabel::TRoundLabel(QWidget *parent)
    : QWidget(parent)
{
    AdjustSize();
}

void TRoundLabel::SetCaption(const WideString &value)
{
    if (!Replace(FCaption, value)) {
        return;
    }
    update();
    AdjustSize();
}

void TRoundLabel::SetAutoSize(bool value)
{
    FAutoSize = value;
    AdjustSize();
}

void TRoundLabel::SetColor(TColor value)
{
    if (Replace(FColor, value)) {
        update();
    }
}

void TRoundLabel::SetFontColor(TColor value)
{
    if (Replace(FFontColor, value)) {
        update();
    }
}

void TRoundLabel::SetOnClick(std::function<void()> handler)
{
    FOnClick = std::move(handler);
    UpdateCursor();
}

void TRoundLabel::AdjustSize()
{
    if (!FAutoSize) {
        return;
    }
    const QFontMetrics metrics(font());
    // Margins of 4 left and right and 3 above and below: a text of 50 x 14 gives 58 x 20.
    // paintEvent starts the text at the same 4 and 3, so change both together.
    resize(metrics.horizontalAdvance(ToQString(FCaption)) + 8, metrics.height() + 6);
}

void TRoundLabel::UpdateCursor()
{
    if (isEnabled() && FOnClick) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void TRoundLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = ToQColor(FColor);
    painter.setPen(color);
    painter.setBrush(color);
    // One less each way, since the outline pen adds a pixel at the right and bottom that would
    // otherwise be cut off.
    painter.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), 4, 4);
    painter.setPen(ToQColor(FFontColor));
    painter.setFont(font());
    painter.drawText(4, 3 + QFontMetrics(font()).ascent(), ToQString(FCaption));
}

void TRoundLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the label doesn't count, so dragging away calls the click off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && isEnabled() && FOnClick) {
        FOnClick();
    }
}

void TRoundLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        AdjustSize();
    } else if (event->type() == QEvent::EnabledChange) {
        UpdateCursor();
    }
    QWidget::changeEvent(event);
}

} // namespace kelvara
