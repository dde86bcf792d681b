#pragma once

#include "app/registrations/TAvailableSignalsMenuModel.h"

#include <QAction>

#include <memory>
#include <unordered_map>

class QMenu;

namespace kelvara {

// A menu entry that creates the registry entry of its class GUID.
class TGUIDMenuItem : public QAction
{
public:
    TGUIDMenuItem(const TGUIDMenuEntry &entry, QObject *parent);

    const TGUID &GUID() const noexcept { return FGUID; }

private:
    TGUID FGUID;
};

// The add-object menus of the main window: the full popup with one sub-menu per kind, and
// the popup of one kind, refilled for each drop-down. Shows TAvailableSignalsMenuModel and
// follows it; a chosen entry creates its object and puts it in use. Owns both popups; the
// registry must outlive the menu. Main thread.
class TAvailableSignalsMenu
{
public:
    explicit TAvailableSignalsMenu(TAvailableSignals &aAvailableSignals);
    ~TAvailableSignalsMenu();
    TAvailableSignalsMenu(const TAvailableSignalsMenu &) = delete;
    TAvailableSignalsMenu &operator=(const TAvailableSignalsMenu &) = delete;

    // Shows at the screen point (x, y): nType -1 the full popup; 1, 2 or 3 the entries of
    // that kind alone; any other value those of the other kinds. A kind without entries
    // shows nothing.
    void DropDown(std::int32_t x, std::int32_t y, std::int32_t nType);

    QMenu *Popup() const noexcept { return FPopup.get(); }
    QMenu *DirectPopup() const noexcept { return FDirectPopup.get(); }
    TAvailableSignalsMenuModel &Model() noexcept { return FModel; }

private:
    void AddGroupMenu(TAvailableSignalsMenuModel::TGroup &group);
    void AddItem(QMenu *menu, const TGUIDMenuEntry &entry);

    std::unique_ptr<QMenu> FPopup;
    std::unique_ptr<QMenu> FDirectPopup;
    TAvailableSignalsMenuModel FModel;
    std::unordered_map<const TAvailableSignalsMenuModel::TGroup *, QMenu *> FGroupMenus;
};

} // namespace kelvara
