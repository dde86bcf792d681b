/*
 * Holds the objects an item acts on as weak references in a TObjectReferences, to which the list
 * methods delegate. Indexes and counts can change whenever an object hides, so GetObjects offers a
 * snapshot for longer work.
 */
#include "foundation/TJxInterfaceItemExternal.h"

#include "foundation/TObjectReferences.h"

namespace kelvara {

TJxInterfaceItemExternal::TJxInterfaceItemExternal(IInterface *controller)
    : TCustomJxInterfaceItem(controller)
    , FObjectReferences(new TObjectReferences(/*keepAlive=*/false))
{}

TJxInterfaceItemExternal::~TJxInterfaceItemExternal()
{
    FObjectReferences->Free();
}

void TJxInterfaceItemExternal::Add(IInterface *aObject)
{
    FObjectReferences->Add(aObject);
}

void TJxInterfaceItemExternal::AddMultiple(const std::vector<TComPtr<IInterface>> &aObjectList)
{
    // Objects are added one at a time: if the third raises, the first two stay in the list.
    for (const TComPtr<IInterface> &object : aObjectList) {
        Add(object.Get());
    }
}

void TJxInterfaceItemExternal::Remove(IInterface *aObject)
{
    FObjectReferences->Remove(aObject);
}

void TJxInterfaceItemExternal::Clear()
{
    FObjectReferences->Clear();
}

std::int32_t TJxInterfaceItemExternal::GetCount() const noexcept
{
    return FObjectReferences->Count();
}

IInterface *TJxInterfaceItemExternal::GetObject(std::int32_t nIndex) const
{
    return FObjectReferences->Objects(nIndex);
}

std::vector<TComPtr<IInterface>> TJxInterfaceItemExternal::GetObjects() const
{
    // The copies are strong, so the objects stay alive for as long as the caller keeps the result,
    // unlike the pointer from GetObject.
    std::vector<TComPtr<IInterface>> objects;
    objects.reserve(static_cast<std::size_t>(GetCount()));
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        objects.emplace_back(GetObject(i));
    }
    return objects;
}

} // namespace kelvara
