/*
 * Finds the saved containers of trigger parts in a chunk tree and reads their identifiers.
 */
#include "instruments/trigger/TTriggerPartList.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"

namespace kelvara {

std::optional<std::uint32_t> ReadTriggerID(TIFFStream *iff, TChunkItem *container, TFourChars id)
{
    std::uint32_t value = 0;
    // A result other than 4 bytes counts as no identifier, so a partly filled value is never
    // returned.
    if (TIFFHelper(iff, container).ReadRecord(id, &value, sizeof value, sizeof value)
        != sizeof value) {
        return std::nullopt;
    }
    return value;
}

std::vector<TChunkItem *> TriggerForms(TChunkItem *chunk, TFourChars type)
{
    std::vector<TChunkItem *> forms;
    // pDeeper leads to the first child and pLower to the next sibling, so grandchildren are not
    // visited; a nil chunk gives an empty list.
    for (TChunkItem *child = chunk ? chunk->pDeeper : nullptr; child; child = child->pLower) {
        if (child->sID == TFourChars::FromText("RIFF") && child->sTypeID == type) {
            forms.push_back(child);
        }
    }
    return forms;
}

} // namespace kelvara
