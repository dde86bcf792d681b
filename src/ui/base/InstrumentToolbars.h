#pragma once

#include "platform/gui/DragAndDrop.h"

#include <QPoint>
#include <QPointer>
#include <QToolBar>
#include <QWidgetAction>

#include <functional>
#include <memory>

class QToolButton;

namespace kelvara {

// The toolbars of the instrument docks. Main thread.

// A toolbar whose buttons may take a right click as a left one (AlwaysLeftClick): the
// button is clicked, and no context menu opens over it.
class TJxSpTBXToolbar : public QToolBar
{
public:
    explicit TJxSpTBXToolbar(QWidget *parent = nullptr);

    bool AlwaysLeftClick() const noexcept { return FAlwaysLeftClick; }
    void SetAlwaysLeftClick(bool value) noexcept { FAlwaysLeftClick = value; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FAlwaysLeftClick = false;
    // The button a right press went down on.
    QPointer<QToolButton> FRightPressed;
};

// The channel toolbar of an instrument dock, which can itself be dragged through the
// program's drag machine. A mouse press anywhere on it (its buttons included) first goes to
// OnMouseDownEx, in toolbar coordinates; a handler that sets `handled` keeps the press from
// the toolbar and its buttons, and may begin a drag of the toolbar (BeginToolbarDrag).
// OnStartDrag makes the drag object, OnEndDrag hears where the drag ended (the target, nil
// for none, and the mouse in screen coordinates).
class TDragToolBar : public TJxSpTBXToolbar, public TDragClient
{
public:
    explicit TDragToolBar(QWidget *parent = nullptr);
    ~TDragToolBar() override;

    std::function<void(TDragToolBar &,
                       Qt::MouseButton button,
                       Qt::KeyboardModifiers modifiers,
                       QPoint local,
                       bool &handled)>
        OnMouseDownEx;
    std::function<std::unique_ptr<TDragObject>(TDragToolBar &)> OnStartDrag;
    std::function<void(TDragToolBar &, TDragClient *target, QPoint screen)> OnEndDrag;

    // Begins a drag of the toolbar from the mouse at `screen`, which starts once the mouse
    // has moved `threshold` pixels; a release before ends it without a target.
    void BeginToolbarDrag(QPoint screen, std::int32_t threshold = DefaultDragThreshold);

    TPoint ScreenToClient(TPoint screen) const override;
    void EndDrag(TDragClient *target, TPoint pos) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Offers the press to OnMouseDownEx; true when the handler took it.
    bool MouseDown(const QMouseEvent &event, QPoint local);
};

// A toolbar item that shows an action owned elsewhere: each toolbar gets a button bound to
// the action (text, picture, enabled and checked states, click). Named by the action's name.
class TActionToolbarItem : public QWidgetAction
{
public:
    TActionToolbarItem(QAction &action, QObject *owner);

    QAction *Action() const noexcept { return FAction; }

protected:
    QWidget *createWidget(QWidget *parent) override;

private:
    QPointer<QAction> FAction;
};

} // namespace kelvara
