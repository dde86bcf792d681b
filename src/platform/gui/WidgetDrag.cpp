#include "platform/gui/WidgetDrag.h"

#include "platform/gui/TPaintedControl.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace kelvara {

namespace {

void ShowCursor(QWidget &widget)
{
    const TDragMachine &machine = TPaintedControl::DragMachine();
    if (machine.Phase() == TDragMachine::TPhase::Dragging) {
        widget.setCursor(machine.Accepted() ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    }
}

void EndGrab(QWidget &widget)
{
    widget.releaseMouse();
    widget.unsetCursor();
}

} // namespace

TDragClient *DragClientAt(QPoint screen)
{
    for (QWidget *widget = QApplication::widgetAt(screen); widget != nullptr;
         widget = widget->parentWidget()) {
        if (auto *client = dynamic_cast<TDragClient *>(widget)) {
            return client;
        }
    }
    return nullptr;
}

void BeginWidgetDrag(QWidget &widget,
                     TDragClient &client,
                     bool immediate,
                     std::int32_t threshold,
                     std::unique_ptr<TDragObject> object)
{
    const QPoint screen = QCursor::pos();
    TPaintedControl::DragMachine().BeginDrag(client,
                                             {screen.x(), screen.y()},
                                             immediate,
                                             threshold,
                                             std::move(object),
                                             immediate ? DragClientAt(screen) : nullptr);
    widget.grabMouse();
    ShowCursor(widget);
}

bool IsDragSource(const TDragClient &client) noexcept
{
    return TPaintedControl::DragMachine().Source() == &client;
}

bool WidgetDragMouseMove(QWidget &widget, TDragClient &client, const QMouseEvent &event)
{
    if (!IsDragSource(client)) {
        return false;
    }
    const QPoint screen = event.globalPosition().toPoint();
    TPaintedControl::DragMachine().MouseMove({screen.x(), screen.y()}, DragClientAt(screen));
    ShowCursor(widget);
    return true;
}

bool WidgetDragMouseUp(QWidget &widget, TDragClient &client, const QMouseEvent &event)
{
    if (!IsDragSource(client)) {
        return false;
    }
    const QPoint screen = event.globalPosition().toPoint();
    EndGrab(widget);
    TPaintedControl::DragMachine().MouseUp({screen.x(), screen.y()}, DragClientAt(screen));
    return true;
}

bool WidgetDragKey(QWidget &widget, TDragClient &client, const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Escape || !IsDragSource(client)) {
        return false;
    }
    EndGrab(widget);
    TPaintedControl::DragMachine().Cancel();
    return true;
}

} // namespace kelvara
