#pragma once

#include "foundation/IJxAction.h"
#include "foundation/TJxInterfaceItemObject.h"

namespace kelvara {

// The interface item of a published method without parameters of the target (named by the
// item name's last part). Made through CreateObject; the set-up refuses a target whose class
// has no such method. Main thread; the command runs in the caller's call.
class TJxActionObject : public TInterfaced<TJxInterfaceItemObject, IJxAction>
{
public:
    TJxActionObject(TObject *targetObject,
                    std::string itemName,
                    WideString itemDisplayName,
                    IInterface *controller,
                    TUICategory category);

    std::string GetItemName() override { return TJxInterfaceItemObject::GetItemName(); }
    WideString GetItemDisplayName() override
    {
        return TJxInterfaceItemObject::GetItemDisplayName();
    }
    std::uint32_t GetGroupID() override { return TJxInterfaceItemObject::GetGroupID(); }
    TUICategory GetCategory() override { return TJxInterfaceItemObject::GetCategory(); }
    bool GetEnabled() override { return TJxInterfaceItemObject::GetEnabled(); }
    bool GetVisible() override { return TJxInterfaceItemObject::GetVisible(); }
    bool GetGroupable() override { return TJxInterfaceItemObject::GetGroupable(); }

    // Runs DoExecute when the item is enabled; nothing when disabled.
    void Execute() override;

protected:
    // Raises Exception "<class>: Routine <member> not found in target object <class>."
    void AfterConstruction() override;
    // Calls the published method on the target; its exceptions pass to the caller.
    virtual void DoExecute();
};

} // namespace kelvara
