/*
 * Derives new item lists from existing ones: the non-nil items are copied into a local vector,
 * which is filtered, extended or reordered and then wrapped in a fresh list. Menu trees go
 * further: items are sorted by name, neighbours with a common first path part are folded into
 * nested lists, and each level is then ordered by category. Sub-menus are recognised by casting an
 * entry back to TJxInterfaceItemList, so a nested tree has to be of that class.
 */
#include "foundation/InterfaceItemListRoutines.h"

#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TJxAllInterfaceItemListMerged.h"
#include "foundation/TJxInterfaceItemList.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <cctype>

namespace kelvara {
namespace {

using TItems = std::vector<TComPtr<IJxInterfaceItem>>;

// A nil list (an object without interface items) has no items.
TItems ItemsOf(IJxInterfaceItemList *list)
{
    TItems items;
    if (list == nullptr) {
        return items;
    }
    const std::int32_t count = list->GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (TComPtr<IJxInterfaceItem> item = list->GetInterfaceItem(i)) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

TComPtr<TJxInterfaceItemList> ListOf(const TItems &items)
{
    TComPtr<TJxInterfaceItemList> list(CreateObject<TJxInterfaceItemList>());
    for (const TComPtr<IJxInterfaceItem> &item : items) {
        list->Add(TComPtr<IInterface>(item.Get()));
    }
    return list;
}

TComPtr<IJxInterfaceItemList> AsItemList(const TComPtr<TJxInterfaceItemList> &list)
{
    return TComPtr<IJxInterfaceItemList>(list.Get());
}

template <class Keep>
TComPtr<IJxInterfaceItemList> Select(IJxInterfaceItemList *list, Keep keep)
{
    TItems items = ItemsOf(list);
    // The filter runs on the local copy, so the caller's list is untouched and the remaining items
    // keep their order.
    std::erase_if(items, [&](const TComPtr<IJxInterfaceItem> &item) { return !keep(*item); });
    return AsItemList(ListOf(items));
}

// Repeated passes over neighbouring pairs, swapping only when the second key is lower:
// equal keys keep their order.
template <class Swap>
void ExchangeSort(std::vector<std::int32_t> &keys, Swap swap)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // The callback repeats each key swap on the entries the keys belong to, so both must start
        // out in the same order. Keys 3, 1, 2 become 1, 3, 2 and then 1, 2, 3 in the first pass;
        // the second pass swaps nothing and ends the loop. Writing the bound as i + 1 keeps empty
        // keys from wrapping around.
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            if (keys[i + 1] < keys[i]) {
                std::swap(keys[i], keys[i + 1]);
                swap(i, i + 1);
                swapped = true;
            }
        }
    }
}

// An item with a private copy of its name. Folding cuts leading path parts off the copy, while the
// item's own name stays whole.
struct TNamedItem
{
    TComPtr<IInterface> Item;
    std::string WorkingName;
};

