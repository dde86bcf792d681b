#pragma once

#include "chunkfiles/IIFFStream.h"
#include "foundation/ValueRecords.h"

#include <optional>

namespace kelvara {

class TIFFStream;

// The rules of a range control's visible relative range, without the control.

// The range that SetMinMax(dMin, dMax) stores over `current`, or nothing when it refuses:
// both bounds as they are, bounds that are equal or not finite, and bounds that become
// equal after clipping into [absMin, absMax] (an empty range would divide by zero in
// every pixel mapping). The bounds may come in either order.
std::optional<TBounds> MinMaxChange(
    const TBounds &current, double dMin, double dMax, bool clip, double absMin, double absMax);

// The field of a range control's visible relative range, also a line's.
inline constexpr TFourChars VisibleRangeFieldID = TFourChars::FromText("VISR");

// The visible range stored in the field "VISR" below `chunk`: (0, 1) when it is missing,
// shorter than 16 bytes or not finite.
TBounds ReadVisibleRange(TIFFStream *iff, PChunkItem chunk);
void WriteVisibleRange(TIFFStream *iff, PChunkItem chunk, const TBounds &bounds);

} // namespace kelvara
