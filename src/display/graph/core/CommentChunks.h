#pragma once

#include "platform/rtl/TRect.h"

#include <cstdint>
#include <optional>

namespace kelvara {

class TIFFStream;
class TMultiLanguageTextIFF;
struct TChunkItem;
using PChunkItem = TChunkItem *;

// The chunks of a comment box: "RECT" (16 bytes: left, top, right and bottom of its bounds
// in its parent, 32-bit signed little-endian), then its text as a "RIFF" "MLTX" group.

// With `parentChunk` first appends a "RIFF" "COMM" group to `chunk`, moves `chunk` to it
// and clears `parentChunk`. "RECT" is written with replacement; the text group is appended.
void WriteCommentChunks(TIFFStream *iff,
                        PChunkItem &chunk,
                        bool &parentChunk,
                        const TRect &bounds,
                        TMultiLanguageTextIFF &text);
// Empties `text` and loads it from the direct "MLTX" group of the "COMM" group `chunk`
// when there is one; answers the bounds when "RECT" holds 16 bytes that make a rectangle
// of at most 16384 pixels each way within a million pixels of the parent's origin (others
// count as missing).
std::optional<TRect>
ReadCommentChunks(TIFFStream *iff, PChunkItem chunk, TMultiLanguageTextIFF &text);

} // namespace kelvara
