/*
 * Replaces what a left press on a toolbar's overflow button does with a menu rebuilt from the
 * toolbar's current items. Attach hangs one object on the button, and its event filter takes the
 * press before the button sees it. The filter calls Fill, which describes each action by three
 * flags, lets OverflowItems pick indices and passes each picked action to the free AddItem. The
 * menu opens when something was added, and the button stays drawn down until it closes.
 */
#include "ui/base/TToolbarOverflow.h"

#include "ui/base/InstrumentToolbars.h"
#include "ui/base/ToolbarOverflowRules.h"

#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <vector>

namespace kelvara {

namespace {

// Qt's name of the overflow button of a toolbar.
constexpr const char *OverflowButtonName = "qt_toolbar_ext_button";

// Adds to `menu` what the toolbar's item `action` stands for; nothing for an item that is
// neither a command nor a button of one.
void AddItem(QMenu &menu, QToolBar &toolbar, QAction &action)
{
    if (action.isSeparator()) {
        menu.addSeparator();
        return;
    }
    auto *widgetAction = qobject_cast<QWidgetAction *>(&action);
    if (widgetAction == nullptr) {
        menu.addAction(&action);
        return;
    }
    // Tested ahead of the plain tool button, and final: an item whose Action() is null adds
    // nothing and is not looked up as a button.
    if (auto *item = dynamic_cast<TActionToolbarItem *>(widgetAction)) {
        if (item->Action() != nullptr) {
            menu.addAction(item->Action());
        }
        return;
    }
    auto *button = qobject_cast<QToolButton *>(toolbar.widgetForAction(&action));
    if (button == nullptr) {
        return;
    }
    QAction *command = button->defaultAction();
    QMenu *buttonMenu = button->menu();
    if (buttonMenu == nullptr) {
        if (command != nullptr) {
            menu.addAction(command);
        }
        return;
    }
    // In this mode the button has two parts, one that runs the command and one that opens the
    // menu, so it becomes two entries.
    if (command != nullptr && button->popupMode() == QToolButton::MenuButtonPopup) {
        menu.addAction(command);
    }
    // The button's own menu, which fills itself as it opens from the button.
    if (command != nullptr) {
        // The sub-menu's entry is the menu's own menuAction, so its text and icon have to be set
        // on the menu itself.
        buttonMenu->setTitle(command->text());
        buttonMenu->setIcon(command->icon());
    }
    menu.addMenu(buttonMenu);
}

} // namespace

TToolbarOverflow::TToolbarOverflow(QToolBar &toolbar, QToolButton &button)
    : QObject(&button)
    , FToolbar(&toolbar)
    , FButton(button)
    , FMenu(new QMenu(&button))
{
    setObjectName(QStringLiteral("TToolbarOverflow"));
    FMenu->setObjectName(QStringLiteral("OverflowMenu"));
    // popup() returns at once, so the button can only be raised from the menu's closing signal.
    connect(FMenu, &QMenu::aboutToHide, this, [this] { FButton.setDown(false); });
    button.installEventFilter(this);
}

bool TToolbarOverflow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &FButton) {
        return false;
    }
    switch (event->type()) {
    case QEvent::EnabledChange:
        // Qt switches the button off when only buttons held as widgets have no room.
        if (FButton.testAttribute(Qt::WA_ForceDisabled) && FToolbar && FToolbar->isEnabled()) {
            // This sends another EnabledChange, but the attribute is clear by then, so the filter
            // does not call itself again and again.
            FButton.setEnabled(true);
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) {
            return false;
        }
        if (Fill()) {
            FButton.setDown(true);
            FMenu->popup(FButton.mapToGlobal(QPoint(0, FButton.height())));
        }
        // Taken even when the list is empty, or Qt's own list would open.
        return true;
    case QEvent::MouseButtonRelease:
        // The release of the press that opened the list goes to the list.
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    default:
        return false;
    }
}

void TToolbarOverflow::Attach(QToolBar &toolbar)
{
    auto *button = toolbar.findChild<QToolButton *>(QLatin1String(OverflowButtonName),
                                                    Qt::FindDirectChildrenOnly);
    if (button == nullptr
        || button->findChild<QObject *>(QStringLiteral("TToolbarOverflow"),
                                        Qt::FindDirectChildrenOnly)
               != nullptr) {
        return;
    }
    new TToolbarOverflow(toolbar, *button);
}

bool TToolbarOverflow::Fill()
{
    FMenu->clear();
    if (!FToolbar) {
        return false;
    }
    const QList<QAction *> actions = FToolbar->actions();
    std::vector<TToolbarItemState> states;
    states.reserve(static_cast<std::size_t>(actions.size()));
    for (QAction *action : actions) {
        const QWidget *widget = FToolbar->widgetForAction(action);
        // Every action gets a state, with or without a widget, because the indices from
        // OverflowItems are used on `actions` below.
        states.push_back({action->isSeparator(),
                          action->isVisible(),
                          widget != nullptr && widget->isVisibleTo(FToolbar)});
    }
    for (const std::size_t index : OverflowItems(states)) {
        AddItem(*FMenu, *FToolbar, *actions[static_cast<qsizetype>(index)]);
    }
    return !FMenu->isEmpty();
}

} // namespace kelvara
