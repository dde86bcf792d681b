#pragma once

#include "app/mainwindow/logic/MainMenuTree.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenuBar;

namespace kelvara {

class TJXAction;
class TMainActions;
class TTBOwnMenuItem;

// The menus of the main window built from the menu tree (MainMenuTree) over the actions that
// exist in the registry: top-level items "&" + text, one item per made action (a slot whose
// action nobody made is left out), separators, submenus, the recent-files group and the two
// submenus the Instrument menu fills when it opens. Separators never lead, trail or double,
// and a submenu or menu without a shown entry is hidden; both follow the actions' visibility.
// The items are children of this object, the actions stay the registry's. Main thread.
class TMainMenuBar : public QObject
{
public:
    // Builds the menus into `bar`. The recent files stand in the File menu with
    // `recentFilesEmbedded`, else in a submenu; `recentFilesShown` false hides them (a
    // maximum of 0 files).
    TMainMenuBar(QMenuBar &bar,
                 const TMainActions &actions,
                 bool recentFilesEmbedded,
                 bool recentFilesShown);
    ~TMainMenuBar() override;

    // A menu item of the tree by name ("tbiFile", "tbiRecentFiles", "tbiOpenScope", ...);
    // nil for an unknown name.
    TTBOwnMenuItem *Item(std::string_view name) const;
    // The top-level items in order.
    std::vector<TTBOwnMenuItem *> Menus() const;
    // The action that a submenu's item (or the recent files' group) follows (its caption,
    // picture and enabled state); nil for an unknown name or an item that is no submenu.
    TJXAction *SubMenuHolder(std::string_view name) const;
    // Every such action, in no particular order.
    std::vector<TJXAction *> SubMenuHolders() const;

    // The menu that shows the recent files (the File menu when they are embedded, else their
    // submenu) is about to open; runs before the entries are placed.
    std::function<void()> OnFileMenuPopup;
    // The Instrument menu is about to open.
    std::function<void()> OnInstrumentMenuPopup;

    void SetRecentFilesShown(bool value);
    // Shows and hides separators, submenus and menus after the actions changed.
    void UpdateVisibility();

private:
    struct TEntry
    {
        TMainMenuSlotKind Kind;
        QPointer<QAction> Item;
        // What a submenu's item follows: its visibility is set here.
        QPointer<QAction> Holder;
        // The entries of a submenu.
        std::shared_ptr<std::vector<TEntry>> Children;
    };
    void Fill(TTBOwnMenuItem &parent,
              const std::vector<TMainMenuSlot> &slotList,
              std::vector<TEntry> &entries);
    void
    AddActionSlot(TTBOwnMenuItem &parent, const TMainMenuSlot &slot, std::vector<TEntry> &entries);
    TTBOwnMenuItem *NewSubMenu(TTBOwnMenuItem &parent, const TMainMenuSlot &slot);
    void Watch(QAction *item);
    bool UpdateEntries(std::vector<TEntry> &entries);
    void PlaceEmbeddedRecentFiles();

    const TMainActions &FActions;
    std::map<std::string, QPointer<TTBOwnMenuItem>, std::less<>> FItems;
    std::map<std::string, QPointer<TJXAction>, std::less<>> FHolders;
    std::vector<std::pair<QPointer<TTBOwnMenuItem>, std::vector<TEntry>>> FMenus;
    bool FRecentFilesShown = true;
    bool FRecentFilesEmbedded = false;
    bool FUpdating = false;
    // The embedded recent files: the place in the File menu and the entries placed there.
    QPointer<QAction> FRecentFilesMarker;
    std::vector<QPointer<QAction>> FEmbeddedEntries;
};

} // namespace kelvara
