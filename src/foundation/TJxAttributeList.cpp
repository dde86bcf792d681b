/*
 * Keeps a property item's attributes in the order they were added and finds them by name or index.
 * A second class copies the references of such a list once, at construction, and serves them by
 * index from then on.
 */
#include "foundation/TJxAttributeList.h"

#include "foundation/TJxCustomAttribute.h"
#include "foundation/TJxInterfaceItemList.h"
#include "platform/rtl/Exception.h"

#include <utility>

namespace kelvara {

TJxAttributeList::~TJxAttributeList()
{
    // In list order, as they were added.
    for (TOwned<TJxCustomAttribute> &attribute : FAttributes) {
        // Resetting one by one fixes the order, which the vector's own destructor does not
        // promise.
        attribute.reset();
    }
}

void TJxAttributeList::Add(TOwned<TJxCustomAttribute> attribute)
{
    FAttributes.push_back(std::move(attribute));
}

std::int32_t TJxAttributeList::IndexOf(std::string_view itemName) const noexcept
{
    for (std::size_t i = 0; i < FAttributes.size(); ++i) {
        // The first match wins, so a later attribute of the same name can be reached by index
        // only.
        if (FAttributes[i]->ItemName() == itemName) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

TJxCustomAttribute *TJxAttributeList::AttributeObjectOf(std::string_view itemName) const noexcept
{
    const std::int32_t index = IndexOf(itemName);
    return index < 0 ? nullptr : FAttributes[static_cast<std::size_t>(index)].get();
}

TComPtr<IJxAttribute> TJxAttributeList::GetAttribute(std::int32_t nIndex) const
{
    return TComPtr<IJxAttribute>(GetAttributeObject(nIndex));
}

TJxCustomAttribute *TJxAttributeList::GetAttributeObject(std::int32_t nIndex) const
{
    // With three attributes, indexes 0 to 2 pass; the sign test also keeps a negative index from
    // turning into a huge unsigned one.
    if (nIndex < 0 || nIndex >= Count()) {
        throw EListError();
    }
    return FAttributes[static_cast<std::size_t>(nIndex)].get();
}

TJxAttributeReferenceList::TJxAttributeReferenceList(IJxAttributeList *sourceList)
{
    // The source must not be null. Attributes added to it later do not appear here.
    const std::int32_t count = sourceList->GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        FItems.push_back(TComPtr<IInterface>(sourceList->GetAttribute(i)));
    }
}

TComPtr<IJxAttribute> TJxAttributeReferenceList::GetAttribute(std::int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= GetCount()) {
        throw EListError();
    }
    return InterfaceCast<IJxAttribute>(FItems[static_cast<std::size_t>(nIndex)].Get());
}

} // namespace kelvara
