#pragma once

#include "display/graph/core/TMultiLanguageText.h"

#include <cstdint>

namespace kelvara {

class TIFFStream;
struct TChunkItem;
using PChunkItem = TChunkItem *;

// A multi-language text kept in a chunk file: a container ("RIFF", "MLTX" when the text
// makes it) with one data chunk per entry, whose four ID bytes are the language identifier
// little-endian and whose data is the text in UTF-16LE without terminator; an identifier
// whose bytes read as a container ID or "JUNK" (free space) has no chunk, so such chunks are
// not loaded and such entries not saved. Remembers the
// stream and container it was loaded from (not owned; they must outlive a later Save).
class TMultiLanguageTextIFF : public TMultiLanguageText
{
public:
    // Appends an entry per child chunk of `chunk` (entries already present stay); the
    // last entry of the active language becomes active, else entry 0 and its language.
    // `options` is not used. Answers 0.
    std::uint32_t LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options);
    // Writes each entry's chunk below `chunk`, replacing one of the same language; an
    // entry with an empty text removes it. With `parentChunk` first appends an "MLTX"
    // container to `chunk`, moves `chunk` to it and clears `parentChunk`. Chunks of
    // languages without an entry stay. Answers 0.
    std::uint32_t
    SaveToIFFStream(TIFFStream *iff, PChunkItem &chunk, bool &parentChunk, std::uint32_t options);
    // Writes the entries back into the container they were last loaded from; nothing
    // before a load.
    void Save() override;

private:
    TIFFStream *FIFF = nullptr;
    PChunkItem FChunk = nullptr;
};

} // namespace kelvara
