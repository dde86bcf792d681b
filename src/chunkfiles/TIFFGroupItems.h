#pragma once

#include "chunkfiles/TGroupItems.h"
#include "chunkfiles/TIFFStream.h"

#include <vector>

namespace kelvara {

// A group kept in a chunk file: a container chunk whose first "GINF" child (16 bytes: u16
// 0, u16 reserved, u32 identifier, kind, subtype) says kind "RIFF" and subtype "GRP ", and
// whose further "RIFF" children of type "GRP " are its entries, each starting with its own
// "GINF" (a nested group, or a value collection of the kind it names). The entries are
// listed once, when the group is made; an entry's collection is made when it is first asked
// for. Every change is written through to the chunk stream at once. A group whose "GINF"
// is missing or unusable is empty; entries with an unusable "GINF" are passed over. The
// chunk stream is borrowed and must outlive the group; once the group's chunk was removed
// every operation that reaches entries answers E_UNEXPECTED. Main thread only.
class TIFFGroupItems : public TDispatchInterfaced<TGroupItems, IIDItemsWrite>
{
public:
    TIFFGroupItems(IObjectContainer *aContainer, TIFFStream *iff, PChunkItem chunk);

    HRESULT Add(std::uint32_t id, const Variant &value, std::int32_t &index) override
    {
        return TGroupItems::Add(id, value, index);
    }
    // Appends the entry's chunk with its "GINF"; kind "GRP " makes a nested group. A group
    // whose own "GINF" is missing or unusable takes no entries (index -1): no reader would
    // find them.
    HRESULT Add(std::uint32_t id, TFourChars kind, std::int32_t &index) override;
    HRESULT Replace(std::uint32_t id, const Variant &value, std::int32_t &index) override
    {
        return TGroupItems::Replace(id, value, index);
    }
    // Removes every entry chunk; the group's "GINF" stays.
    HRESULT Clear() override;
    Variant GetItem(std::int32_t index) override;
    // Removes the entry's chunk with everything in it.
    void Remove(std::int32_t index) override;

protected:
    void LoadItems() override;
    TComPtr<IItems> CreateItems(std::int32_t index) override;

private:
    void CheckAlive() const;

    TIFFStream *FIFF;
    PChunkItem FChunk;
    bool FUsable = false; // its "GINF" says it is a group
    std::vector<PChunkItem> FChunkList; // the entries' chunks, parallel to FList
};

// Appends the 16-byte "GINF" chunk of a group or entry to `chunk`: u16 0, u16 0, the
// identifier, kind and subtype ("RIFF" and "GRP " for a group). EIFFError when it cannot
// be written.
void AddGroupInfo(
    TIFFStream &iff, PChunkItem chunk, std::uint32_t id, TFourChars kind, TFourChars subtype);

} // namespace kelvara
