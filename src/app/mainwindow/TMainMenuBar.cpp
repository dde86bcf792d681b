/*
 * Builds a menu bar from a tree of slots, then keeps its separators, submenus and menus shown or
 * hidden to match what they hold. The constructor walks the tree with Fill, which recurses into
 * submenus and hands action slots to AddActionSlot. That walk leaves TEntry records in FMenus, and
 * these, not the tree, are what UpdateVisibility reads afterwards. A change of a watched item or
 * the opening of a menu leads back to UpdateVisibility, where FUpdating stops the calls its own
 * changes would cause. On opening, the caller's hook runs first, then the recent files are placed,
 * then visibility is worked out, because each step reads what the one before it left.
 */
#include "app/mainwindow/TMainMenuBar.h"

#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/logic/MainActionTable.h"
#include "common/TextTable.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TTBOwnMenuItem.h"

#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace kelvara {

namespace {

QString Caption(std::uint32_t captionID)
{
    return ToQString(UITexts.GetItem(captionID));
}

bool AnyVisible(const QList<QAction *> &actions)
{
    // Separators don't count, so a menu holding nothing but separators is treated as empty.
    return std::ranges::any_of(
        actions, [](const QAction *a) { return a->isVisible() && !a->isSeparator(); });
}

} // namespace

TMainMenuBar::TMainMenuBar(QMenuBar &bar,
                           const TMainActions &actions,
                           bool recentFilesEmbedded,
                           bool recentFilesShown)
    : QObject(&bar)
    , FActions(actions)
    , FRecentFilesShown(recentFilesShown)
    , FRecentFilesEmbedded(recentFilesEmbedded)
{
    // Held until the whole tree stands: items already watched can report changes while later ones
    // are still being added, and a pass over half-built entries would hide menus too early.
    FUpdating = true;
    for (const TMainMenu &menu : MainMenuTree(recentFilesEmbedded)) {
        auto *top = new TTBOwnMenuItem(this);
        top->setObjectName(
            QString::fromUtf8(menu.Name.data(), static_cast<qsizetype>(menu.Name.size())));
        // The ampersand makes the first letter the keyboard mnemonic, so a caption "File" becomes
        // "&File".
        top->setText(u'&' + Caption(menu.CaptionID));
        FItems.emplace(std::string(menu.Name), top);
        std::vector<TEntry> entries;
        Fill(*top, menu.Slots, entries);
        FMenus.emplace_back(top, std::move(entries));
        bar.addAction(top);
        // The name is compared once here and only the two flags are captured, so the handler
        // doesn't depend on the loop's reference to the tree after construction.
        const bool isFile = menu.Name == "tbiFile";
        const bool isInstrument = menu.Name == "tbiInstrument";
        connect(top->SubItems(), &QMenu::aboutToShow, this, [this, isFile, isInstrument] {
            // When embedded, the recent files belong to the File menu, so its opening asks for
            // them. Otherwise the handler on their own submenu, connected after this loop, makes
            // the same call.
            if (isFile && FRecentFilesEmbedded && OnFileMenuPopup) {
                OnFileMenuPopup();
            }
            if (isInstrument && OnInstrumentMenuPopup) {
                OnInstrumentMenuPopup();
            }
            // Must follow OnFileMenuPopup, which may have changed the group's entries, and precede
            // UpdateVisibility, which looks at the entries placed here.
            if (isFile) {
                PlaceEmbeddedRecentFiles();
            }
            UpdateVisibility();
        });
    }
    if (TTBOwnMenuItem *recent = Item("tbiRecentFiles"); recent && !recentFilesEmbedded) {
        connect(recent->SubItems(), &QMenu::aboutToShow, this, [this] {
            if (OnFileMenuPopup) {
                OnFileMenuPopup();
            }
        });
    }
    FUpdating = false;
    UpdateVisibility();
}

TMainMenuBar::~TMainMenuBar()
{
    // The items go while the entries they report their changes to still exist.
    FUpdating = true;
    // A copy is needed because each deleted child removes itself from the list that children()
    // refers to. Deleting here rather than leaving it to the QObject base matters too: members
    // such as FMenus are destroyed before that base destructor runs.
    const QObjectList owned = children();
    qDeleteAll(owned);
}

