#pragma once

#include "foundation/IJxAction.h"
#include "foundation/TJxInterfaceItemObject.h"
#include "foundation/TJxPublishedItemAs.h"

namespace kelvara {

// The interface item of a published method without parameters of the target (named by the
// item name's last part). Made through CreateObject; the set-up refuses a target whose class
// has no such method. Main thread; the command runs in the caller's call.
class TJxActionObject : public TJxPublishedItemAs<TJxInterfaceItemObject, IJxAction>
{
public:
    using TJxPublishedItemAs::TJxPublishedItemAs;

    // Runs DoExecute when the item is enabled; nothing when disabled.
    void Execute() override;

protected:
    // Raises Exception "<class>: Routine <member> not found in target object <class>."
    void AfterConstruction() override;
    // Calls the published method on the target; its exceptions pass to the caller.
    virtual void DoExecute();
};

} // namespace kelvara
