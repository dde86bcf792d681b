#pragma once

#include <cstddef>
#include <vector>

namespace kelvara {

// One item of a toolbar, in the toolbar's order, as the list behind its overflow button
// sees it.
struct TToolbarItemState
{
    bool Separator = false;
    // The item is to show at all (its command is visible).
    bool Shown = true;
    // Its button stands on the toolbar; false where the toolbar has no room for it.
    bool OnToolbar = true;
};

// The items that the list behind a toolbar's overflow button holds, as indices in the
// toolbar's order: each shown item that has no room on the toolbar, with a separator only
// where the toolbar has one between two items of the list (never first, last or twice in a
// row). Empty when every shown item stands on the toolbar.
std::vector<std::size_t> OverflowItems(const std::vector<TToolbarItemState> &items);

} // namespace kelvara
