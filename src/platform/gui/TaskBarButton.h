#pragma once

class QWindow;

namespace kelvara {

// Asks the window system to give the top-level `window` a task-bar button or to leave it
// without one, whatever type and owner the window has. On an X server this is the window's
// _NET_WM_STATE_SKIP_TASKBAR state: written into the window before it is mapped, asked of the
// window manager while it is shown. Nothing on other platforms (there the window system
// decides alone) and for a window not made yet. Main thread.
void SetTaskBarButton(QWindow &window, bool shown);

} // namespace kelvara
