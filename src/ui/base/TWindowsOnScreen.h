#pragma once

#include "ui/base/ToolWindowPlacement.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

class QSize;
class QWidget;

namespace kelvara {

// Keeps every top-level window the program shows inside the available area of its screen,
// frame included, as TScreenFitSteps says: the program's own windows and dialogs, and Qt's
// dialogs (file, message, input, colour, font and print dialogs, the print preview) alike. A
// window is made smaller only where it is larger than that area. Menus, tool tips and
// frameless windows (drag rectangles) are left alone, and so is a window the user moved. An
// event filter of the application,
// which the program installs at start-up (InstallWindowsOnScreen), with a native filter for the
// frame that a window manager names after mapping a window. The stage of each window is kept
// on the window itself. Main thread.
class TWindowsOnScreen : public QObject, public QAbstractNativeEventFilter
{
public:
    TWindowsOnScreen() = default;

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // Whether the filter keeps `widget` inside its screen: a top-level window with a frame of
    // the window manager's, shown on the screen.
    static bool KeepsOnScreen(const QWidget &widget);
};

// The frame the window manager puts around the top-level `window`: its own once it is framed;
// before, that of another shown window, one neither maximised nor full screen (whose frame the
// manager trims) where there is one; none without any.
TFrameMargins LikelyFrameMargins(const QWidget &window);

// Resizes the top-level `window` to the client size `size`, as far as its minimum and maximum
// allow. A shown window whose frame (the one it is likely to get while the window manager has
// not framed it yet, LikelyFrameMargins) then passes the right or bottom edge of its screen's
// available area moves back by as much, by no more than it grew (GrownToolWindow): a window
// the user put partly off the screen stays where it is as long as it does not grow.
void ResizeWindowOnScreen(QWidget &window, const QSize &size);

// Installs the program's TWindowsOnScreen on the application, or removes it again. Main
// thread, with the application object made.
void InstallWindowsOnScreen(bool install);

} // namespace kelvara
