#pragma once

#include "chunkfiles/IIFFStream.h"
#include "display/lines/ScaleTypes.h"
#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvara {

// The rules of the coupled scale (the axis that lines are drawn against), without the
// control: the value range its sources cover, the unit it shows, the snapping of a
// requested visible range, and the arithmetic of dragging, the wheel and the pointer
// warp. Pure functions.

// What one source tells a coupled scale about its values. `reference` marks held data (a
// memory-hold block's output, or a logarithm block's fed by one).
struct TCoupledSourceRange
{
    double minVal = 0;
    double maxVal = 0;
    bool reference = false;
};

// The value range of the sources: the union of their ranges, with `ignoreReferences`
// leaving references out unless only references are there; with `niceRange` widened to a
// series range. Without sources the pair is (1e10, -1e10), which the scale refuses.
TBounds CoupledValueRange(const std::vector<TCoupledSourceRange> &sources,
                          bool ignoreReferences,
                          bool niceRange);

// The unit of the sources: that of the first, "?" when any other differs (case-sensitive);
// empty without sources.
std::u16string CombinedUnit(const std::vector<std::u16string> &units);

// A request for the visible relative range of a scale over [minVal, maxVal].
struct TSnapRequest
{
    double dMin = 0;
    double dMax = 1;
    double minVal = 0;
    double maxVal = 1;
    // Ctrl held: nothing snaps.
    bool ctrl = false;
    TSnapMode mode = TSnapMode::snDrag;
    // The bar held by the pointer (dsNone when none) and the bounds when it was pressed.
    TScaleDragState drag = TScaleDragState::dsNone;
    TBounds downBounds{0, 1};
    // The bounds the scale has now.
    TBounds current{0, 1};
};

// The narrowest visible relative span; narrower requests widen about their midpoint.
inline constexpr double MinVisibleSpan = 1.52587890625e-05; // 2^-16

// The bounds to store for `request`: snapped onto a sixteenth of the window when an end of
// the whole range lies near one, else eight steps of a series value from a tidy start (or
// scaled about the middle for a symmetric drag). Nothing when a symmetric drag is dropped
// because the snapped zoom would go the other way than the pointer.
std::optional<TBounds> SnappedBounds(const TSnapRequest &request);

// The drag state that a press at axis position `p` starts: inside the lower bar, inside
// the upper bar, or between the bars (all strictly); dsNone elsewhere.
TScaleDragState DragStateAt(double p, const TMinMax &barBegin, const TMinMax &barEnd);

// The divisor of pointer distances along an axis whose usable length is `length`: the
// length less 1, or 1 when that is not positive.
double AxisDivisor(double length);

// The bounds while the `state` bar is dragged by `h` (relative to the usable length) from
// `down`; `minSpan` is the narrowest relative span of the bars.
TBounds DragBounds(TScaleDragState state, const TBounds &down, double h, double minSpan);

// The bounds after a wheel turn of `delta` on an axis of usable length `length`: Shift
// zooms (forward narrows the window at both ends), otherwise the window scrolls.
TBounds WheelBounds(const TBounds &bounds, std::int32_t delta, double length, bool shift);

// The pointer warp that keeps the pointer off the edges of the clip range [low, high]
// along the axis (screen pixels): +10 or -10 pixels, 0 when the pointer is not within 5
// pixels of an edge. On a vertical axis `low` is the top.
std::int32_t EdgeWarp(std::int32_t pointer, std::int32_t low, std::int32_t high);

// The axis position of the last move after the pointer really moved by `moved` screen
// pixels along the axis (vertical axis positions count upwards).
std::int32_t AxisPositionAfterWarp(std::int32_t mouseOld, std::int32_t moved, bool vertical);

// The trigger symbols of a scale lie in a strip on the side that faces the graph.
struct TSymbolExtent
{
    bool visible = true;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The strip's size across the scale, and where each visible symbol starts along it (x on
// a vertical scale, -1 for hidden symbols; a horizontal scale's symbols keep their places
// and get -1). At `opRight` the symbols follow each other from x = 0; at `opLeft` from the
// right edge (`clientWidth`) leftwards, the last symbol outermost.
struct TSymbolStrip
{
    std::int32_t size = 0;
    std::vector<std::int32_t> x;
};
TSymbolStrip ArrangeSymbols(TObjectOrientation orientation,
                            TObjectPosition position,
                            std::int32_t clientWidth,
                            const std::vector<TSymbolExtent> &symbols);

// The strip's size on another canvas: `size` scaled by the ratio of the text measures there
// and here, rounded; unchanged when either measure failed (not positive).
std::int32_t ScaledStripSize(std::int32_t size, double measureThere, double measureHere);

// The trigger-symbol index of each line after the child control `removed` went: the
// symbol's own entry becomes -1, larger entries drop by one.
void RenumberAfterRemovedSymbol(std::vector<std::int32_t> &indexes, std::int32_t removed);

class TIFFStream;

// "DWAR", the numbers of a scale's lines: one 32-bit little-endian integer per line in
// coupling order, no header.
inline constexpr TFourChars LineNumbersID = TFourChars::FromText("DWAR");

// The line numbers among the direct children of `chunk`; empty when the field is missing,
// empty or not a multiple of 4 bytes long.
std::vector<std::int32_t> ReadLineNumbers(TIFFStream *iff, PChunkItem chunk);
// Writes the field, replacing an old one.
void WriteLineNumbers(TIFFStream *iff, PChunkItem chunk, const std::vector<std::int32_t> &numbers);

} // namespace kelvara
