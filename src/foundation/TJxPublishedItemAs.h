#pragma once

#include "foundation/PublishedTypes.h"
#include "foundation/TOwnInterfacedObject.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string>

namespace kelvara {

// An interface item implementation Base that also offers the item interface Intf (IJxAction,
// IJxProperty): Intf's item getters answer with Base's, so the item reads the same through
// every interface it offers.
template <class Base, class Intf>
class TJxPublishedItemAs : public TInterfaced<Base, Intf>
{
public:
    using TInterfaced<Base, Intf>::TInterfaced;

    std::string GetItemName() override { return Base::GetItemName(); }
    WideString GetItemDisplayName() override { return Base::GetItemDisplayName(); }
    std::uint32_t GetGroupID() override { return Base::GetGroupID(); }
    TUICategory GetCategory() override { return Base::GetCategory(); }
    bool GetEnabled() override { return Base::GetEnabled(); }
    bool GetVisible() override { return Base::GetVisible(); }
    bool GetGroupable() override { return Base::GetGroupable(); }
};

} // namespace kelvara
