#pragma once

#include "foundation/IJxInterfaceItem.h"
#include "foundation/TOwnInterfacedObject.h"

#include <vector>

namespace kelvara {

// A counted list of strong interface references handed out as IJxInterfaceItemList: the
// result of every routine that selects or reorders items.
class TJxInterfaceItemList : public TInterfaced<TOwnInterfacedObject, IJxInterfaceItemList>
{
public:
    TJxInterfaceItemList() = default;

    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    TComPtr<IJxInterfaceItem> GetInterfaceItem(std::int32_t nIndex) override;

    void Add(TComPtr<IInterface> item) { FItems.push_back(std::move(item)); }
    // EListError for an index outside the list.
    const TComPtr<IInterface> &Get(std::int32_t nIndex) const;
    // Swaps two entries; EListError for an index outside the list.
    void Exchange(std::int32_t index1, std::int32_t index2);

private:
    std::vector<TComPtr<IInterface>> FItems;
};

[[noreturn]] void RaiseIntfCastError();

// The interface `I` of `entry`: nil for a nil entry, EIntfCastError when the entry does not
// implement it.
template <class I>
TComPtr<I> InterfaceCast(IInterface *entry)
{
    if (entry == nullptr) {
        return {};
    }
    TComPtr<I> result;
    if (!Supports(entry, result)) {
        RaiseIntfCastError();
    }
    return result;
}

} // namespace kelvara
