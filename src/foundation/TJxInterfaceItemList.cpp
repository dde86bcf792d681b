#include "foundation/TJxInterfaceItemList.h"

#include "platform/rtl/Exception.h"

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
    return FItems[static_cast<std::size_t>(nIndex)];
}

} // namespace kelvara
