/*
 * A knob widget that draws a picture with a pointer and shows its value in a small hint window.
 * Mouse and wheel events go to FModel, which holds the value and calls back to repaint, show the
 * hint, fill its text or report a change. The widget forwards the last two to its own handlers,
 * with itself as the first argument. The hint window is created on first use and hidden again by a
 * timer.
 */
#include "ui/instrument/TSpinButton.h"

#include "ui/base/QtTexts.h"
#include "ui/base/VectorPictures.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>

namespace kelvara {

namespace {

constexpr std::int32_t KnobSize = 24;
constexpr std::int32_t DefaultHintTime = 2000;
constexpr std::int32_t HintMaxWidth = 200;
constexpr std::int32_t HintGap = 5;

QImage KnobPicture()
{
    try {
        return LoadVectorPicture("DIAL24");
    } catch (const std::exception &) {
        // Without its picture the knob still shows its pointer.
        QImage blank(KnobSize, KnobSize, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
}

} // namespace

TSpinButton::TSpinButton(QWidget *parent)
    : QWidget(parent)
    , FPicture(KnobPicture())
{
    // Covers a picture that loads without an exception but is null, so the widget never gets an
    // empty size.
    const QSize size = FPicture.isNull() ? QSize(KnobSize, KnobSize) : FPicture.size();
    setFixedSize(size);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    FGeometry = KnobGeometryOf(size.width(), size.height());
    FHintTimer.SetInterval(DefaultHintTime);
    FHintTimer.OnTimer = [this] {
        if (FHintWindow) {
            FHintWindow->hide();
        }
    };
    FModel.OnRepaint = [this] { update(); };
    FModel.OnShowValueHint = [this] { ShowValueHint(); };
    // The outer handler is looked up at each call, so it may be set, replaced or cleared after
    // construction.
    FModel.OnFillHint = [this](WideString &hint) {
        if (OnFillHint) {
            OnFillHint(*this, hint);
        }
    };
    FModel.OnValueChanged = [this] {
        if (OnValueChanged) {
            OnValueChanged(*this);
        }
    };
}

TSpinButton::~TSpinButton()
{
    // The handler is removed first so that no timer tick can touch the label while it is being
    // deleted. The label has no Qt parent, hence the explicit delete.
    FHintTimer.OnTimer = nullptr;
    delete FHintWindow;
}

void TSpinButton::ShowValueHint()
{
    const WideString text = FModel.HintText();
    setToolTip(QString());
    setStatusTip(ToQString(text));
    const std::u16string_view whole = text;
    // The hint shows the part before the first bar, while the status tip gets the whole text:
    // "Gain|Turn to change" shows "Gain". Without a bar, find returns npos and substr keeps
    // everything.
    const std::u16string_view shortHint = whole.substr(0, whole.find(u'|'));
    if (!FHintWindow) {
        FHintWindow = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        FHintWindow->setObjectName(QStringLiteral("SpinButtonHint"));
        FHintWindow->setForegroundRole(QPalette::ToolTipText);
        FHintWindow->setBackgroundRole(QPalette::ToolTipBase);
        FHintWindow->setAutoFillBackground(true);
        FHintWindow->setMargin(2);
    }
    FHintWindow->setText(ToQString(WideString(shortHint)));
    FHintWindow->setMaximumWidth(HintMaxWidth);
    FHintWindow->adjustSize();
    // Must follow adjustSize, since the position depends on the label's height: a label 20 pixels
    // high starts 25 above the knob, leaving a gap of 5.
    const QPoint at = mapToGlobal(QPoint(0, -HintGap - FHintWindow->height()));
    FHintWindow->move(at);
    FHintWindow->show();
    // Switching the timer off and on restarts the countdown, so a hint shown again stays for the
    // full interval.
    FHintTimer.SetEnabled(false);
    FHintTimer.SetEnabled(true);
}

bool TSpinButton::event(QEvent *event)
{
    // The knob's own value hint replaces the tool tip.
    if (event->type() == QEvent::ToolTip) {
        ShowValueHint();
        return true;
    }
    return QWidget::event(event);
}

void TSpinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isEnabled()) {
        painter.drawImage(0, 0, FPicture);
    } else {
        // The disabled look is derived from the normal picture by the current style, so no second
        // picture is needed.
        const QPixmap normal = QPixmap::fromImage(FPicture);
        QStyleOption option;
        option.initFrom(this);
        painter.drawPixmap(0, 0, style()->generatedIconPixmap(QIcon::Disabled, normal, &option));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(isEnabled() ? QColor(0xFF, 0xFF, 0x00) : QColor(0xC0, 0xC0, 0xC0), 2));
    // The pointer is worked out at each paint from the model's ratio, so a value change needs no
    // more than a repaint.
    const TPoint end = KnobPointerEnd(FGeometry, FModel.Ratio());
    painter.drawLine(QPoint(FGeometry.Center.X, FGeometry.Center.Y), QPoint(end.X, end.Y));
}

void TSpinButton::resizeEvent(QResizeEvent *event)
{
    FGeometry = KnobGeometryOf(width(), height());
    QWidget::resizeEvent(event);
}

void TSpinButton::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    FModel.MouseDown(at.x(), at.y());
    event->accept();
}

void TSpinButton::mouseMoveEvent(QMouseEvent *event)
{
    // In a move event Qt reports held buttons through buttons(), while button() names none. Only
    // the vertical position is passed on.
    FModel.MouseMove((event->buttons() & Qt::LeftButton) != 0, event->position().toPoint().y());
    event->accept();
}

void TSpinButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    event->accept();
    // MouseUp stands first in the condition so that the model hears of each release, even when no
    // popup handler is set.
    if (FModel.MouseUp(event->button() == Qt::LeftButton, at.x(), at.y()) && OnContextPopup) {
        bool handled = false;
        OnContextPopup(*this, at, handled);
    }
}

void TSpinButton::wheelEvent(QWheelEvent *event)
{
    FModel.MouseWheel(event->angleDelta().y());
    event->accept();
}

void TSpinButton::leaveEvent(QEvent *event)
{
    // The knob takes no focus of its own: leaving it gives the focus back to its parent.
    if (parentWidget() && window()->isActiveWindow()) {
        // Reached only while the window is active, so moving the pointer across a background
        // window shifts no focus.
        parentWidget()->setFocus();
    }
    QWidget::leaveEvent(event);
}

} // namespace kelvara
