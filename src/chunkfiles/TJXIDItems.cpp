/*
 * Answers lookups between positions, identifiers and values over the single identifier list. The
 * three interface getters hand their argument to AnswerIndexForms, which calls back once for each
 * position or identifier asked for. Lookups by identifier go through IndexOfID, and GetItemByID
 * passes the position found on to the descendant's GetItem.
 */
#include "chunkfiles/TJXIDItems.h"

#include "chunkfiles/TJXItems_p.h"
#include "common/OleCheck.h"

#include <algorithm>

namespace kelvara {

namespace {

// Identifiers arrive as any integer: the low 32 bits of its 64-bit value count.
std::uint32_t IdentifierOf(const Variant &key)
{
    return static_cast<std::uint32_t>(key.AsInt64());
}

} // namespace

TJXIDItems::TJXIDItems(IObjectContainer *aContainer)
    : TDispatchInterfaced(aContainer)
{}

TJXIDItems::TJXIDItems(IObjectContainer *aContainer, TFourChars itemType)
    : TDispatchInterfaced(aContainer, itemType)
{}

HRESULT TJXIDItems::Get_IDs(const Variant &index, Variant &ids)
{
    // Cleared ahead of the guarded part, so the caller sees no old value if the lookup fails.
    ids.Clear();
    return SafeCall([&] {
        ids = AnswerIndexForms(
            index, VT_UI4, TElementFailure::FailsCall, [this](const Variant &key, bool inArray) {
                const std::int32_t position = key.AsInteger();
                if (!ValidIndex(position)) {
                    return Variant();
                }
                const std::uint32_t id = FList[static_cast<std::size_t>(position)];
                // A single answer is signed, so identifier 4294967295 reads as -1, while an array
                // element stays unsigned to match the VT_UI4 array.
                return inArray ? Variant(id) : Variant(static_cast<std::int32_t>(id));
            });
    });
}

HRESULT TJXIDItems::Get_FID(const Variant &id, Variant &value)
{
    value.Clear();
    return SafeCall([&] {
        value = AnswerIndexForms(
            id, VT_VARIANT, TElementFailure::LeavesEmpty, [this](const Variant &key, bool) {
                return GetItemByID(IdentifierOf(key));
            });
    });
}

HRESULT TJXIDItems::Get_IndexOf(const Variant &id, Variant &index)
{
    index.Clear();
    return SafeCall([&] {
        // An absent identifier gives -1, but an array element that cannot be converted stays
        // empty. The last argument covers an index that is neither ordinal nor a one- or
        // two-dimensional array.
        index = AnswerIndexForms(
            id,
            VT_VARIANT,
            TElementFailure::LeavesEmpty,
            [this](const Variant &key, bool) { return Variant(IndexOfID(IdentifierOf(key))); },
            Variant(std::int32_t{-1}));
    });
}

TGUID TJXIDItems::GetItemsIID() const
{
    return IIDItems::IID;
}

Variant TJXIDItems::GetItemByID(std::uint32_t id)
{
    const std::int32_t position = IndexOfID(id);
    return position < 0 ? Variant() : GetItem(position);
}

HRESULT TJXIDItems::Add(std::uint32_t id, const Variant &, std::int32_t &index)
{
    return SafeCall([&] {
        // This check is what keeps the identifiers unique; -1 also tells the caller that nothing
        // was appended.
        if (IndexOfID(id) >= 0) {
            index = -1;
            return;
        }
        FList.push_back(id);
        index = Count() - 1;
    });
}

HRESULT TJXIDItems::Replace(std::uint32_t id, const Variant &, std::int32_t &index)
{
    index = IndexOfID(id);
    return S_OK;
}

void TJXIDItems::RemoveByID(std::uint32_t id)
{
    const std::int32_t position = IndexOfID(id);
    if (position >= 0) {
        // Remove is virtual, so a descendant's override runs here too.
        Remove(position);
    }
}

std::int32_t TJXIDItems::IndexOfID(std::uint32_t id) const noexcept
{
    // Linear search, so the cost of each lookup by identifier grows with the list.
    const auto found = std::find(FList.begin(), FList.end(), id);
    return found == FList.end() ? -1 : static_cast<std::int32_t>(found - FList.begin());
}

} // namespace kelvara
