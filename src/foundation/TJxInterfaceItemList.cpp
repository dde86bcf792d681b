/*
 * Implements indexed access to a vector of strong references. Both GetInterfaceItem and Exchange
 * rely on Get for the range check.
 */
#include "foundation/TJxInterfaceItemList.h"

#include "platform/rtl/Exception.h"

#include <utility>

namespace kelvara {

void RaiseIntfCastError()
{
    throw EIntfCastError();
}

TComPtr<IJxInterfaceItem> TJxInterfaceItemList::GetInterfaceItem(std::int32_t nIndex)
{
    return InterfaceCast<IJxInterfaceItem>(Get(nIndex).Get());
}

const TComPtr<IInterface> &TJxInterfaceItemList::Get(std::int32_t nIndex) const
{
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= FItems.size()) {
        throw EListError();
    }
    // This is a reference into the vector: a later Add may invalidate it, so copy it to keep it.
    return FItems[static_cast<std::size_t>(nIndex)];
}

void TJxInterfaceItemList::Exchange(std::int32_t index1, std::int32_t index2)
{
    // Both indexes are checked before the swap, so a bad one leaves the order unchanged.
    Get(index1);
    Get(index2);
    std::swap(FItems[static_cast<std::size_t>(index1)], FItems[static_cast<std::size_t>(index2)]);
}

} // namespace kelvara
