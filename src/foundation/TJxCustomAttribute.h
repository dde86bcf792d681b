#pragma once

#include "foundation/IJxAttribute.h"
#include "foundation/TCustomJxPublishedItem.h"

namespace kelvara {

// Base of the attributes: a published item with a value and its kind. Attributes are
// aggregated by their property item, which owns them.
class TJxCustomAttribute : public TInterfaced<TCustomJxPublishedItem, IJxAttribute>
{
public:
    using TInterfaced::TInterfaced;

    std::string GetItemName() override { return FItemName; }
};

} // namespace kelvara
