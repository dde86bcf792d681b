#pragma once

#include "foundation/TCustomJxInterfaceItem.h"
#include "platform/com/TComPtr.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TObjectReferences;

// An interface item that acts on objects it does not belong to (the selected objects of the
// object tree, say). It holds them weakly: an object that hides drops out of the list by
// itself, and the item never keeps one alive. Adding an object again only raises its
// connection count. Owned by whoever offers the item; main thread only.
class TJxInterfaceItemExternal : public TCustomJxInterfaceItem
{
public:
    explicit TJxInterfaceItemExternal(IInterface *controller);
    ~TJxInterfaceItemExternal() override;

    // Raises the connection error for an object without hide points.
    void Add(IInterface *aObject);
    void AddMultiple(const std::vector<TComPtr<IInterface>> &aObjectList);
    // Removes one connection of the object.
    void Remove(IInterface *aObject);
    void Clear();
    std::int32_t GetCount() const noexcept;
    IInterface *GetObject(std::int32_t nIndex) const;
    // A new list of the objects still held, in list order.
    std::vector<TComPtr<IInterface>> GetObjects() const;

private:
    TObjectReferences *FObjectReferences;
};

} // namespace kelvara
