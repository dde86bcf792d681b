#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QToolBar;
class QToolButton;

namespace kelvara {

// The list behind a toolbar's overflow button ("»"), which the toolbar shows when it has no
// room for all its buttons. A press on the button (a click, or a press held until the pointer
// lets go over an item) opens the list of the items that have no room
// (ToolbarOverflowRules.h): a command as the command, a button with a menu as a sub-menu of
// that menu (after its own command where it has one), so that each item acts as the button
// it stands for. It stands in for Qt's own list, which leaves out the buttons a toolbar holds
// as widgets and switches the overflow button off when only such buttons have no room. The
// button stays enabled while its list holds an item. Owned by the overflow button; made by
// Attach. Main thread.
class TToolbarOverflow : public QObject
{
public:
    // Gives `toolbar`'s overflow button the list, once; nothing for a toolbar without one.
    static void Attach(QToolBar &toolbar);

    // The list, filled each time it opens.
    QMenu &Menu() const noexcept { return *FMenu; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TToolbarOverflow(QToolBar &toolbar, QToolButton &button);
    // Fills the list; false when it holds nothing.
    bool Fill();

    QPointer<QToolBar> FToolbar;
    QToolButton &FButton;
    QMenu *FMenu;
};

} // namespace kelvara
