#pragma once

#include "common/IItems.h"
#include "common/IObjectContainer.h"
#include "foundation/ChunkIdentifiers.h"
#include "foundation/TOwnInterfacedObjectDispatch.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Base of the item collections: a reference-counted list of 32-bit entries (the values, or
// in the collections by identifier the identifiers) with a four-character kind, offered
// as IItems. A collection handed out by a container holds a reference to it and reports
// its end through IObjectContainer. Made with CreateObject; main thread only.
class TJXItems : public TOwnInterfacedObjectDispatch<IItems>
{
public:
    explicit TJXItems(IObjectContainer *aContainer = nullptr);

    HRESULT Get_Count(std::int32_t &count) override;
    HRESULT Get_Items(const Variant &index, Variant &value) override;
    HRESULT Get_ItemType(WideString &kind) override;

    // The value at a position; an empty value outside 0..Count-1.
    virtual Variant GetItem(std::int32_t index) = 0;
    // The collection's main interface.
    virtual TGUID GetItemsIID() const;
    // Deletes the entry at `index`; EListError outside 0..Count-1.
    virtual void Remove(std::int32_t index);
    virtual HRESULT Clear();

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FList.size()); }
    TFourChars ItemType() const noexcept { return FItemType; }

protected:
    TJXItems(IObjectContainer *aContainer, TFourChars itemType);

    // Runs LoadItems once the object is constructed.
    void AfterConstruction() override;
    // Tells the container that this collection goes away.
    void BeforeDestruction() noexcept override;
    // Fills the collection right after construction; nothing here.
    virtual void LoadItems() {}

    bool ValidIndex(std::int32_t index) const noexcept { return index >= 0 && index < Count(); }

    TComPtr<IObjectContainer> FContainer;
    std::vector<std::uint32_t> FList;
    TFourChars FItemType;
};

} // namespace kelvara
