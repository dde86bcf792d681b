#include "ui/base/TJxMenuView.h"

#include "ui/base/QtTexts.h"
#include "ui/base/UserCommands.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

namespace kelvara {

TJxMenuView::TJxMenuView(QMenu *menu, TJxMenuItemEx &model)
    : QObject(menu)
    , FMenu(menu)
    , FModel(&model)
{
    FModel->SetObserver(this);
    connect(menu, &QMenu::aboutToShow, this, [this] { AboutToShow(nullptr); });
    // A widget announces its end before it deletes its children, this view among them.
    connect(menu, &QObject::destroyed, this, [this] { FMenuGoing = true; });
    menu->installEventFilter(this);
    Fill(menu, model);
}

TJxMenuView::~TJxMenuView()
{
    if (FModel && FModel->Observer() == this) {
        FModel->SetObserver(nullptr);
    }
    if (FMenuGoing || !FMenu) {
        return;
    }
    FMenu->removeEventFilter(this);
    for (const QPointer<QActionGroup> &group : FRadioGroups) {
        if (group) {
            group->deleteLater();
        }
    }
    for (const auto &[action, item] : FItems) {
        if (action->parent() == FMenu.data()) {
            FMenu->removeAction(action);
            action->deleteLater();
        }
    }
    for (const auto &[action, sub] : FSubMenus) {
        if (sub) {
            sub->removeEventFilter(this);
            FMenu->removeAction(action);
            sub->deleteLater();
        }
    }
}

QAction *TJxMenuView::ActionOf(const TJxMenuItemEx &item) const
{
    const auto it = FActions.find(&item);
    return it == FActions.end() ? nullptr : it->second.data();
}

bool TJxMenuView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ActionRemoved && FOwnRemovals == 0 && !FMenuGoing) {
        QAction *action = static_cast<QActionEvent *>(event)->action();
        if (FItems.count(action) > 0) {
            if (watched == FMenu.data()) {
                FCleared = true;
            }
            Forget(action);
        }
    }
    return QObject::eventFilter(watched, event);
}

void TJxMenuView::Own(QAction *action, TJxMenuItemEx *item)
{
    FItems[action] = item;
    if (item) {
        FActions[item] = action;
    }
    // Deleted by other code without leaving its menu first (its menu went, say).
    connect(action, &QObject::destroyed, this, [this, action] { Forget(action); });
}

void TJxMenuView::Forget(QAction *action)
{
    const auto it = FItems.find(action);
    if (it == FItems.end()) {
        return;
    }
    if (TJxMenuItemEx *item = it->second) {
        const auto shown = FActions.find(item);
        if (shown != FActions.end() && (!shown->second || shown->second.data() == action)) {
            FActions.erase(shown);
        }
    }
    FItems.erase(it);
    const auto s = FSubMenus.find(action);
    if (s == FSubMenus.end()) {
        return;
    }
    const QPointer<QMenu> sub = s->second;
    FSubMenus.erase(s);
    if (sub) {
        sub->removeEventFilter(this);
        for (QAction *inner : sub->actions()) {
            Forget(inner);
        }
        // QMenu::clear leaves a sub-menu behind as a hidden child of the menu.
        sub->deleteLater();
    }
}

void TJxMenuView::Fill(QMenu *menu, TJxMenuItemEx &parent)
{
    // One exclusive group per radio family of the menu.
    std::map<std::int32_t, QActionGroup *> radioGroups;
    for (std::int32_t i = 0; i < parent.Count(); ++i) {
        TJxMenuItemEx &item = parent.Items(i);
        QAction *action = nullptr;
        if (item.IsBreak() && i > 0) {
            Own(menu->addSeparator(), nullptr);
        }
        if (item.IsSeparator()) {
            action = menu->addSeparator();
        } else if (item.Count() > 0) {
            auto *sub = new QMenu(menu);
            action = sub->menuAction();
            menu->addAction(action);
            FSubMenus[action] = sub;
            // Deleted by other code: its action leaves the menu only once it is half gone.
            connect(sub, &QObject::destroyed, this, [this, action] { FSubMenus.erase(action); });
            sub->installEventFilter(this);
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
                FRadioGroups.emplace_back(radioGroup);
            }
            radioGroup->addAction(action);
        }
        Own(action, &item);
        Apply(action, item);
    }
}

