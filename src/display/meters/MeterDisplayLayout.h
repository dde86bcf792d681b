#pragma once

#include "platform/rtl/TRect.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace kelvara {

// The sizes and placements of the meter display tiles, without their windows: the minimum
// size from the texts (measured in the tile's font, bold, 10 points), the scale factor of a
// larger tile, and where the caption, the readout or needle and the unit stand. Pixels.

// Width and height of a text in the tile's font.
using TTextMeasurer = std::function<TPoint(std::u16string_view)>;

struct TSegmentMinSize
{
    TPoint Size;
    // Where the prefix and unit stand at the minimum size.
    TPoint UnitPos;
};
TSegmentMinSize SegmentTileMinSize(const TTextMeasurer &measure,
                                   std::u16string_view caption,
                                   std::u16string_view valueUnit,
                                   std::int32_t readoutMinWidth,
                                   std::int32_t readoutMinHeight);
TPoint
GaugeTileMinSize(const TTextMeasurer &measure, std::u16string_view caption, TPoint needleMinSize);

// How much larger than its minimum a tile is drawn: the smaller of the two ratios, each in
// single precision; 1 without a minimum.
float TileScale(TPoint size, TPoint minSize) noexcept;

// The placement of a tile's contents at scale `a`; `charHeight` is the character height of
// the scaled font in pixels.
struct TTileGeometry
{
    std::int32_t FontSize = 10; // points
    TPoint CaptionPos;
    TRect Inner;            // the readout or the needle control
    std::int32_t Space = 6; // the readout's cell spacing
    TPoint UnitPos;
};
TTileGeometry
SegmentTileGeometry(float a, std::int32_t charHeight, std::int32_t readoutMinWidth, TPoint unitPos);
TTileGeometry
GaugeTileGeometry(float a, std::int32_t charHeight, std::int32_t width, TPoint needleMinSize);

} // namespace kelvara
