/*
 * Mirrors actions into items that can open a menu of sub-items. A sub-item made from an action
 * copies its state at each change and passes its own trigger back to it. Gaining the first or
 * losing the last sub-item attaches or detaches the menu, and the popup mode is then pushed to the
 * tool buttons showing the item.
 */
#include "ui/base/TTBOwnMenuItem.h"

#include "common/FieldReplace.h"

#include <QMenu>
#include <QToolButton>

namespace kelvara {

TTBOwnMenuItem::TTBOwnMenuItem(QObject *parent)
    : QAction(parent)
    , FSubItems(new QMenu)
{
    connect(this, &QAction::changed, this, &TTBOwnMenuItem::ApplyPopupMode);
}

TTBOwnMenuItem::~TTBOwnMenuItem()
{
    // The menu has no parent, so it is freed here, once the action has let go of it.
    setMenu(nullptr);
    delete FSubItems;
}

TTBOwnMenuItem *TTBOwnMenuItem::AddSubAction(QAction *action)
{
    auto *item = new TTBOwnMenuItem(this);
    item->FAction = action;
    item->FollowAction();
    connect(action, &QAction::changed, item, &TTBOwnMenuItem::FollowAction);
    connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    // A sub-item that goes leaves the sub-items; the last one turns this into a plain item.
    connect(item, &QObject::destroyed, this, [this] { UpdateSubMenu(); });
    FSubItems->addAction(item);
    UpdateSubMenu();
    return item;
}

QAction *TTBOwnMenuItem::AddSeparator()
{
    QAction *separator = FSubItems->addSeparator();
    UpdateSubMenu();
    return separator;
}

void TTBOwnMenuItem::SetItemHidden(bool value)
{
    FItemHidden = value;
    if (FAction) {
        FollowAction();
    } else {
        setVisible(!value);
    }
}

int TTBOwnMenuItem::SubItemCount() const
{
    // Separators count too, so a lone separator already gives the item a menu.
    return static_cast<int>(FSubItems->actions().size());
}

void TTBOwnMenuItem::FollowAction()
{
    if (!FAction) {
        return;
    }
    setText(FAction->text());
    setIcon(FAction->icon());
    setShortcuts(FAction->shortcuts());
    // Limits the copied keys to a focused widget holding the item, so they do not compete with the
    // followed action's own.
    setShortcutContext(Qt::WidgetShortcut);
    setCheckable(FAction->isCheckable());
    setChecked(FAction->isChecked());
    setEnabled(FAction->isEnabled());
    setVisible(!FItemHidden && FAction->isVisible());
}

// Also runs when a sub-item is destroyed; ~QAction has by then taken it out of the menu, so the
// count is current.
void TTBOwnMenuItem::UpdateSubMenu()
{
    QMenu *wanted = SubItemCount() > 0 ? FSubItems : nullptr;
    if (menu() != wanted) {
        setMenu(wanted);
    }
    ApplyPopupMode();
}

void TTBOwnMenuItem::SetDropdownCombo(bool value)
{
    if (!Replace(FDropdownCombo, value)) {
        return;
    }
    ApplyPopupMode();
}

void TTBOwnMenuItem::ApplyPopupMode()
{
    const QToolButton::ToolButtonPopupMode mode =
        FDropdownCombo ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup;
    // Reaches the buttons associated now; one that joins later gets the mode at the item's next
    // change.
    for (QObject *object : associatedObjects()) {
        if (auto *button = qobject_cast<QToolButton *>(object);
            button && button->popupMode() != mode) {
            button->setPopupMode(mode);
            button->updateGeometry();
        }
    }
}

} // namespace kelvara
