#pragma once

#include "foundation/UIEnumerations.h"
#include "platform/rtl/TRect.h"

#include <optional>

namespace kelvara {

class TIFFStream;
class TValueCollection;
struct TChunkItem;
using PChunkItem = TChunkItem *;

// The chunks of the value windows, in a "RIFF" "CUWI" group. Rectangles are window bounds
// on the screen ("RECT": left, top, right, bottom, 32-bit signed little-endian).
// Yt window: "RECT", "SBIF" (the base information shown: -1 or 0, 32 bits) and the value
// collection's own "RIFF" "SINK" group. XY window: "RECT" and "DWAR" (the 32-bit file code
// of every chosen measurement in ordinal order; none when nothing is chosen).

// With `parentChunk` first appends the "CUWI" group to `chunk`, moves `chunk` to it and
// clears `parentChunk`. "RECT" and "SBIF" replace what is there; the collection appends its
// group.
void WriteCursorWindowChunks(TIFFStream *iff,
                             PChunkItem &chunk,
                             bool &parentChunk,
                             const TRect &bounds,
                             bool showBaseInfo,
                             TValueCollection &collection);

struct TCursorWindowChunks
{
    // None when "RECT" is missing, shorter than 16 bytes or no window rectangle.
    std::optional<TRect> Bounds;
    // True when "SBIF" is missing.
    bool ShowBaseInfo = true;
    // The first direct "RIFF" "SINK" group whose "CLID" names the value collection's class.
    PChunkItem Collection = nullptr;
};
TCursorWindowChunks ReadCursorWindowChunks(TIFFStream *iff, PChunkItem chunk);

void WriteCursorWindowXYChunks(TIFFStream *iff,
                               PChunkItem &chunk,
                               bool &parentChunk,
                               const TRect &bounds,
                               TStdMeasurements measurements);

struct TCursorWindowXYChunks
{
    std::optional<TRect> Bounds;
    // None without "DWAR"; an empty "DWAR" gives the empty set. Codes of no member are
    // dropped.
    std::optional<TStdMeasurements> Measurements;
};
TCursorWindowXYChunks ReadCursorWindowXYChunks(TIFFStream *iff, PChunkItem chunk);

} // namespace kelvara
