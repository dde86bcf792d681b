#include "platform/gui/WidgetDrag.h"

#include "platform/gui/TPaintedControl.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace kelvara {

namespace {

// The one drag in progress between BeginWidgetDrag and its end: an application-wide event
// filter that hands the mouse and Escape to the drag machine. Lives as long as the
// application (its parent).
class TWidgetDragSession : public QObject
{
public:
    static TWidgetDragSession &Instance()
    {
        static QPointer<TWidgetDragSession> session;
        if (session.isNull()) {
            session = new TWidgetDragSession(qApp);
        }
        return *session;
    }

    void Begin(QWidget &widget, TDragClient &client)
    {
        End();
        FWidget = &widget;
        FClient = &client;
        qApp->installEventFilter(this);
        if (widget.isVisible()) {
            widget.grabMouse();
        }
        ShowCursor();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widgets' events only: the window's own copy of a mouse event reaches its
        // widget next, which keeps the window's record of the pressed widget.
        if (!watched->isWidgetType()) {
            return false;
        }
        if (FSpentPress) {
            return SpendPress(event);
        }
        if (!InProgress()) {
            End();
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseMove: {
            const QPoint screen = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            Guarded([&] { Machine().MouseMove({screen.x(), screen.y()}, DragClientAt(screen)); });
            ShowCursor();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const QPoint screen = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            End();
            Guarded([&] { Machine().MouseUp({screen.x(), screen.y()}, DragClientAt(screen)); });
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A press while the drag still waits for the mouse to move means the release of
            // its own press was lost: that drag is over, and the new press counts.
            if (Machine().Phase() == TDragMachine::TPhase::Waiting) {
                End();
                Guarded([] { Machine().Cancel(); });
                return false;
            }
            return true;
        case QEvent::ContextMenu:
        case QEvent::Wheel:
            return true;
        case QEvent::ShortcutOverride:
            // Escape belongs to the drag, not to a shortcut of the window.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                // The press that began the drag is spent: with its button still down, the
                // moves and the release that follow are nobody's (a tree would select the
                // nodes under them), until the button goes up.
                if (QApplication::mouseButtons() != Qt::NoButton) {
                    RestoreCursor();
                    FSpentPress = true;
                } else {
                    End();
                }
                Guarded([] { Machine().Cancel(); });
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    explicit TWidgetDragSession(QObject *parent)
        : QObject(parent)
    {}

    static TDragMachine &Machine() noexcept { return TPaintedControl::DragMachine(); }

    template <class F>
    static void Guarded(F f) noexcept
    {
        try {
            f();
        } catch (...) {
            TPaintedControl::ReportException(std::current_exception());
        }
    }

    bool InProgress() const noexcept
    {
        return FClient != nullptr && Machine().Source() == FClient
               && Machine().Phase() != TDragMachine::TPhase::None;
    }

    void ShowCursor()
    {
        if (Machine().Phase() != TDragMachine::TPhase::Dragging) {
            return;
        }
        const QCursor cursor(Machine().Accepted() ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        if (FCursorShown) {
            QApplication::changeOverrideCursor(cursor);
        } else {
            QApplication::setOverrideCursor(cursor);
            FCursorShown = true;
        }
    }

    // After a drag that Escape cancelled while the button was down: swallows the mouse until
    // the last button goes up; a move without a button means that release was lost.
    bool SpendPress(QEvent *event)
    {
        switch (event->type()) {
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
                End();
                return false;
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
                End();
            }
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }

    void RestoreCursor()
    {
        if (FCursorShown) {
            QApplication::restoreOverrideCursor();
            FCursorShown = false;
        }
    }

    // Lets go of the grab, the cursor and the program's events.
    void End()
    {
        FSpentPress = false;
        if (FClient == nullptr) {
            return;
        }
        qApp->removeEventFilter(this);
        if (!FWidget.isNull()) {
            FWidget->releaseMouse();
        }
        RestoreCursor();
        FWidget.clear();
        FClient = nullptr;
    }

    QPointer<QWidget> FWidget;
    TDragClient *FClient = nullptr;
    bool FCursorShown = false;
    // The drag is over, but the press that began it still holds its button.
    bool FSpentPress = false;
};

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
                     std::unique_ptr<TDragObject> object,
                     std::optional<QPoint> screen)
{
    const QPoint at = screen.value_or(QCursor::pos());
    TPaintedControl::DragMachine().BeginDrag(client,
                                             {at.x(), at.y()},
                                             immediate,
                                             threshold,
                                             std::move(object),
                                             immediate ? DragClientAt(at) : nullptr);
    TWidgetDragSession::Instance().Begin(widget, client);
}

bool IsDragSource(const TDragClient &client) noexcept
{
    return TPaintedControl::DragMachine().Source() == &client;
}

} // namespace kelvara
