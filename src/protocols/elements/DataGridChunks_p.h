#pragma once

#include "chunkfiles/TIFFHelper.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// The type of the data grid's own container chunk ("RIFF").
inline constexpr TFourChars DataGridTypeID = TFourChars::FromText("DAGD");

// The chunk "RECT" of the data grid and its sink: left, top, right and bottom, 32-bit
// signed little-endian each. Reading fails when the field holds fewer than 16 bytes.
void WriteRectChunk(TIFFHelper &fields, const TRect &r);
bool ReadRectChunk(TIFFHelper &fields, TRect &r);
// A data chunk of 32-bit little-endian values: written whole; read up to `maxCount`
// values (nothing when the chunk is nil or cannot be read).
void WriteListChunk(TIFFHelper &fields, TFourChars id, const std::vector<std::int32_t> &values);
std::vector<std::int32_t> ReadListChunk(TIFFStream *iff, PChunkItem item, std::uint32_t maxCount);

} // namespace kelvara
