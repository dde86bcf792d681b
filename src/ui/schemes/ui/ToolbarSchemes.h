#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class QToolBar;
class QWidget;

namespace kelvara {

class TToolbarItemStore;

// Toolbar layouts shown on toolbars: items move between a window's item store and its
// toolbars, never copied; separators are made for a layout and freed when they leave. An
// item container is any widget whose actions are its items (a toolbar). Main thread.

// Appends the layout's items to `items`: for each token, prefix + token names the item. A
// name holding a separator token makes a new separator of that name (blank for the blank
// token), owned by `items`; any other name takes the store's item of exactly that name out
// of the store, and a token without such an item is skipped. The item widgets of control
// items go to the toolbar showing them.
void BuildToolbarItems(QWidget *items,
                       TToolbarItemStore *store,
                       std::u16string_view layout,
                       std::u16string_view prefix);
// Empties `items` into the store, from the last item to the first; with freeSeparators the
// separators are deleted instead. The default control of a control item goes to
// controlParent (none: it is hidden without parent).
void MoveToolbarItemsToStore(QWidget *items,
                             TToolbarItemStore *store,
                             QWidget *controlParent,
                             bool freeSeparators);
// Shows the layout on the toolbar, its old items back in the store and its separators
// freed: hidden for an empty layout or one of separators only, shown otherwise. Updates of
// the toolbar are held meanwhile, and given back on every way out.
void ApplyToolbarLayout(QToolBar *toolbar,
                        TToolbarItemStore *store,
                        std::u16string_view layout,
                        std::u16string_view prefix);

// The font of the dock's toolbars at a text size in percent (8 points at 100 %), and of
// their items.
void SetDockToolbarsTextSize(QWidget *dock, std::int32_t percent);
// The items' own fonts at percent of the normal size.
void SetToolbarItemsTextSize(QWidget *items, std::int32_t percent);
// Holds the updates of the dock, then of its toolbars; EndDockUpdate gives them back in the
// opposite order.
void BeginDockUpdate(QWidget *dock);
void EndDockUpdate(QWidget *dock);

// Holds the updates of the docks for its life (BeginDockUpdate, EndDockUpdate), so that
// they are given back on every way out.
class TDocksInUpdate
{
public:
    explicit TDocksInUpdate(std::vector<QWidget *> docks);
    ~TDocksInUpdate();
    TDocksInUpdate(const TDocksInUpdate &) = delete;
    TDocksInUpdate &operator=(const TDocksInUpdate &) = delete;

private:
    std::vector<QWidget *> FDocks;
};

} // namespace kelvara
