#include "common/ui/TActionMenuItem.h"

#include <QActionGroup>

namespace kelvara {

TActionMenuItem::TActionMenuItem(QAction *action)
    : FAction(action)
{
    if (action == nullptr) {
        return;
    }
    Update();
    connect(action, &QAction::changed, this, [this] { Update(); });
    connect(this, &QAction::triggered, this, [this] {
        if (FAction) {
            FAction->trigger();
            // The action may refuse to change its check mark; show what it holds.
            Update();
        }
    });
}

void TActionMenuItem::Update()
{
    if (!FAction) {
        return;
    }
    setText(FAction->text());
    setIcon(FAction->icon());
    setToolTip(FAction->toolTip());
    setStatusTip(FAction->statusTip());
    setShortcut(FAction->shortcut());
    setEnabled(FAction->isEnabled());
    setVisible(FAction->isVisible());
    setCheckable(FAction->isCheckable());
    setChecked(FAction->isChecked());
}

TActionLeaveMenuItem::TActionLeaveMenuItem(QAction *action, bool radioItem)
    : TActionMenuItem(action)
{
    if (radioItem) {
        // An exclusive group of its own gives the entry the radio mark; the action decides
        // which entry is checked.
        auto *group = new QActionGroup(this);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(this);
    }
    if (action != nullptr) {
        connect(action, &QObject::destroyed, this, [this] { delete this; });
    }
}

TActionMenuItem *NewActionMenuItem(QAction *action)
{
    return new TActionMenuItem(action);
}

TActionLeaveMenuItem *NewActionLeaveMenuItem(QAction *action, bool radioItem)
{
    return new TActionLeaveMenuItem(action, radioItem);
}

} // namespace kelvara
