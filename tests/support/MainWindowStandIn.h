#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

namespace kelvara::test {

// Stands in for the program's main window where tool windows open: a main window over the
// whole screen with its menu bar at the top, shown and active, as while the user works in it.
class TMainWindowStandIn
{
public:
    TMainWindowStandIn()
        : Bar(new QMenuBar)
    {
        Bar->setNativeMenuBar(false);
        Bar->addMenu(QStringLiteral("File"));
        Window.setMenuBar(Bar);
        Window.setGeometry(Screen());
        Window.show();
        Window.activateWindow();
        QApplication::processEvents();
    }

    static QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The menu bar on the screen.
    QRect MenuBar() const { return {Bar->mapToGlobal(QPoint(0, 0)), Bar->size()}; }
    // Whether a window's frame lies below the menu bar and on the screen.
    bool ClearOfTheMenusOnTheScreen(const QWidget &window) const
    {
        const QRect frame = window.frameGeometry();
        return frame.top() > MenuBar().bottom() && Screen().contains(frame);
    }

    QMainWindow Window;
    QMenuBar *Bar;
};

} // namespace kelvara::test
