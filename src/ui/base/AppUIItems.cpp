/*
 * Holds the program's UI-item registry and gathers items in two steps: a starting list from the
 * object or objects themselves, then one Fire in which providers may replace that list.
 * CreateAppUIItems must run before AppUIItems is called, while FindAppUIItems copes with a missing
 * registry.
 */
#include "ui/base/AppUIItems.h"

#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceItemListRoutines.h"
#include "platform/rtl/Exception.h"

namespace kelvara {

namespace {

// Returned by reference, so that creating and freeing act on the same pointer.
std::unique_ptr<TAppUIItems> &Registry() noexcept
{
    static std::unique_ptr<TAppUIItems> registry;
    return registry;
}

} // namespace

TComPtr<IJxInterfaceItemList> TAppUIItems::GetUIItemsFor(IInterface *object, void *sender)
{
    TComPtr<IJxInterfaceItemList> items = GetObjectUIItems(object);
    // Providers take a vector, so the single object travels as a list of one.
    const TInterfaceVector objects{TComPtr<IInterface>(object)};
    Fire(sender, &objects, items);
    return items;
}

TComPtr<IJxInterfaceItemList> TAppUIItems::GetUIItemsFor(const TInterfaceVector *objects,
                                                         void *sender)
{
    const std::unique_ptr<TInterfaceVector> lists = GetObjectListUIItems(objects);
    TComPtr<IJxInterfaceItemList> items = CreateMergedInterfaceItemList(lists.get());
    Fire(sender, objects, items);
    return items;
}

TAppUIItems &AppUIItems()
{
    if (!Registry()) {
        throw Exception(std::string_view("The UI-item registry has not been created."));
    }
    return *Registry();
}

TAppUIItems *FindAppUIItems() noexcept
{
    return Registry().get();
}

void CreateAppUIItems()
{
    if (!Registry()) {
        Registry() = std::make_unique<TAppUIItems>();
    }
}

void FreeAppUIItems() noexcept
{
    Registry().reset();
}

} // namespace kelvara
