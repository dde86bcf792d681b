#pragma once

#include "platform/gui/WindowManagerStateRules.h"

#include <cstdint>
#include <optional>

class QByteArray;
class QWindow;

namespace kelvara {

// Asks the window system to give the top-level `window` a task-bar button or to leave it
// without one, whatever type and owner the window has. On an X server this is the window's
// _NET_WM_STATE_SKIP_TASKBAR state: written into the window before it is mapped, asked of the
// window manager while it is shown. Nothing on other platforms (there the window system
// decides alone) and for a window not made yet. Main thread.
void SetTaskBarButton(QWindow &window, bool shown);

// Reads an event that Qt gives the window's QWidget::nativeEvent (`eventType` and `message`
// as given there): on an X server, a change of the window's WM_STATE, which the manager keeps
// (it removes the property or sets it to withdrawn when it lets the window go, and sets it to
// normal or iconic when it takes it), with the property read as it is now. None for every
// other event and on other platforms. Main thread.
std::optional<TWindowStateNotice>
WindowStateNotice(const QWindow &window, const QByteArray &eventType, const void *message);

// The serial of a request sent now to the window system of `window`: a notice whose serial is
// at or past it was made after the window system had handled every request sent before (on
// an X server, the requests of the program's connection). 0 on other platforms and for a
// window not made yet. Main thread.
std::uint32_t WindowSystemSerial(QWindow &window);

// Asks the window system to show the top-level `window` again, which Qt holds for shown but
// the window manager has withdrawn (a hide and a show that crossed its handling of them): on
// an X server a map request, which the manager takes as a new window (and, for a window it
// holds, as a request to show it: a minimised one comes back). Nothing on other platforms and
// for a window not made yet. Main thread.
void MapWindowAgain(QWindow &window);

} // namespace kelvara
