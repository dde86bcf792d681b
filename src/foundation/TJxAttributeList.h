#pragma once

#include "foundation/IJxAttribute.h"
#include "foundation/TOwnInterfacedObject.h"
#include "foundation/TOwned.h"

#include <string_view>
#include <vector>

namespace kelvara {

class TJxCustomAttribute;

// The attributes of one property item, owned: they are freed with the list. Its property
// item presents it as IJxAttributeList.
class TJxAttributeList
{
public:
    TJxAttributeList() = default;
    TJxAttributeList(const TJxAttributeList &) = delete;
    TJxAttributeList &operator=(const TJxAttributeList &) = delete;
    ~TJxAttributeList();

    // Duplicates are not checked here.
    void Add(TOwned<TJxCustomAttribute> attribute);
    // The first attribute named exactly `itemName`; -1 / nil when none.
    std::int32_t IndexOf(std::string_view itemName) const noexcept;
    TJxCustomAttribute *AttributeObjectOf(std::string_view itemName) const noexcept;
    TComPtr<IJxAttribute> GetAttribute(std::int32_t nIndex) const;
    // EListError for an index outside the list.
    TJxCustomAttribute *GetAttributeObject(std::int32_t nIndex) const;
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FAttributes.size()); }

private:
    std::vector<TOwned<TJxCustomAttribute>> FAttributes;
};

// A snapshot of another attribute list: strong references to the attributes it had when
// the snapshot was taken.
class TJxAttributeReferenceList : public TInterfaced<TOwnInterfacedObject, IJxAttributeList>
{
public:
    explicit TJxAttributeReferenceList(IJxAttributeList *sourceList);

    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    TComPtr<IJxAttribute> GetAttribute(std::int32_t nIndex) override;

private:
    std::vector<TComPtr<IInterface>> FItems;
};

} // namespace kelvara
