#pragma once

#include "foundation/TCustomJxInterfaceItem.h"

namespace kelvara {

class TJxPropertyObjectNoAttributes;
class TObject;

// An interface item bound to a published member of a target object. The target is neither
// owned nor counted: the object that registers the item keeps it alive as long as its item
// list. Made through CreateObject; the set-up refuses a nil target.
class TJxInterfaceItemObject : public TCustomJxInterfaceItem
{
public:
    TJxInterfaceItemObject(TObject *targetObject,
                           std::string itemName,
                           WideString itemDisplayName,
                           IInterface *controller,
                           TUICategory category);

    TObject *TargetObject() const noexcept { return FTargetObject; }
    // The published member the item stands for: the last part of its name.
    std::string_view MemberName() const noexcept;
    // The item as a property item; nil for other items. Asked on every change of a
    // property, where a dynamic cast would walk the classes.
    virtual TJxPropertyObjectNoAttributes *AsPropertyItem() noexcept { return nullptr; }

protected:
    // Raises Exception "<class>: TargetObject must be set." for a nil target.
    void AfterConstruction() override;

    TObject *FTargetObject;
};

} // namespace kelvara
