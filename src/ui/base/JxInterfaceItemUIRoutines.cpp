/*
 * Builds the list of items that an object shows in the user interface. GetObjectUIItems first
 * picks the object whose items count, swapping a single-output container's output for the
 * container. It then merges in items from the outputs and finally drops hidden ones. Both steps
 * return the list they were given when there is nothing to change, so a caller may receive the
 * object's own list and must not treat the result as a private copy.
 */
#include "ui/base/JxInterfaceItemUIRoutines.h"

#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TJxInterfaceItemList.h"
#include "signals/IMIMO.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

namespace kelvara {

namespace {

constexpr TUICategory HiddenCategory = -1;

bool HoldsName(IJxInterfaceItemList *list, const std::string &name)
{
    return IndexOfInterfaceItemName(list, name) >= 0;
}

// The items of a single-output processing object's outputs that the object lacks, then the
// object's own; `own` itself when the outputs add nothing.
TComPtr<IJxInterfaceItemList> WithOutputItems(ISourceContainer *container,
                                              const TComPtr<IJxInterfaceItemList> &own)
{
    TComPtr<TJxInterfaceItemList> combined(CreateObject<TJxInterfaceItemList>());
    for (std::int32_t i = 0; i < container->GetOutputCount(); ++i) {
        const TComPtr<IJxInterfaceItemList> items =
            Query<IJxInterfaceItemList>(container->GetOutput(i).Get());
        if (!items) {
            continue;
        }
        for (std::int32_t j = 0; j < items->GetCount(); ++j) {
            const TComPtr<IJxInterfaceItem> item = items->GetInterfaceItem(j);
            if (!item) {
                continue;
            }
            const std::string name = item->GetItemName();
            // Checking both lists makes the object's own item win over an output's, and an earlier
            // output item over a later one of the same name. Own items A, B and output items B, C,
            // C give C, A, B.
            if (!HoldsName(own.Get(), name) && !HoldsName(combined.Get(), name)) {
                combined->Add(item);
            }
        }
    }
    if (combined->GetCount() == 0) {
        return own;
    }
    for (std::int32_t j = 0; j < own->GetCount(); ++j) {
        // Own items are copied unchecked, so null entries and repeated names in the object's list
        // stay.
        combined->Add(own->GetInterfaceItem(j));
    }
    return TComPtr<IJxInterfaceItemList>(combined.Get());
}

TComPtr<IJxInterfaceItemList> WithoutHiddenItems(const TComPtr<IJxInterfaceItemList> &list)
{
    // A first pass that stops at the first hidden item; a new list is made just when there is one.
    bool anyHidden = false;
    for (std::int32_t j = 0; j < list->GetCount() && !anyHidden; ++j) {
        const TComPtr<IJxInterfaceItem> item = list->GetInterfaceItem(j);
        anyHidden = item && item->GetCategory() == HiddenCategory;
    }
    if (!anyHidden) {
        return list;
    }
    TComPtr<TJxInterfaceItemList> shown(CreateObject<TJxInterfaceItemList>());
    for (std::int32_t j = 0; j < list->GetCount(); ++j) {
        const TComPtr<IJxInterfaceItem> item = list->GetInterfaceItem(j);
        // Null entries have no category and are kept.
        if (!item || item->GetCategory() != HiddenCategory) {
            shown->Add(item);
        }
    }
    return TComPtr<IJxInterfaceItemList>(shown.Get());
}

} // namespace

TComPtr<IJxInterfaceItemList> GetObjectUIItems(IInterface *object)
{
    IInterface *target = object;
    // An output of a container with several outputs answers for itself, while a sole output hands
    // over to its container, so asking either of the two leads to the same items.
    if (Query<ISource>(object)) {
        if (const TComPtr<ISourceContainer> container = Query<ISourceContainer>(object)) {
            if (IsMultiOutputContainer(container.Get())) {
                return Query<IJxInterfaceItemList>(object);
            }
            target = container.Get();
        }
    }
    const TComPtr<IJxInterfaceItemList> own = Query<IJxInterfaceItemList>(target);
    // Without a list of its own the target offers nothing, even if its outputs have items.
    if (!own) {
        return own;
    }
    TComPtr<IJxInterfaceItemList> result = own;
    const TComPtr<ISourceContainer> container = Query<ISourceContainer>(target);
    if (container && !IsMultiOutputContainer(container.Get())) {
        result = WithOutputItems(container.Get(), own);
    }
    return WithoutHiddenItems(result);
}

std::unique_ptr<TInterfaceVector> GetObjectListUIItems(const TInterfaceVector *objects)
{
    if (!objects) {
        return nullptr;
    }
    auto lists = std::make_unique<TInterfaceVector>();
    lists->reserve(objects->size());
    for (const TComPtr<IInterface> &object : *objects) {
        // An entry is added even when the object has no items, so index i of the result belongs to
        // index i of `objects`.
        lists->push_back(TComPtr<IInterface>(GetObjectUIItems(object.Get())));
    }
    return lists;
}

} // namespace kelvara
