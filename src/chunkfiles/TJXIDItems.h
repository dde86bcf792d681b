#pragma once

#include "chunkfiles/TJXItems.h"

namespace kelvara {

// Base of the collections by identifier: FList holds unique 32-bit identifiers in
// insertion order, offered as IIDItems; the descendants keep the values beside them.
class TJXIDItems : public TDispatchInterfaced<TJXItems, IIDItems>
{
public:
    explicit TJXIDItems(IObjectContainer *aContainer = nullptr);

    // IItems reaches the same methods through IIDItems.
    HRESULT Get_Count(std::int32_t &count) override { return TJXItems::Get_Count(count); }
    HRESULT Get_Items(const Variant &index, Variant &value) override
    {
        return TJXItems::Get_Items(index, value);
    }
    HRESULT Get_ItemType(WideString &kind) override { return TJXItems::Get_ItemType(kind); }

    HRESULT Get_IDs(const Variant &index, Variant &ids) override;
    HRESULT Get_FID(const Variant &id, Variant &value) override;
    HRESULT Get_IndexOf(const Variant &id, Variant &index) override;

    TGUID GetItemsIID() const override;
    // The value of the first entry with this identifier; empty when absent.
    virtual Variant GetItemByID(std::uint32_t id);
    // Appends a new identifier: index is its position, -1 when it is present already.
    // The value is not looked at here; the descendants store it.
    virtual HRESULT Add(std::uint32_t id, const Variant &value, std::int32_t &index);
    // Index is the identifier's position, -1 when absent; the descendants replace the
    // value there.
    virtual HRESULT Replace(std::uint32_t id, const Variant &value, std::int32_t &index);
    // Removes the first entry with this identifier through Remove; nothing when absent.
    void RemoveByID(std::uint32_t id);

    // Position of the first entry with this identifier, -1 when absent.
    std::int32_t IndexOfID(std::uint32_t id) const noexcept;

protected:
    TJXIDItems(IObjectContainer *aContainer, TFourChars itemType);
};

} // namespace kelvara
