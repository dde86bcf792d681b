/*
 * Ties an item to its target object and its names, and refuses a nil target in AfterConstruction,
 * once the constructors have finished.
 */
#include "foundation/TJxInterfaceItemObject.h"

#include "foundation/PublishedProperties.h"
#include "platform/rtl/Exception.h"

namespace kelvara {

TJxInterfaceItemObject::TJxInterfaceItemObject(TObject *targetObject,
                                               std::string itemName,
                                               WideString itemDisplayName,
                                               IInterface *controller,
                                               TUICategory category)
    : TCustomJxInterfaceItem(controller)
    , FTargetObject(targetObject)
{
    // These fields belong to the base class, so they are set here instead of in the initializer
    // list.
    FItemName = std::move(itemName);
    FItemDisplayName = std::move(itemDisplayName);
    FCategory = category;
}

std::string_view TJxInterfaceItemObject::MemberName() const noexcept
{
    return ItemMemberName(FItemName);
}

void TJxInterfaceItemObject::AfterConstruction()
{
    TCustomJxInterfaceItem::AfterConstruction();
    if (FTargetObject == nullptr) {
        throw Exception(ClassName() + ": TargetObject must be set.");
    }
}

} // namespace kelvara
