/*
 * Turns measured text sizes and a scale factor into pixel positions for the two kinds of meter
 * tile. The minimum size comes first, TileScale then compares the actual size with it, and the
 * geometry functions place the contents at that scale. Nothing is kept between calls, so a changed
 * caption, unit or font needs the whole chain again.
 */
#include "display/meters/MeterDisplayLayout.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

std::int32_t FloorInt(double value)
{
    return static_cast<std::int32_t>(std::floor(value));
}

// The character height is not multiplied by the scale, because it is measured from the font that
// is already scaled: scale 2 and height 30 give 16 + 30 + 4 = 50.
std::int32_t CaptionTop(float a, std::int32_t charHeight)
{
    return FloorInt(8 * a) + charHeight + 4;
}

} // namespace

TSegmentMinSize SegmentTileMinSize(const TTextMeasurer &measure,
                                   std::u16string_view caption,
                                   std::u16string_view valueUnit,
                                   std::int32_t readoutMinWidth,
                                   std::int32_t readoutMinHeight)
{
    const TPoint c = measure(caption);
    const TPoint u = measure(valueUnit);
    const TPoint m = measure(u"M");
    // Room for a prefix before the unit.
    const std::int32_t unitRoom = u.X + static_cast<std::int32_t>(std::ceil(1.25 * m.X));
    TSegmentMinSize result;
    std::int32_t h = 16 + c.Y;
    if (readoutMinHeight > u.Y) {
        // Centres the unit on the taller readout. The 4 is taken off because CaptionTop starts the
        // readout 12 pixels plus the text height down, while h counts 16.
        result.UnitPos.Y =
            h + static_cast<std::int32_t>(std::nearbyint((readoutMinHeight - u.Y) / 2.0)) - 4;
        h += readoutMinHeight;
    } else {
        result.UnitPos.Y = h - 4;
        h += u.Y;
    }
    result.UnitPos.X = readoutMinWidth + 9;
    // Both branches amount to 8 plus the wider line: with a readout of 100 and unit room of 30, a
    // caption of 150 gives 158 and one of 120 gives 142.
    const std::int32_t w =
        c.X > readoutMinWidth + unitRoom + 4 ? 8 + c.X : 12 + readoutMinWidth + unitRoom;
    result.Size = {w, h};
    return result;
}

TPoint
GaugeTileMinSize(const TTextMeasurer &measure, std::u16string_view caption, TPoint needleMinSize)
{
    const TPoint c = measure(caption);
    return {8 + std::max(c.X, needleMinSize.X), 16 + c.Y + needleMinSize.Y};
}

float TileScale(TPoint size, TPoint minSize) noexcept
{
    // Guards the divisions below while no minimum has been measured.
    if (minSize.X == 0 || minSize.Y == 0) {
        return 1;
    }
    return std::min(static_cast<float>(size.X) / static_cast<float>(minSize.X),
                    static_cast<float>(size.Y) / static_cast<float>(minSize.Y));
}

TTileGeometry
SegmentTileGeometry(float a, std::int32_t charHeight, std::int32_t readoutMinWidth, TPoint unitPos)
{
    TTileGeometry g;
    g.FontSize = FloorInt(10 * a);
    g.CaptionPos = {FloorInt(4 * a), FloorInt(4 * a) + 4};
    const std::int32_t top = CaptionTop(a, charHeight);
    const std::int32_t left = FloorInt(4 * a);
    g.Inner = {left, top, left + FloorInt(readoutMinWidth * a), top + FloorInt(23 * a)};
    g.Space = FloorInt(6 * a);
    g.UnitPos = {FloorInt(unitPos.X * a), FloorInt(unitPos.Y * a)};
    return g;
}

TTileGeometry
GaugeTileGeometry(float a, std::int32_t charHeight, std::int32_t width, TPoint needleMinSize)
{
    TTileGeometry g;
    g.FontSize = FloorInt(10 * a);
    g.CaptionPos = {FloorInt(4 * a), FloorInt(4 * a) + 4};
    const std::int32_t w = FloorInt(needleMinSize.X * a);
    const std::int32_t h = FloorInt(needleMinSize.Y * a);
    const std::int32_t top = CaptionTop(a, charHeight);
    // Centred between margins of 4a.
    const std::int32_t left = FloorInt(4 * a) + FloorInt((width - w - FloorInt(8 * a)) / 2.0);
    g.Inner = {left, top, left + w, top + h};
    return g;
}

} // namespace kelvara
