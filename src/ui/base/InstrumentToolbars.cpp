/*
 * Catches mouse events on a toolbar's child widgets before the children handle them, and makes
 * buttons for actions owned elsewhere. The base toolbar installs itself as event filter on widgets
 * as they are added, and its filter turns right clicks into clicks. The derived toolbar's filter
 * offers a press to OnMouseDownEx first and passes it down to the base filter when the handler
 * declines. A handler that wants a drag calls BeginToolbarDrag; EndDrag later undoes the mouse
 * grab and cursor and reports to OnEndDrag.
 */
#include "ui/base/InstrumentToolbars.h"

#include "platform/gui/TPaintedControl.h"
#include "platform/gui/WidgetDrag.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace kelvara {

TJxSpTBXToolbar::TJxSpTBXToolbar(QWidget *parent)
    : QToolBar(parent)
{}

bool TJxSpTBXToolbar::event(QEvent *event)
{
    // Every widget on the toolbar (its buttons and the controls of its items) is watched.
    if (event->type() == QEvent::ChildAdded) {
        // The child may still be under construction when this event arrives, so just
        // isWidgetType() is asked here; the cast to QToolButton waits until eventFilter.
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType()) {
            child->installEventFilter(this);
        }
    }
    return QToolBar::event(event);
}

bool TJxSpTBXToolbar::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    if (!FAlwaysLeftClick || button == nullptr) {
        return QToolBar::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of two quick right clicks arrives as a double click. Without this case its
    // release would find no pressed button and the click would be lost.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            FRightPressed = button;
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::RightButton) {
            break;
        }
        // A click needs press and release on the same enabled button; a right press dragged off
        // the button is swallowed without a click.
        const bool clicked = FRightPressed == button && button->isEnabled()
                             && button->rect().contains(mouse->position().toPoint());
        // Cleared before click(), so code run by the click finds no press pending.
        FRightPressed = nullptr;
        if (clicked) {
            button->click();
        }
        return true;
    }
    case QEvent::ContextMenu:
        return true;
    default:
        break;
    }
    return QToolBar::eventFilter(watched, event);
}

TDragToolBar::TDragToolBar(QWidget *parent)
    : TJxSpTBXToolbar(parent)
{}

TDragToolBar::~TDragToolBar()
{
    TPaintedControl::DragMachine().Forget(*this);
}

bool TDragToolBar::MouseDown(const QMouseEvent &event, QPoint local)
{
    if (!OnMouseDownEx) {
        return false;
    }
    // Starts as false, so a handler that leaves it alone lets the press through.
    bool handled = false;
    OnMouseDownEx(*this, event.button(), event.modifiers(), local, handled);
    return handled;
}

bool TDragToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // mapTo() requires the toolbar to be an ancestor of the widget, and a widget moved
        // elsewhere may still carry this filter.
        if (isAncestorOf(widget)
            && MouseDown(*mouse, widget->mapTo(this, mouse->position().toPoint()))) {
            return true;
        }
    }
    return TJxSpTBXToolbar::eventFilter(watched, event);
}

void TDragToolBar::mousePressEvent(QMouseEvent *event)
{
    if (MouseDown(*event, event->position().toPoint())) {
        event->accept();
        return;
    }
    TJxSpTBXToolbar::mousePressEvent(event);
}

void TDragToolBar::BeginToolbarDrag(QPoint screen, std::int32_t threshold)
{
    // The drag object is made at once, before the mouse has passed the threshold, and is null
    // without a handler.
    std::unique_ptr<TDragObject> object = OnStartDrag ? OnStartDrag(*this) : nullptr;
    BeginWidgetDrag(*this, *this, /*immediate=*/false, threshold, std::move(object), screen);
}

TPoint TDragToolBar::ScreenToClient(TPoint screen) const
{
    const QPoint local = mapFromGlobal(QPoint(screen.X, screen.Y));
    return {local.x(), local.y()};
}

void TDragToolBar::EndDrag(TDragClient *target, TPoint pos)
{
    if (mouseGrabber() == this) {
        releaseMouse();
    }
    unsetCursor();
    if (target != nullptr) {
        // The position is the target's; the handler hears the screen position.
        if (auto *widget = dynamic_cast<QWidget *>(target)) {
            if (OnEndDrag) {
                OnEndDrag(*this, target, widget->mapToGlobal(QPoint(pos.X, pos.Y)));
            }
            return;
        }
    }
    // Reached without a target or with one that is no widget; the position is then mapped from the
    // toolbar's own coordinates.
    if (OnEndDrag) {
        OnEndDrag(*this, target, mapToGlobal(QPoint(pos.X, pos.Y)));
    }
}

TActionToolbarItem::TActionToolbarItem(QAction &action, QObject *owner)
    : QWidgetAction(owner)
    , FAction(&action)
{
    setObjectName(action.objectName());
    setText(action.text());
}

QWidget *TActionToolbarItem::createWidget(QWidget *parent)
{
    // FAction turns null when its owner destroys the action.
    if (!FAction) {
        return nullptr;
    }
    auto *button = new QToolButton(parent);
    button->setDefaultAction(FAction);
    button->setAutoRaise(true);
    if (auto *toolbar = qobject_cast<QToolBar *>(parent)) {
        button->setIconSize(toolbar->iconSize());
        button->setToolButtonStyle(toolbar->toolButtonStyle());
        // The size and style copied above are a snapshot; these connections keep the button in
        // step with later changes of the toolbar.
        QObject::connect(toolbar, &QToolBar::iconSizeChanged, button, &QToolButton::setIconSize);
        QObject::connect(toolbar,
                         &QToolBar::toolButtonStyleChanged,
                         button,
                         &QToolButton::setToolButtonStyle);
    }
    return button;
}

} // namespace kelvara
