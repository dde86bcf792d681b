#pragma once

#include "chunkfiles/TJXIDItems.h"

namespace kelvara {

// A group (kind "GRP "): entries by identifier whose values are collections. The group
// does not own the collections it hands out: the caller's reference keeps one alive, and
// the collection keeps the group alive and reports its end through IObjectContainer.
// While an entry's collection lives, every request for that entry answers it; afterwards
// the next request makes a new one through CreateItems.
class TGroupItems : public TInterfaced<TJXIDItems, IObjectContainer>
{
public:
    explicit TGroupItems(IObjectContainer *aContainer = nullptr);

    // Value must be a text of at most four characters (the kind; shorter ones are padded
    // with zero bytes); any other value answers index -1.
    HRESULT Add(std::uint32_t id, const Variant &value, std::int32_t &index) override;
    // Adds the identifier with the kind of its collection.
    virtual HRESULT Add(std::uint32_t id, TFourChars kind, std::int32_t &index);
    // An empty text removes the entry (index -2); any other value changes nothing.
    HRESULT Replace(std::uint32_t id, const Variant &value, std::int32_t &index) override;
    HRESULT Clear() override;

    // The entry's collection as IItems (VT_DISPATCH); empty when none is made.
    Variant GetItem(std::int32_t index) override;
    void Remove(std::int32_t index) override;

    HRESULT ReleaseContainedObject(IInterface *obj) override;

protected:
    // Makes the collection of the entry at `index`; none in memory.
    virtual TComPtr<IItems> CreateItems(std::int32_t index);

    // Parallel to FList: the identity of the entry's live collection, not counted.
    std::vector<IInterface *> FWeakRefs;
};

} // namespace kelvara
