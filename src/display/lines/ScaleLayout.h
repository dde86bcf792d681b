#pragma once

#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvara {

// Where a scale strip puts its bars, label texts and unit, computed from the sizes of the
// texts without a canvas. BR is the strip, GR the grid rectangle it labels; label
// positions are relative to the visible part (0 the left, or bottom, end).
struct TScaleLayoutInput
{
    TObjectOrientation Orientation = TObjectOrientation::ooVertical;
    TRect BR;
    TRect GR;
    std::span<const double> Labels;
    // Width (X) and height (Y) of each label's text.
    std::span<const TPoint> TextSizes;
    std::int32_t MaxLabelWidth = 0;
    bool ShowBars = true;
    bool ShowUnit = false;
    TPoint UnitSize;
    // The grid's label positions: the unit falls back between the last one and the end.
    std::span<const double> GridPos;
};

struct TScaleLayout
{
    // One label text at its top-left corner; the end labels come first.
    struct TText
    {
        std::size_t Index;
        TPoint Pos;
    };
    std::vector<TText> Texts;
    // The bars (only with ShowBars): their rectangles and extents along the strip
    // (measured upwards from BR.Bottom on a vertical scale).
    bool HasBars = false;
    TRect BeginBar;
    TRect EndBar;
    TMinMax BarBegin{-1, -1};
    TMinMax BarEnd{-1, -1};
    std::optional<TPoint> UnitPos;
};

// The pixel of visible position x: GR.Bottom - n upwards on a vertical scale, GR.Left + n
// on a horizontal one, with n = Round(x × (inclusive length of GR - 1)).
std::int32_t ScalePixel(TObjectOrientation orientation, const TRect &gr, double x);

// The layout of a scale that is not empty and has at least one label.
TScaleLayout ComputeScaleLayout(const TScaleLayoutInput &input);

} // namespace kelvara