void TMainMenuBar::Fill(TTBOwnMenuItem &parent,
                        const std::vector<TMainMenuSlot> &slotList,
                        std::vector<TEntry> &entries)
{
    using enum TMainMenuSlotKind;
    // Adds one entry for each separator, submenu or recent-files slot, but an action slot may add
    // none or several, so positions in entries need not match positions in slotList.
    for (const TMainMenuSlot &slot : slotList) {
        switch (slot.Kind) {
        case mkSeparator:
            entries.push_back({mkSeparator, parent.AddSeparator(), nullptr, nullptr});
            break;
        case mkAction:
            AddActionSlot(parent, slot, entries);
            break;
        case mkSubMenu:
        case mkOpenSubMenu: {
            // The child list is allocated before the recursion, so Fill writes straight into the
            // vector that the entry keeps, and moving the entry later only moves the pointer.
            TEntry entry{slot.Kind, nullptr, nullptr, std::make_shared<std::vector<TEntry>>()};
            auto *holder = new TJXAction(this);
            holder->setText(Caption(slot.CaptionID));
            holder->ImageIndex = slot.ImageIndex;
            // No execute handler is set on this holder; it exists to carry the submenu's caption,
            // picture and state.
            holder->SetDisableIfNoHandler(false);
            // The open submenus start empty and disabled; the Instrument menu fills them.
            holder->SetEnabled(slot.Kind == mkSubMenu, "filled when the Instrument menu opens");
            TTBOwnMenuItem *item = parent.AddSubAction(holder);
            item->setObjectName(
                QString::fromUtf8(slot.Name.data(), static_cast<qsizetype>(slot.Name.size())));
            // emplace leaves an existing key alone, so if a name came twice, lookups would keep
            // finding the first item.
            FItems.emplace(std::string(slot.Name), item);
            FHolders.emplace(std::string(slot.Name), holder);
            Fill(*item, slot.Children, *entry.Children);
            entry.Item = item;
            entry.Holder = holder;
            Watch(item);
            entries.push_back(std::move(entry));
            break;
        }
        case mkRecentFiles: {
            auto *holder = new TJXAction(this);
            holder->setText(u'&' + Caption(slot.CaptionID));
            holder->ImageIndex = slot.ImageIndex;
            holder->SetDisableIfNoHandler(false);
            FHolders.emplace("tbiRecentFiles", holder);
            TEntry entry{mkRecentFiles, nullptr, holder, nullptr};
            TTBOwnMenuItem *item = nullptr;
            if (slot.Embedded) {
                // The group is the place of its entries in this menu; its own item shows
                // nowhere.
                item = new TTBOwnMenuItem(this);
                item->setText(holder->text());
                // An invisible action fixes the position in the File menu before which the entries
                // are inserted. It stays there while the entries around it come and go, so the
                // group keeps its place even when it is empty.
                auto *marker = new QAction(&parent);
                marker->setVisible(false);
                parent.SubItems()->addAction(marker);
                FRecentFilesMarker = marker;
                entry.Item = marker;
            } else {
                item = parent.AddSubAction(holder);
                entry.Item = item;
                Watch(item);
            }
            item->setObjectName(QStringLiteral("tbiRecentFiles"));
            FItems.emplace("tbiRecentFiles", item);
            entries.push_back(std::move(entry));
            break;
        }
        }
    }
}

void TMainMenuBar::AddActionSlot(TTBOwnMenuItem &parent,
                                 const TMainMenuSlot &slot,
                                 std::vector<TEntry> &entries)
{
    using enum TMainMenuSlotKind;
    std::vector<TJXAction *> actions;
    if (slot.First < 0) {
        if (TJXAction *action = FActions.Find(slot.Name)) {
            actions.push_back(action);
        }
    } else {
        // Takes the registered indices within First to Last, both included. With First 2, Last 4
        // and indices 0, 2, 3 and 5, items are made for 2 and 3; gaps are passed over.
        for (const std::int32_t index : FActions.Indices(slot.Name)) {
            if (index >= slot.First && index <= slot.Last) {
                actions.push_back(FActions.Find(slot.Name, index));
            }
        }
    }
    for (TJXAction *action : actions) {
        TTBOwnMenuItem *item = parent.AddSubAction(action);
        item->setObjectName(action->objectName());
        if (const TMainActionRow *row = FActions.RowOf(*action);
            row != nullptr && row->State == TMainActionState::msMenuItemHidden) {
            item->SetItemHidden(true);
        }
        // These sub-actions get no TEntry, so the visibility pass doesn't consider them. They come
        // before any items made from slot.Children.
        for (TJXAction *sub : FActions.SubActions(*action)) {
            item->AddSubAction(sub)->setObjectName(sub->objectName());
        }
        TEntry entry{mkAction, item, nullptr, std::make_shared<std::vector<TEntry>>()};
        // Runs once per action, so a slot that covers several indices repeats its children under
        // each item.
        Fill(*item, slot.Children, *entry.Children);
        Watch(item);
        entries.push_back(std::move(entry));
    }
}

void TMainMenuBar::Watch(QAction *item)
{
    connect(item, &QAction::changed, this, &TMainMenuBar::UpdateVisibility);
}

TTBOwnMenuItem *TMainMenuBar::Item(std::string_view name) const
{
    // The map's transparent comparison lets the string_view be looked up without building a
    // string. The stored QPointer yields null if the item has been deleted since.
    const auto found = FItems.find(name);
    return found == FItems.end() ? nullptr : found->second.data();
}

