#pragma once

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"

namespace kelvara {

// The first step of a save that may be asked for a container of its own: with `parentChunk`
// it adds a RIFF group of `typeID` to `chunk`, makes `chunk` that group and clears
// `parentChunk`; without, `chunk` stays where the fields go.
inline void OpenOwnGroup(TIFFStream *iff, PChunkItem &chunk, bool &parentChunk, TFourChars typeID)
{
    if (parentChunk) {
        chunk = iff->AddStdChunkIn(chunk, kIFFRiffID, typeID);
        parentChunk = false;
    }
}

} // namespace kelvara
