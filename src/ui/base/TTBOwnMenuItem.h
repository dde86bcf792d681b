#pragma once

#include <QAction>
#include <QPointer>

class QMenu;

namespace kelvara {

// A menu or toolbar item that carries sub-items built from actions: it is a sub-menu
// exactly while it has sub-items. As a DropdownCombo its toolbar buttons are split: the
// main part clicks, the arrow opens the sub-items. Main thread.
class TTBOwnMenuItem : public QAction
{
public:
    explicit TTBOwnMenuItem(QObject *parent = nullptr);
    ~TTBOwnMenuItem() override;

    // A new item owned by this one that follows `action` (caption, picture, short cut for
    // display, check, enabled and visible) and triggers it; appended to the sub-items.
    TTBOwnMenuItem *AddSubAction(QAction *action);
    // A separator appended to the sub-items; its visibility is the caller's.
    QAction *AddSeparator();
    int SubItemCount() const;
    // The menu of the sub-items; it exists while the item does, shown only with sub-items.
    QMenu *SubItems() const noexcept { return FSubItems; }

    // While set, the item stays hidden whatever the action it follows shows (a command that
    // a menu leaves to the toolbars).
    bool ItemHidden() const noexcept { return FItemHidden; }
    void SetItemHidden(bool value);

    bool DropdownCombo() const noexcept { return FDropdownCombo; }
    void SetDropdownCombo(bool value);

private:
    void FollowAction();
    void UpdateSubMenu();
    void ApplyPopupMode();

    QMenu *FSubItems;
    QPointer<QAction> FAction;
    bool FDropdownCombo = false;
    bool FItemHidden = false;
};

} // namespace kelvara
