#pragma once

#include "foundation/PublishedTypes.h"
#include "platform/com/TComPtr.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvara {

class IJxInterfaceItem;
class IJxInterfaceItemList;
class TJxInterfaceItemList;
class Variant;

// Selections, orderings and menu trees of interface-item lists. Each routine returns a new
// list (a TJxInterfaceItemList of strong references) and leaves its input as it is; nil
// entries of an input are passed over, and a nil input list reads as an empty one (an object
// without interface items has none). An item tree is a TJxInterfaceItemList whose entries
// are items or nested trees (each nested tree a sub-menu). Main thread.

// The items common to all `objects` that have an item list: that list itself for a single
// object, else a merged list. Nil for nil.
TComPtr<IJxInterfaceItemList>
CreateMergedInterfaceItemList(const std::vector<TComPtr<IInterface>> *objects);
// `list` itself for a nil item; else a new list of its items followed by `item` (`item`
// alone for a nil list).
TComPtr<IJxInterfaceItemList> AppendInterfaceItem(IJxInterfaceItemList *list,
                                                  IJxInterfaceItem *item);
// The items whose names begin with the path prefix of `parts` (see BuildInterfaceItemPath);
// none without parts.
TComPtr<IJxInterfaceItemList> SelectInterfaceItemsByPath(IJxInterfaceItemList *list,
                                                         std::span<const Variant> parts);
// The items with aMin <= category <= aMax.
TComPtr<IJxInterfaceItemList>
SelectInterfaceItemsByCategory(IJxInterfaceItemList *list, TUICategory aMin, TUICategory aMax);
// Each item once for every entry of `names` equal to its name, in list order.
TComPtr<IJxInterfaceItemList> SelectInterfaceItemsByName(IJxInterfaceItemList *list,
                                                         std::span<const std::string> names);
// Ordered by category (stable); then the items of one group (GroupID not 0) follow the first
// item of that group.
TComPtr<IJxInterfaceItemList> SortInterfaceItemList(IJxInterfaceItemList *list);
// Items with a common first path part (at least two) are folded into a nested tree, level
// by level; names compare case-insensitively for the order, case-sensitively for folding.
// The tree is sorted with SortInterfaceItemTree.
TComPtr<TJxInterfaceItemList> CreateInterfaceItemTree(IJxInterfaceItemList *list);
// Orders every level of the tree in place, stably, by category: an item by its own, a
// nested tree by its average category.
void SortInterfaceItemTree(TJxInterfaceItemList &tree);
// The entries' categories (nested trees by their own average) summed and divided by the
// number of entries, truncated toward zero; 0 for an empty tree.
TUICategory GetAverageCategory(TJxInterfaceItemList &tree);
// Path part `nIndex` of the tree's first item (descending into first entries); empty for an
// empty tree. Names the sub-menu of a nested tree at depth nIndex.
std::string GetFirstItemPathPart(TJxInterfaceItemList &tree, std::int32_t nIndex);

} // namespace kelvara
