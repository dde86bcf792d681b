#include "ui/base/TJxMenuView.h"

#include "ui/base/QtTexts.h"
#include "ui/base/UserCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>

#include <map>

namespace kelvara {

TJxMenuView::TJxMenuView(QMenu *menu, TJxMenuItemEx &model)
    : QObject(menu)
    , FMenu(menu)
    , FModel(&model)
{
    FModel->SetObserver(this);
    connect(menu, &QMenu::aboutToShow, this, [this] { AboutToShow(nullptr); });
    Fill(menu, model);
}

TJxMenuView::~TJxMenuView()
{
    if (FModel && FModel->Observer() == this) {
        FModel->SetObserver(nullptr);
    }
}

QAction *TJxMenuView::ActionOf(const TJxMenuItemEx &item) const
{
    const auto it = FActions.find(&item);
    return it == FActions.end() ? nullptr : it->second;
}

void TJxMenuView::Fill(QMenu *menu, TJxMenuItemEx &parent)
{
    // One exclusive group per radio family of the menu.
    std::map<std::int32_t, QActionGroup *> radioGroups;
    for (std::int32_t i = 0; i < parent.Count(); ++i) {
        TJxMenuItemEx &item = parent.Items(i);
        QAction *action = nullptr;
        if (item.IsBreak() && i > 0) {
            menu->addSeparator();
        }
        if (item.IsSeparator()) {
            action = menu->addSeparator();
        } else if (item.Count() > 0) {
            auto *sub = new QMenu(menu);
            action = sub->menuAction();
            menu->addAction(action);
            connect(sub, &QMenu::aboutToShow, this, [this, action] { AboutToShow(action); });
            Fill(sub, item);
        } else {
            action = menu->addAction(QString());
            connect(action, &QAction::triggered, this, [this, entry = &item] { Triggered(entry); });
        }
        if (item.RadioItem()) {
            QActionGroup *&radioGroup = radioGroups[item.GroupIndex()];
            if (!radioGroup) {
                radioGroup = new QActionGroup(menu);
                radioGroup->setExclusive(true);
            }
            radioGroup->addAction(action);
        }
        FActions[&item] = action;
        FItems[action] = &item;
        Apply(action, item);
    }
}

void TJxMenuView::Empty(QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (QMenu *sub = action->menu()) {
            Empty(sub);
            sub->deleteLater();
        }
        const auto it = FItems.find(action);
        if (it != FItems.end()) {
            FActions.erase(it->second);
            FItems.erase(it);
        }
        menu->removeAction(action);
        // Later, as the action may be the one whose trigger is being handled.
        action->deleteLater();
    }
    for (QActionGroup *group : menu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly)) {
        group->deleteLater();
    }
}

void TJxMenuView::Apply(QAction *action, const TJxMenuItemEx &item)
{
    if (item.IsSeparator()) {
        action->setVisible(item.Visible());
        return;
    }
    action->setText(ToQString(TJxMenuItemEx::ShortCutColumnText(item.Caption())));
    action->setCheckable(item.Checked() || item.RadioItem());
    action->setChecked(item.Checked());
    action->setEnabled(item.Enabled());
    action->setVisible(item.Visible());
    for (QObject *object : action->associatedObjects()) {
        auto *owner = qobject_cast<QMenu *>(object);
        if (!owner || owner->menuAction() == action) {
            continue;
        }
        if (item.Default()) {
            owner->setDefaultAction(action);
        } else if (owner->defaultAction() == action) {
            owner->setDefaultAction(nullptr);
        }
    }
}

void TJxMenuView::MenuItemChanged(TJxMenuItemEx &item)
{
    if (QAction *action = ActionOf(item)) {
        Apply(action, item);
    } else if (&item == FModel && OnModelChanged) {
        OnModelChanged();
    }
}

void TJxMenuView::MenuItemsChanged(TJxMenuItemEx &parent)
{
    if (!FModel) {
        return;
    }
    QMenu *menu = &parent == FModel ? FMenu.data() : nullptr;
    if (!menu) {
        QAction *action = ActionOf(parent);
        if (!action) {
            return;
        }
        menu = parent.Count() > 0 ? action->menu() : nullptr;
        if (!menu) {
            // The entry turns from a plain action into a sub-menu or back.
            Empty(FMenu);
            Fill(FMenu, *FModel);
            return;
        }
    }
    Empty(menu);
    Fill(menu, parent);
}

void TJxMenuView::MenuCloseRequested()
{
    if (FMenu) {
        FMenu->close();
    }
}

void TJxMenuView::MenuDestroyed(TJxMenuItemEx &) noexcept
{
    FModel = nullptr;
    if (FMenu) {
        Empty(FMenu);
    }
}

void TJxMenuView::AboutToShow(QAction *menuAction)
{
    TJxMenuItemEx *item = FModel;
    if (menuAction) {
        const auto it = FItems.find(menuAction);
        item = it == FItems.end() ? nullptr : it->second;
    }
    if (!item || !item->OnClick) {
        return;
    }
    // The event alone: an entry's Click may act (a property entry sets its value).
    RunUserCommand([item] { item->OnClick(*item); });
}

void TJxMenuView::Triggered(TJxMenuItemEx *item)
{
    // Qt toggles a checkable action itself; the model decides the check mark.
    if (QAction *action = ActionOf(*item)) {
        action->setChecked(item->Checked());
    }
    RunUserCommand([item] { item->Click(); });
    // The entry may be gone now; the ended entries are freed once this trigger is over.
    QTimer::singleShot(0, this, [this] {
        if (FModel) {
            FModel->FreeEnded();
        }
    });
}

} // namespace kelvara
