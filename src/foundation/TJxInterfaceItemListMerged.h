#pragma once

#include "foundation/IJxInterfaceItem.h"
#include "foundation/TInterfacedHideObject.h"
#include "foundation/TOwned.h"

#include <memory>

namespace kelvara {

class TJxInterfaceItemMerged;
class TObjectReferences;

// The merged items of a selection of objects: Add once per selected object's item list
// keeps one merged item for each groupable item name that every list has, in the order of
// the first non-empty list. Merged items are held with counted references and drop out when
// they hide (when the last object of the selection goes, the list empties). Abstract: a
// concrete list chooses the merged item class for each item. Main thread.
class TJxInterfaceItemListMerged : public TInterfaced<TInterfacedHideObject, IJxInterfaceItemList>
{
public:
    // Makes a new merged item (count 0, owned by the caller until referenced).
    using TMergedItemClass = TJxInterfaceItemMerged *(*)();

    explicit TJxInterfaceItemListMerged(IInterface *controller = nullptr);
    ~TJxInterfaceItemListMerged() override;

    // Merges one more object's items in; `list` is not nil.
    void Add(IJxInterfaceItemList *list);
    // Drops every merged item; the next Add starts afresh.
    void Clear();

    std::int32_t GetCount() override;
    // EListError for an index outside the list.
    TComPtr<IJxInterfaceItem> GetInterfaceItem(std::int32_t nIndex) override;

protected:
    // The class to stand for `item` of the first list, or nil to leave it out.
    virtual TMergedItemClass GetMergedItemClass(IJxInterfaceItem *item) = 0;

    template <class T>
    static TJxInterfaceItemMerged *CreateMerged();

private:
    bool KeepsMergedItem(IInterface *merged, IJxInterfaceItemList *list);

    TOwned<TObjectReferences> FInterfaceItemRefs;
    bool FEmpty = true;
};

template <class T>
TJxInterfaceItemMerged *TJxInterfaceItemListMerged::CreateMerged()
{
    return CreateObject<T>();
}

} // namespace kelvara
