#pragma once

#include "foundation/IJxInterfaceItem.h"
#include "foundation/TInterfacedHideObject.h"

#include <string>

namespace kelvara {

// Base of every interface item and attribute: an aggregated object with a name. Groupable
// items may be merged with the same-named items of other objects.
class TCustomJxPublishedItem : public TInterfaced<TInterfacedHideObject, IJxPublishedItem>
{
public:
    explicit TCustomJxPublishedItem(IInterface *controller);

    std::string GetItemName() override { return FItemName; }
    const std::string &ItemName() const noexcept { return FItemName; }
    void SetItemName(std::string value) { FItemName = std::move(value); }
    bool Groupable() const noexcept { return FGroupable; }
    void SetGroupable(bool value) noexcept { FGroupable = value; }

protected:
    std::string FItemName;
    bool FGroupable = true;
};

} // namespace kelvara
