#pragma once

#include "platform/gui/DragAndDrop.h"

#include <QPoint>

#include <memory>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace kelvara {

// Drags of the program's own drag and drop (TPaintedControl::DragMachine) for widgets that
// are no painted controls, such as tree views and toolbars. Such a widget derives
// TDragClient, so it is found under the mouse as a target, and while it is the source of
// the drag in progress it hands its mouse and key events to the routines below. Main
// thread.

// The drag client under a screen position in any of the program's windows: the widget
// there or its nearest parent that takes part in drags; nil when none does.
TDragClient *DragClientAt(QPoint screen);

// Begins a drag from `widget` at the mouse position; the widget grabs the mouse until the
// drag ends.
void BeginWidgetDrag(QWidget &widget,
                     TDragClient &client,
                     bool immediate,
                     std::int32_t threshold,
                     std::unique_ptr<TDragObject> object);
// Whether `client` is the source of the drag in progress; the routines below do nothing
// and answer false otherwise.
bool IsDragSource(const TDragClient &client) noexcept;
bool WidgetDragMouseMove(QWidget &widget, TDragClient &client, const QMouseEvent &event);
bool WidgetDragMouseUp(QWidget &widget, TDragClient &client, const QMouseEvent &event);
// Escape cancels the drag.
bool WidgetDragKey(QWidget &widget, TDragClient &client, const QKeyEvent &event);

} // namespace kelvara