void TJxMenuView::Empty(QMenu *menu)
{
    ++FOwnRemovals;
    // Only the view's own groups: other code may keep groups of its entries in the menu.
    std::erase_if(FRadioGroups, [menu](const QPointer<QActionGroup> &group) {
        if (group && group->parent() != menu) {
            return false;
        }
        if (group) {
            group->deleteLater();
        }
        return true;
    });
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        const auto s = FSubMenus.find(action);
        if (s != FSubMenus.end()) {
            const QPointer<QMenu> sub = s->second;
            FSubMenus.erase(s);
            if (sub) {
                sub->removeEventFilter(this);
                Empty(sub);
                // Its action goes with it.
                sub->deleteLater();
            }
        }
        const auto it = FItems.find(action);
        const bool own = it != FItems.end();
        if (own) {
            if (it->second) {
                FActions.erase(it->second);
            }
            FItems.erase(it);
        }
        menu->removeAction(action);
        // Later, as the action may be the one whose trigger is being handled. Of the entries
        // other code put in, only those the menu owns alone go, as with QMenu::clear.
        if (own ? action->parent() == menu
                : action->parent() == menu && action->associatedObjects().isEmpty()) {
            action->deleteLater();
        }
    }
    --FOwnRemovals;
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
    if (!FModel || FMenuGoing || !FMenu) {
        return;
    }
    QMenu *menu = nullptr;
    if (&parent == FModel) {
        if (FCleared) {
            return;
        }
        menu = FMenu;
    } else {
        QAction *action = ActionOf(parent);
        if (!action) {
            return;
        }
        const auto s = FSubMenus.find(action);
        menu = parent.Count() > 0 && s != FSubMenus.end() ? s->second.data() : nullptr;
        if (!menu) {
            // The entry turns from a plain action into a sub-menu or back.
            if (ShowsTopMenu()) {
                Empty(FMenu);
                Fill(FMenu, *FModel);
            }
            return;
        }
    }
    Empty(menu);
    Fill(menu, parent);
}

void TJxMenuView::MenuCloseRequested()
{
    if (ShowsTopMenu()) {
        FMenu->close();
    }
}

void TJxMenuView::MenuDestroyed(TJxMenuItemEx &) noexcept
{
    FModel = nullptr;
    if (ShowsTopMenu()) {
        Empty(FMenu);
    }
}

void TJxMenuView::AboutToShow(QAction *menuAction)
{
    TJxMenuItemEx *item = FCleared ? nullptr : FModel;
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
    // The handler may delete this view (its menu cleared with its views, say).
    const QPointer<TJxMenuView> alive(this);
    RunUserCommand([item] { item->Click(); });
    if (!alive) {
        return;
    }
    // The entry may be gone now; the ended entries are freed once this trigger is over.
    QTimer::singleShot(0, this, [this] {
        if (FModel) {
            FModel->FreeEnded();
        }
    });
}

void ClearMenuAndViews(QMenu &menu)
{
    std::vector<QPointer<TJxMenuView>> views;
    for (QObject *child : menu.findChildren<QObject *>()) {
        if (auto *view = dynamic_cast<TJxMenuView *>(child)) {
            views.emplace_back(view);
        }
    }
    for (const QPointer<TJxMenuView> &view : views) {
        delete view.data();
    }
    // QMenu::clear leaves the sub-menus the menu owns behind as hidden children.
    for (QAction *action : menu.actions()) {
        if (QMenu *sub = action->menu(); sub && sub->parent() == &menu) {
            sub->deleteLater();
        }
    }
    menu.clear();
}

} // namespace kelvara
