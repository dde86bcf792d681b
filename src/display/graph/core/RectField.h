#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "platform/rtl/TRect.h"

#include <optional>

namespace kelvara {

class TIFFHelper;

// A rectangle as a 16-byte field: left, top, right, bottom, 32-bit signed little-endian.
void WriteRectField(TIFFHelper &fields, TFourChars id, const TRect &rect);
// None when the field is missing or shorter than 16 bytes.
std::optional<TRect> ReadRectField(TIFFHelper &fields, TFourChars id);
// The bounds of a control: as ReadRectField, and none for a rectangle that is not one of
// at most 16384 pixels each way within a million pixels of the parent's origin (a control of
// a damaged size could not even be painted).
std::optional<TRect> ReadBoundsField(TIFFHelper &fields, TFourChars id);

} // namespace kelvara
