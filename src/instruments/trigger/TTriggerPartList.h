#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "foundation/TOwned.h"
#include "platform/com/TInterfaced.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

class TIFFStream;
struct TChunkItem;

// Reads the 4-byte identifier chunk `id` of a container; nothing when it is missing or
// short.
std::optional<std::uint32_t> ReadTriggerID(TIFFStream *iff, TChunkItem *container, TFourChars id);
// The direct children of `chunk` that are "RIFF" containers of type `type`, in order.
std::vector<TChunkItem *> TriggerForms(TChunkItem *chunk, TFourChars type);

// Whether the identifiers of a saved and a present input or output name the same one:
// equal, or equal in the low 24 bits with device numbers 0 and 1 (both the first device).
constexpr bool TriggerIDsMatch(std::uint32_t a, std::uint32_t b) noexcept
{
    return a == b || ((a & 0xFFFFFF) == (b & 0xFFFFFF) && ((a | b) >> 24) == 1);
}

// The trigger inputs or outputs (of class `TItem`) of a device, offered as the list
// interface `IList`, in creation order. The list owns its items and only grows. Main
// thread only.
template <class IList, class TItem>
class TTriggerPartList : public TInterfaced<TOwnInterfacedObject, IList>
{
public:
    using TInterfaced<TOwnInterfacedObject, IList>::TInterfaced;

    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }

protected:
    // Nil outside 0 .. count - 1.
    TItem *ItemAt(std::int32_t index) const noexcept
    {
        if (index < 0 || index >= static_cast<std::int32_t>(FItems.size())) {
            return nullptr;
        }
        return FItems[static_cast<std::size_t>(index)].get();
    }
    // Appends the items `make(position)` up to `count`.
    template <class Make>
    void Grow(std::int32_t count, Make make)
    {
        for (auto i = static_cast<std::int32_t>(FItems.size()); i < count; ++i) {
            FItems.push_back(make(i));
        }
    }
    // Hands every container of type `formType` among the direct children of `chunk` to
    // `load` with the first item whose identifier matches the container's `idChunk`.
    template <class Load>
    void LoadMatchingForms(
        TIFFStream *iff, TChunkItem *chunk, TFourChars formType, TFourChars idChunk, Load load)
    {
        for (TChunkItem *form : TriggerForms(chunk, formType)) {
            const std::optional<std::uint32_t> id = ReadTriggerID(iff, form, idChunk);
            if (!id) {
                continue;
            }
            for (const TOwned<TItem> &item : FItems) {
                if (TriggerIDsMatch(*id, item->GetID())) {
                    load(*item, form);
                    break;
                }
            }
        }
    }

    std::vector<TOwned<TItem>> FItems;
};

} // namespace kelvara
