/*
 * Stores each language's text as a chunk whose ID is the language number, and turns such chunks
 * back into entries. Loading remembers the stream and container, which Save later hands to
 * SaveToIFFStream.
 */
#include "display/graph/core/TMultiLanguageTextIFF.h"

#include "chunkfiles/IFFOwnGroup.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/core/GraphChunkIDs_p.h"

namespace kelvara {

namespace {

using graph_chunks::TextGroupTypeID;

// Lowest byte first: 1033 is 0x0409, so the ID bytes are 09 04 00 00.
TFourChars LanguageID32(std::uint32_t languageID) noexcept
{
    TFourChars id;
    for (std::size_t i = 0; i < 4; ++i) {
        id.Chars[i] = static_cast<char>((languageID >> (8 * i)) & 0xFF);
    }
    return id;
}

// A language whose chunk would be a container or free space has no text chunk.
bool IsTextChunkID(TFourChars id) noexcept
{
    return !IsContainerID(id) && id != kIFFJunkID;
}

} // namespace

std::uint32_t
TMultiLanguageTextIFF::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t)
{
    FIFF = iff;
    FChunk = chunk;
    std::int32_t active = -1;
    if (iff && chunk) {
        for (PChunkItem child = chunk->pDeeper; child; child = child->pLower) {
            if (!IsTextChunkID(child->sID)) {
                continue;
            }
            WideString text;
            iff->ReadChunkDataWS(child, text);
            Append(std::move(text), child->sID.Value());
            if (child->sID.Value() == ActiveLanguage()) {
                // Counting from the whole list keeps the index right when entries were there
                // before the load, and a later match overrides an earlier one.
                active = Count() - 1;
            }
        }
    }
    // With no entries at all the index stays -1 and the active language is kept.
    if (active < 0 && Count() > 0) {
        SetActive(0, Entries().front().LanguageID);
    } else {
        SetActive(active, ActiveLanguage());
    }
    return 0;
}

std::uint32_t TMultiLanguageTextIFF::SaveToIFFStream(TIFFStream *iff,
                                                     PChunkItem &chunk,
                                                     bool &parentChunk,
                                                     std::uint32_t)
{
    OpenOwnGroup(iff, chunk, parentChunk, TextGroupTypeID);
    TIFFHelper fields(iff, chunk);
    for (const TEntry &entry : Entries()) {
        const TFourChars id = LanguageID32(entry.LanguageID);
        if (IsTextChunkID(id)) {
            fields.WriteWSDef(id, entry.Text, WideString());
        }
    }
    return 0;
}

void TMultiLanguageTextIFF::Save()
{
    if (!FIFF || !FChunk) {
        return;
    }
    // SaveToIFFStream takes both by reference and may change them, so it gets local copies and
    // FChunk stays as loaded. False makes it write into that container instead of opening a new
    // one.
    PChunkItem chunk = FChunk;
    bool parentChunk = false;
    SaveToIFFStream(FIFF, chunk, parentChunk, 0);
}

} // namespace kelvara
