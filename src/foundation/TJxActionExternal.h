#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IJxAction.h"
#include "foundation/TJxInterfaceItemExternal.h"

namespace kelvara {

// An external item that is a command: executing it calls OnExecute with the item as sender,
// whether or not the item is enabled (whoever offers it offers only enabled items). Nothing
// happens without a handler.
class TJxActionExternal : public TInterfaced<TJxInterfaceItemExternal, IJxAction>
{
public:
    explicit TJxActionExternal(IInterface *controller)
        : TInterfaced(controller)
    {}

    std::string GetItemName() override { return TJxInterfaceItemExternal::GetItemName(); }
    WideString GetItemDisplayName() override
    {
        return TJxInterfaceItemExternal::GetItemDisplayName();
    }
    std::uint32_t GetGroupID() override { return TJxInterfaceItemExternal::GetGroupID(); }
    TUICategory GetCategory() override { return TJxInterfaceItemExternal::GetCategory(); }
    bool GetEnabled() override { return TJxInterfaceItemExternal::GetEnabled(); }
    bool GetVisible() override { return TJxInterfaceItemExternal::GetVisible(); }
    bool GetGroupable() override { return TJxInterfaceItemExternal::GetGroupable(); }

    void Execute() override { DoExecute(); }

    TNotifyEvent OnExecute;

protected:
    virtual void DoExecute();
};

} // namespace kelvara
