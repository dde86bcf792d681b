#pragma once

#include "chunkfiles/IIFFStream.h"
#include "foundation/ValueRecords.h"

#include <cstdint>
#include <optional>

namespace kelvara {

class TIFFStream;

// The fields a graph line keeps in its group after the sink's own: "LVIS" (4 bytes, 0 when
// hidden, written only then), "COLR" (4 bytes, the colour, or -1 for a colour of the
// graph's pool; always written) and "VISR" (two doubles, the visible range of the line's
// scale; read only).
struct TLineFields
{
    bool Visible = true;
    // Absent when the group has no "COLR" of 4 bytes.
    std::optional<std::int32_t> Color;
    // 0..1 when "VISR" is absent or short.
    TBounds VisibleRange{0, 1};
};

inline constexpr std::int32_t LinePoolColor = -1;

TLineFields ReadLineFields(TIFFStream *iff, PChunkItem chunk);
// Writes "LVIS" (removing it for a visible line) and "COLR".
void WriteLineFields(TIFFStream *iff, PChunkItem chunk, bool visible, std::int32_t color);

} // namespace kelvara
