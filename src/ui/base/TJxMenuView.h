#pragma once

#include "ui/base/TJxMenuItemEx.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <unordered_map>
#include <vector>

class QAction;
class QActionGroup;
class QEvent;
class QMenu;

namespace kelvara {

// Shows a menu model in a QMenu and keeps it current: one QAction per entry, sub-menus
// for entries with entries, separators, check marks, radio entries in one exclusive group
// per radio family (GroupIndex) of a menu, the default entry, and the right-aligned caption
// part in the short-cut column. A QMenu has no columns: an entry that starts one (IsBreak) is shown
// after a separator line. Triggering an action clicks its entry as a user command (a failure is
// shown); the click may delete the view or empty its menu; the entries ended meanwhile are freed
// from the event loop afterwards while the view lives. A sub-menu about to
// open first runs its entry's OnClick event, and the top menu its model's, so that the entries
// can bring their state up to date; only the event runs, never the entry's Click.
//
// The view owns the actions and sub-menus it makes, and never touches one that other code
// took out of a menu or deleted (QMenu::clear, say): it forgets such an entry at once, frees a
// sub-menu left behind, and once an entry of the top menu went that way the view is Cleared:
// the top menu belongs to its emptier, and the view neither fills it again nor closes it nor
// runs the model's OnClick for it. Deleting the view takes its entries out of the menu and
// frees them with its sub-menus and the radio groups it made; groups of other code stay. The view
// is a child of the QMenu; the model must outlive it or be detached first (SetObserver). Main
// thread.
class TJxMenuView : public QObject, private TJxMenuObserver
{
public:
    TJxMenuView(QMenu *menu, TJxMenuItemEx &model);
    ~TJxMenuView() override;

    QMenu *Menu() const noexcept { return FMenu; }
    // The action of `item`, nil when it has none or its action is gone.
    QAction *ActionOf(const TJxMenuItemEx &item) const;
    // Other code took entries of the view out of the top menu; the view no longer shows the
    // model there.
    bool Cleared() const noexcept { return FCleared; }

    // The model's own state changed (it has no action in the menu).
    std::function<void()> OnModelChanged;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void MenuItemChanged(TJxMenuItemEx &item) override;
    void MenuItemsChanged(TJxMenuItemEx &parent) override;
    void MenuCloseRequested() override;
    void MenuDestroyed(TJxMenuItemEx &menu) noexcept override;

    // Whether the view may still change the top menu.
    bool ShowsTopMenu() const noexcept { return !FMenuGoing && !FCleared && FMenu; }
    void Fill(QMenu *menu, TJxMenuItemEx &parent);
    // Registers an action the view made in `menu`; `item` is nil for a column break's line.
    void Own(QAction *action, TJxMenuItemEx *item);
    void Empty(QMenu *menu);
    // Drops an entry that other code took out or deleted, with the entries of its sub-menu.
    void Forget(QAction *action);
    void Apply(QAction *action, const TJxMenuItemEx &item);
    void Triggered(TJxMenuItemEx *item);
    void AboutToShow(QAction *menuAction);

    QPointer<QMenu> FMenu;
    TJxMenuItemEx *FModel;
    std::unordered_map<const TJxMenuItemEx *, QPointer<QAction>> FActions;
    // Every action the view made and shows, with its entry. The keys are only compared: an
    // action is dropped here as it leaves its menu or is deleted, before its address is free.
    std::unordered_map<QAction *, TJxMenuItemEx *> FItems;
    // The sub-menus the view made, by the action that shows each.
    std::unordered_map<QAction *, QPointer<QMenu>> FSubMenus;
    // The exclusive groups the view made for radio entries, each a child of its menu.
    std::vector<QPointer<QActionGroup>> FRadioGroups;
    // Above 0 while the view takes its own entries out.
    int FOwnRemovals = 0;
    bool FCleared = false;
    // The top menu is being destroyed: its entries go with it.
    bool FMenuGoing = false;
};

// Empties `menu` as QMenu::clear does, after deleting the menu views shown in it and its
// sub-menus: each takes its entries and sub-menus along, so that no view is left over entries
// that are gone. For menus refilled from a model before each popup.
void ClearMenuAndViews(QMenu &menu);

} // namespace kelvara
