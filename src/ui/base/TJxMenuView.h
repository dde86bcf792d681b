#pragma once

#include "ui/base/TJxMenuItemEx.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <unordered_map>

class QAction;
class QMenu;

namespace kelvara {

// Shows a menu model in a QMenu and keeps it current: one QAction per entry, sub-menus
// for entries with entries, separators, check marks, radio entries in one exclusive group
// per radio family (GroupIndex) of a menu, the default entry, and the right-aligned caption
// part in the short-cut column. A QMenu has no columns: an entry that starts one (IsBreak) is shown
// after a separator line. Triggering an action clicks its entry as a user command (a failure is
// shown); the entries ended meanwhile are freed from the event loop afterwards. A sub-menu about to
// open first runs its entry's OnClick event, and the top menu its model's, so that the entries
// can bring their state up to date; only the event runs, never the entry's Click. The view is a
// child of the QMenu; the model must outlive it or be detached first (SetObserver). Main thread.
class TJxMenuView : public QObject, private TJxMenuObserver
{
public:
    TJxMenuView(QMenu *menu, TJxMenuItemEx &model);
    ~TJxMenuView() override;

    QMenu *Menu() const noexcept { return FMenu; }
    // The action of `item`, nil when it has none.
    QAction *ActionOf(const TJxMenuItemEx &item) const;

    // The model's own state changed (it has no action in the menu).
    std::function<void()> OnModelChanged;

private:
    void MenuItemChanged(TJxMenuItemEx &item) override;
    void MenuItemsChanged(TJxMenuItemEx &parent) override;
    void MenuCloseRequested() override;
    void MenuDestroyed(TJxMenuItemEx &menu) noexcept override;

    void Fill(QMenu *menu, TJxMenuItemEx &parent);
    void Empty(QMenu *menu);
    void Apply(QAction *action, const TJxMenuItemEx &item);
    void Triggered(TJxMenuItemEx *item);
    void AboutToShow(QAction *menuAction);

    QPointer<QMenu> FMenu;
    TJxMenuItemEx *FModel;
    std::unordered_map<const TJxMenuItemEx *, QAction *> FActions;
    std::unordered_map<QAction *, TJxMenuItemEx *> FItems;
};

} // namespace kelvara
