#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IJxAction.h"
#include "foundation/TJxInterfaceItemExternal.h"
#include "foundation/TJxPublishedItemAs.h"

namespace kelvara {

// An external item that is a command: executing it calls OnExecute with the item as sender,
// whether or not the item is enabled (whoever offers it offers only enabled items). Nothing
// happens without a handler.
class TJxActionExternal : public TJxPublishedItemAs<TJxInterfaceItemExternal, IJxAction>
{
public:
    explicit TJxActionExternal(IInterface *controller)
        : TJxPublishedItemAs(controller)
    {}

    void Execute() override { DoExecute(); }

    TNotifyEvent OnExecute;

protected:
    virtual void DoExecute();
};

} // namespace kelvara