TJXAction *TMainMenuBar::SubMenuHolder(std::string_view name) const
{
    const auto found = FHolders.find(name);
    return found == FHolders.end() ? nullptr : found->second.data();
}

std::vector<TJXAction *> TMainMenuBar::SubMenuHolders() const
{
    std::vector<TJXAction *> holders;
    for (const auto &[name, holder] : FHolders) {
        if (holder) {
            holders.push_back(holder.data());
        }
    }
    return holders;
}

std::vector<TTBOwnMenuItem *> TMainMenuBar::Menus() const
{
    std::vector<TTBOwnMenuItem *> menus;
    for (const auto &[item, entries] : FMenus) {
        menus.push_back(item.data());
    }
    return menus;
}

void TMainMenuBar::SetRecentFilesShown(bool value)
{
    FRecentFilesShown = value;
    // Placing comes first because, in embedded mode, the visibility pass judges the group by
    // FEmbeddedEntries.
    PlaceEmbeddedRecentFiles();
    UpdateVisibility();
}

void TMainMenuBar::PlaceEmbeddedRecentFiles()
{
    TTBOwnMenuItem *group = Item("tbiRecentFiles");
    // Without a marker the recent files have their own submenu and nothing needs placing.
    if (!FRecentFilesMarker || group == nullptr) {
        return;
    }
    QMenu *fileMenu = Item("tbiFile")->SubItems();
    // Takes out what the last call placed, so repeated openings don't pile up entries.
    // removeAction doesn't delete the action, and the QPointer skips those deleted since, for
    // instance when the list was rebuilt.
    for (const QPointer<QAction> &entry : FEmbeddedEntries) {
        if (entry) {
            fileMenu->removeAction(entry);
        }
    }
    FEmbeddedEntries.clear();
    if (!FRecentFilesShown) {
        return;
    }
    for (QAction *entry : group->SubItems()->actions()) {
        // Each entry goes directly before the marker, which keeps their order: A then B gives A,
        // B, marker.
        fileMenu->insertAction(FRecentFilesMarker, entry);
        FEmbeddedEntries.emplace_back(entry);
    }
}

bool TMainMenuBar::UpdateEntries(std::vector<TEntry> &entries)
{
    using enum TMainMenuSlotKind;
    std::vector<TMenuEntryLook> looks;
    for (TEntry &entry : entries) {
        bool shown = false;
        switch (entry.Kind) {
        case mkSeparator:
            // looks needs exactly one element per entry, separators included, because the flags
            // are matched to entries by index below.
            looks.push_back(TMenuEntryLook::mlSeparator);
            continue;
        case mkAction:
            shown = entry.Item && entry.Item->isVisible();
            break;
        case mkSubMenu:
            // Children are settled first, since a submenu is shown only if something inside it is.
            shown = UpdateEntries(*entry.Children);
            break;
        case mkOpenSubMenu:
            // Reads the live menu rather than Children, because this submenu is filled from
            // outside after the tree was built.
            shown = entry.Item && entry.Item->menu() != nullptr
                    && AnyVisible(entry.Item->menu()->actions());
            break;
        case mkRecentFiles:
            if (FRecentFilesMarker) {
                // FRecentFilesShown needs no test here: when it is false, placing leaves
                // FEmbeddedEntries empty.
                shown = std::ranges::any_of(FEmbeddedEntries, [](const QPointer<QAction> &a) {
                    return a && a->isVisible();
                });
            } else {
                const TTBOwnMenuItem *group = Item("tbiRecentFiles");
                shown = FRecentFilesShown && group != nullptr
                        && AnyVisible(group->SubItems()->actions());
            }
            break;
        }
        // Setting the holder carries the result to the submenu's item. The embedded group is left
        // out because its item is the marker, which must stay hidden.
        if (entry.Holder && entry.Kind != mkAction && entry.Item != FRecentFilesMarker.data()) {
            entry.Holder->setVisible(shown);
        }
        looks.push_back(shown ? TMenuEntryLook::mlShown : TMenuEntryLook::mlHidden);
    }
    const std::vector<bool> flags = ShownMenuEntries(looks);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Kind == mkSeparator && entries[i].Item) {
            entries[i].Item->setVisible(flags[i]);
        }
    }
    // Tells the caller whether anything here is shown, which decides the visibility of the
    // enclosing submenu or top-level menu.
    return std::ranges::find(flags, true) != flags.end();
}

void TMainMenuBar::UpdateVisibility()
{
    // setVisible makes watched items emit changed, which is connected to this method; without the
    // guard the pass would re-enter itself halfway through.
    if (FUpdating) {
        return;
    }
    FUpdating = true;
    for (auto &[item, entries] : FMenus) {
        const bool shown = UpdateEntries(entries);
        if (item) {
            item->setVisible(shown);
        }
    }
    FUpdating = false;
}

} // namespace kelvara
