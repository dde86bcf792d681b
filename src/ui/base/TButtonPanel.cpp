/*
 * Draws a flat button with an arrow and an optional bar, and calls OnBtnClick when a press hits
 * it. The setters store a value and ask for a repaint, and paintEvent draws everything anew from
 * the fields. Painting and hit testing both work from FAlign and the current size, so they must
 * keep using the same values to agree on the layout.
 */
#include "ui/base/TButtonPanel.h"

#include "common/FieldReplace.h"
#include "platform/gui/SystemColors.h"
#include "ui/base/QtColors.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kelvara {

TButtonPanel::TButtonPanel(QWidget *parent)
    : QWidget(parent)
    , FColor(clBtnFace)
    , FBarColor(clBtnShadow)
    , FArrowColor(clBlack)
{}

void TButtonPanel::SetColor(TColor value)
{
    // Replace reports whether the value changed; setting the same one again causes no repaint.
    if (Replace(FColor, value)) {
        update();
    }
}

void TButtonPanel::SetShowBar(bool value)
{
    if (Replace(FShowBar, value)) {
        update();
    }
}

void TButtonPanel::SetBarColor(TColor value)
{
    if (Replace(FBarColor, value)) {
        update();
    }
}

void TButtonPanel::SetArrowDirection(TArrowDirection value)
{
    if (Replace(FArrowDirection, value)) {
        update();
    }
}

void TButtonPanel::SetBarAlign(TAlign value)
{
    if (Replace(FAlign, value)) {
        update();
    }
}

void TButtonPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(FColor));
    const TButtonPanelRects rects = ButtonPanelRects(FAlign, {0, 0, width(), height()});
    const std::array<TPoint, 3> points = ArrowPoints(FArrowDirection, rects.Arrow);
    const QPoint polygon[3] = {
        {points[0].X, points[0].Y}, {points[1].X, points[1].Y}, {points[2].X, points[2].Y}};
    // Pen and brush share one colour, so outline and filling form a solid triangle.
    painter.setPen(ToQColor(FArrowColor));
    painter.setBrush(ToQColor(FArrowColor));
    painter.drawPolygon(polygon, 3);
    // A bar without width or height is skipped.
    if (FShowBar && rects.Bar.Width() > 0 && rects.Bar.Height() > 0) {
        painter.fillRect(
            QRect(rects.Bar.Left, rects.Bar.Top, rects.Bar.Width(), rects.Bar.Height()),
            ToQColor(FBarColor));
    }
}

void TButtonPanel::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (ButtonPanelPressHits(FAlign, width(), height(), at.x(), at.y())) {
        ButtonClick();
    }
}

void TButtonPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The arrow colour follows the enabled state alone, grey while disabled; paintEvent only
        // reads it.
        FArrowColor = isEnabled() ? clBlack : clBtnShadow;
        update();
    }
    QWidget::changeEvent(event);
}

void TButtonPanel::ButtonClick()
{
    if (OnBtnClick) {
        OnBtnClick(*this);
    }
}

} // namespace kelvara
