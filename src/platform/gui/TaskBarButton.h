#pragma once

class QByteArray;
class QWindow;

namespace kelvara {

// Asks the window system to give the top-level `window` a task-bar button or to leave it
// without one, whatever type and owner the window has. On an X server this is the window's
// _NET_WM_STATE_SKIP_TASKBAR state: written into the window before it is mapped, asked of the
// window manager while it is shown. Nothing on other platforms (there the window system
// decides alone) and for a window not made yet. Main thread.
void SetTaskBarButton(QWindow &window, bool shown);

// What a native event of a top-level window says about the window manager's hold on it.
enum class TWindowManagerNotice {
    // Nothing of that.
    None,
    // The window manager let the window go: the window is withdrawn, unmapped and no longer
    // managed, so that a map request makes it a new window for the manager.
    Withdrawn,
    // The window manager took the window, shown or minimised.
    Managed,
};

// Reads an event that Qt gives the window's QWidget::nativeEvent (`eventType` and `message`
// as given there). On an X server the manager keeps the window's WM_STATE: it removes it or
// sets it to withdrawn when it lets the window go, and sets it to normal or iconic when it
// takes it. None for every other event and on other platforms. Main thread.
TWindowManagerNotice
WindowManagerNotice(const QWindow &window, const QByteArray &eventType, const void *message);

// Asks the window system to show the top-level `window` again, which Qt holds for shown but
// the window manager has withdrawn (a hide and a show that crossed its handling of them): on
// an X server a map request, which the manager takes as a new window. Nothing on other
// platforms and for a window not made yet. Main thread.
void MapWindowAgain(QWindow &window);

} // namespace kelvara
