#pragma once

#include "foundation/ValueRecords.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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
// of at most 4096 pixels each way within a million pixels of the parent's origin (others
// count as missing).
std::optional<TRect>
ReadCommentChunks(TIFFStream *iff, PChunkItem chunk, TMultiLanguageTextIFF &text);

// What the graph adds to a comment's group: "FCOO" (16 bytes: the relative coordinates of
// the comment's centre as two little-endian doubles) and "FCLI" (16 bytes per arrow: the
// relative coordinates of its target, in arrow order; none without arrows).
//
// Writes "FCOO", replacing one that is there.
void WriteCommentAnchor(TIFFStream *iff, PChunkItem chunk, TFloatPoint anchor);
// The anchor when "FCOO" holds 16 bytes of two finite numbers.
std::optional<TFloatPoint> ReadCommentAnchor(TIFFStream *iff, PChunkItem chunk);
// Writes "FCLI" for `targets`, replacing one that is there; without targets it removes it.
void WriteCommentArrows(TIFFStream *iff, PChunkItem chunk, std::span<const TFloatPoint> targets);
// The targets of "FCLI": size div 16 points (a shorter tail is ignored), leaving out those
// that are not two finite numbers; none without the chunk.
std::vector<TFloatPoint> ReadCommentArrows(TIFFStream *iff, PChunkItem chunk);

} // namespace kelvara