bool NameLessCaseInsensitive(const TNamedItem &a, const TNamedItem &b)
{
    // Taking the characters as unsigned char matters: std::tolower is undefined for negative
    // values other than EOF, which bytes above 127 could otherwise become.
    return std::lexicographical_compare(
        a.WorkingName.begin(),
        a.WorkingName.end(),
        b.WorkingName.begin(),
        b.WorkingName.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

// Folds pairs[begin, end) into `target`, comparing neighbours only, so names with a common first
// part must already be adjacent. "A.x", "A.y", "B" gives a nested tree holding the first two
// items, followed by the item "B". The recursion ends because each level removes at least one path
// part from the names it passes down.
void GroupIntoTree(std::vector<TNamedItem> &pairs,
                   std::size_t begin,
                   std::size_t end,
                   TJxInterfaceItemList &target)
{
    std::size_t i = begin;
    while (i < end) {
        const std::string part = GetItemPathPart(pairs[i].WorkingName, 0);
        // An empty part means that only the member name is left. Such an item, or one whose part
        // the next name does not share, is added directly, so no sub-menu is made for a single
        // item.
        if (part.empty() || i + 1 >= end || GetItemPathPart(pairs[i + 1].WorkingName, 0) != part) {
            target.Add(pairs[i].Item);
            ++i;
            continue;
        }
        std::size_t runEnd = i;
        while (runEnd < end && GetItemPathPart(pairs[runEnd].WorkingName, 0) == part) {
            // The extra character is the dot, which must be there because a path part is only
            // returned when another part follows it. Removing both lets the recursion read the
            // next part at index 0 again.
            pairs[runEnd].WorkingName.erase(0, part.size() + 1);
            ++runEnd;
        }
        TComPtr<TJxInterfaceItemList> nested(CreateObject<TJxInterfaceItemList>());
        target.Add(TComPtr<IInterface>(nested->Self()));
        GroupIntoTree(pairs, i, runEnd, *nested);
        i = runEnd;
    }
}

// The nested tree of a tree entry; nil for an item.
TJxInterfaceItemList *NestedTree(IInterface *entry)
{
    TComPtr<IJxInterfaceItemList> list;
    if (!Supports(entry, list)) {
        return nullptr;
    }
    // The pointer returned holds no reference, so it is valid only while the tree keeps the entry.
    // An item list of another class gives nil too.
    return dynamic_cast<TJxInterfaceItemList *>(list.Get());
}

// Works in mutual recursion with GetAverageCategory, so a sub-menu's category reflects all levels
// below it. An entry that is neither a nested tree nor an item counts as 0.
std::int32_t EntryCategory(IInterface *entry)
{
    if (TJxInterfaceItemList *nested = NestedTree(entry)) {
        return GetAverageCategory(*nested);
    }
    TComPtr<IJxInterfaceItem> item;
    return Supports(entry, item) ? item->GetCategory() : 0;
}

} // namespace

TComPtr<IJxInterfaceItemList>
CreateMergedInterfaceItemList(const std::vector<TComPtr<IInterface>> *objects)
{
    if (objects == nullptr) {
        return {};
    }
    TComPtr<IJxInterfaceItemList> single;
    // A single object without an item list does not end here; it falls through and yields a merged
    // list to which nothing was added.
    if (objects->size() == 1 && Supports((*objects)[0].Get(), single)) {
        return single;
    }
    TComPtr<TJxAllInterfaceItemListMerged> merged(CreateObject<TJxAllInterfaceItemListMerged>());
    for (const TComPtr<IInterface> &object : *objects) {
        TComPtr<IJxInterfaceItemList> list;
        if (Supports(object.Get(), list)) {
            merged->Add(list.Get());
        }
    }
    return TComPtr<IJxInterfaceItemList>(merged.Get());
}

TComPtr<IJxInterfaceItemList> AppendInterfaceItem(IJxInterfaceItemList *list,
                                                  IJxInterfaceItem *item)
{
    if (item == nullptr) {
        return TComPtr<IJxInterfaceItemList>(list);
    }
    TItems items = ItemsOf(list);
    items.emplace_back(item);
    return AsItemList(ListOf(items));
}

TComPtr<IJxInterfaceItemList> SelectInterfaceItemsByPath(IJxInterfaceItemList *list,
                                                         std::span<const Variant> parts)
{
    // With an empty base name the prefix ends in a dot, so parts "A" and 1 give "A.1.", which
    // matches "A.1.Gain" but not "A.10.Gain".
    const std::string prefix = BuildInterfaceItemPath("", parts);
    return Select(list, [&](IJxInterfaceItem &item) {
        // Every name starts with the empty string, so without this test a call with no usable
        // parts would select the whole list.
        return !prefix.empty() && item.GetItemName().starts_with(prefix);
    });
}

TComPtr<IJxInterfaceItemList>
SelectInterfaceItemsByCategory(IJxInterfaceItemList *list, TUICategory aMin, TUICategory aMax)
{
    return Select(list, [&](IJxInterfaceItem &item) {
        return aMin <= item.GetCategory() && item.GetCategory() <= aMax;
    });
}

TComPtr<IJxInterfaceItemList> SelectInterfaceItemsByName(IJxInterfaceItemList *list,
                                                         std::span<const std::string> names)
{
    TItems selected;
    // The outer loop runs over the list, so `names` affects only how often an item appears: items
    // A, B with names B, A, B give A, B, B.
    for (const TComPtr<IJxInterfaceItem> &item : ItemsOf(list)) {
        const std::string name = item->GetItemName();
        for (const std::string &wanted : names) {
            if (wanted == name) {
                selected.push_back(item);
            }
        }
    }
    return AsItemList(ListOf(selected));
}

TComPtr<IJxInterfaceItemList> SortInterfaceItemList(IJxInterfaceItemList *list)
{
    TItems items = ItemsOf(list);
    std::vector<std::int32_t> keys;
    for (const TComPtr<IJxInterfaceItem> &item : items) {
        keys.push_back(item->GetCategory());
    }
    ExchangeSort(keys, [&](std::size_t a, std::size_t b) { std::swap(items[a], items[b]); });
    // Second pass: pulls later members of a group up behind its first one, where `next` counts the
    // members already in place. Groups 5, 0, 5, 7, 5 become 5, 5, 0, 7, 5, then 5, 5, 5, 0, 7, and
    // the scan resumes at index 3. Members keep their category order among themselves.
    std::size_t i = 0;
    while (i + 1 < items.size()) {
        const std::uint32_t group = items[i]->GetGroupID();
        std::size_t next = 1;
        if (group != 0) {
            for (std::size_t j = i + 1; j < items.size(); ++j) {
                if (items[j]->GetGroupID() != group) {
                    continue;
                }
                if (j != i + next) {
                    TComPtr<IJxInterfaceItem> moved = std::move(items[j]);
                    // Removing at j and inserting further forward leaves everything behind j where
                    // it was, so the scan can go on with j + 1.
                    items.erase(items.begin() + static_cast<std::ptrdiff_t>(j));
                    items.insert(items.begin() + static_cast<std::ptrdiff_t>(i + next),
                                 std::move(moved));
                }
                ++next;
            }
        }
        i += next;
    }
    return AsItemList(ListOf(items));
}

TComPtr<TJxInterfaceItemList> CreateInterfaceItemTree(IJxInterfaceItemList *list)
{
    std::vector<TNamedItem> pairs;
    for (const TComPtr<IJxInterfaceItem> &item : ItemsOf(list)) {
        pairs.push_back({TComPtr<IInterface>(item.Get()), item->GetItemName()});
    }
    // Folding joins neighbours only, so this sort has to come first.
    std::stable_sort(pairs.begin(), pairs.end(), NameLessCaseInsensitive);
    TComPtr<TJxInterfaceItemList> tree(CreateObject<TJxInterfaceItemList>());
    GroupIntoTree(pairs, 0, pairs.size(), *tree);
    // Category order comes last: applied earlier, it could separate names that share a path part.
    // Entries of equal category stay in name order.
    SortInterfaceItemTree(*tree);
    return tree;
}

void SortInterfaceItemTree(TJxInterfaceItemList &tree)
{
    std::vector<std::int32_t> keys;
    for (std::int32_t i = 0; i < tree.GetCount(); ++i) {
        IInterface *entry = tree.Get(i).Get();
        // The key may be taken before the nested tree is sorted, since an average does not depend
        // on order.
        keys.push_back(EntryCategory(entry));
        if (TJxInterfaceItemList *nested = NestedTree(entry)) {
            SortInterfaceItemTree(*nested);
        }
    }
    ExchangeSort(keys, [&](std::size_t a, std::size_t b) {
        tree.Exchange(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
    });
}

// A nested tree weighs as one entry, however many items it holds. For an item of category 10
// beside a nested tree of 20 and 41, the nested average is 61 / 2 = 30 and the result is (10 + 30)
// / 2 = 20.
TUICategory GetAverageCategory(TJxInterfaceItemList &tree)
{
    const std::int32_t count = tree.GetCount();
    if (count == 0) {
        return 0;
    }
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        sum += EntryCategory(tree.Get(i).Get());
    }
    return static_cast<TUICategory>(sum / count);
}

std::string GetFirstItemPathPart(TJxInterfaceItemList &tree, std::int32_t nIndex)
{
    TJxInterfaceItemList *level = &tree;
    while (level->GetCount() > 0) {
        IInterface *first = level->Get(0).Get();
        if (TJxInterfaceItemList *nested = NestedTree(first)) {
            level = nested;
            continue;
        }
        TComPtr<IJxInterfaceItem> item;
        // The item's full name is used, so nIndex counts from the root of the name and not from
        // the level reached here.
        return Supports(first, item) ? GetItemPathPart(item->GetItemName(), nIndex) : std::string();
    }
    return {};
}

} // namespace kelvara
