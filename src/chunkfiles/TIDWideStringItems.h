#pragma once

#include "chunkfiles/TJXIDItems.h"
#include "chunkfiles/TOwnWideStrings.h"

namespace kelvara {

// Texts by identifier in memory (kind "DWUS"): non-empty texts only, one per identifier.
// Writable through IIDItemsWrite: Add of a present identifier keeps the first text;
// Replace with an empty text removes the entry.
class TIDWideStringItems : public TDispatchInterfaced<TJXIDItems, IFromID, IIDItemsWrite>
{
public:
    explicit TIDWideStringItems(IObjectContainer *aContainer = nullptr);

    HRESULT Get_FID(const Variant &id, Variant &value) override
    {
        return TJXIDItems::Get_FID(id, value);
    }
    // Index -1 also for an empty text or a value that is no text.
    HRESULT Add(std::uint32_t id, const Variant &value, std::int32_t &index) override;
    // Index -1 also for a value that is no text; -2 when an empty text removed the entry.
    HRESULT Replace(std::uint32_t id, const Variant &value, std::int32_t &index) override;
    HRESULT Clear() override;

    // The text as VT_BSTR.
    Variant GetItem(std::int32_t index) override;
    // A negative index does nothing.
    void Remove(std::int32_t index) override;

private:
    TOwnWideStrings FItems; // parallel to FList
};

} // namespace kelvara
