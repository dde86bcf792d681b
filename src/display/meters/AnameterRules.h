#pragma once

#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvara {

// The rules of the needle gauge, without the control: the dial's layout for its angles, the
// automatic labels and their common prefix, the band pies, the face's discs, ticks and font
// sizes, the needle's triangles and the squares that erase it. Pure functions.
//
// Angles are radians: 0 points left, π/2 up, π right, so growing angles turn clockwise on
// the screen. Radii are fractions of the scale length S in pixels.

// The reference size: the dial's initial size, its minimum constraint and the divisor of
// every font size.
constexpr std::int32_t AnameterReferenceSize = 150;
constexpr std::int32_t AnameterLabelCount = 5;

// Where the hub is and how long the scale is, in client pixels.
struct TAnameterGeometry
{
    TPoint Hub{75, 75};
    std::int32_t S = AnameterReferenceSize;
};

TPoint PolarPoint(const TAnameterGeometry &geometry, double angle, double radius);

// The start and sweep that a dial accepts: a start at or below −π/2 or above 3π/2 becomes
// 3π/2, a sweep below π/2 or above 2π becomes π/2.
struct TMeterAngles
{
    double Start = 0;
    double Sweep = 0;
};
TMeterAngles LimitMeterAngles(double start, double sweep) noexcept;

// The minimum size in the dial's aspect ratio and the hub as fractions of the size.
struct TAnameterLayout
{
    std::int32_t MinWidth = AnameterReferenceSize;
    std::int32_t MinHeight = AnameterReferenceSize;
    double HubXScale = 0.5;
    double HubYScale = 0.5;
};
TAnameterLayout CalculateAnameterLayout(const TMeterAngles &angles,
                                        const TAnameterGeometry &geometry);

// The hub and scale length for a client of `width` × `height`.
TAnameterGeometry
GeometryForSize(const TAnameterLayout &layout, std::int32_t width, std::int32_t height);

// Labels with their angles, the medium and small ticks between them, and the prefix that
// moved into the unit text.
struct TAnameterLabels
{
    std::vector<WideString> Texts;
    std::vector<double> Angles;
    std::vector<double> SubAngles;
    std::vector<double> SubSubAngles;
    WideString UnitPrefix;
};
// Labels given as texts: evenly spread, no ticks between them.
TAnameterLabels UserLabels(const std::vector<WideString> &texts, const TMeterAngles &angles);
// Five labels over min … max with ticks between them; with `autoPrefixUnit` a prefix
// common to the range moves into the unit, else with `autoPrefix` each label has its own.
TAnameterLabels CalculateAutoLabels(double minValue,
                                    double maxValue,
                                    bool autoPrefix,
                                    bool autoPrefixUnit,
                                    const TMeterAngles &angles);

// 0 at the minimum, 1 at the maximum, clamped; NaN and an empty range give 0.
double NeedlePosition(double value, double minValue, double maxValue) noexcept;
// Whether a needle at `oldPos` is moved for a new position: changes of 0.3 % or less are not.
bool NeedleMoves(double oldPos, double newPos) noexcept;
// The needle runs from the first label's angle to the last's.
double NeedleAngle(double pos, const TMeterAngles &angles, std::size_t labelCount) noexcept;

using TNeedleTriangle = std::array<TPoint, 3>;
// Seven layers, darkest and largest first.
std::array<TNeedleTriangle, 7> NeedleTriangles(const TAnameterGeometry &geometry, double angle);
// The squares along a needle at `angle` that copying the face back restores.
std::array<TRect, 6> NeedleEraseSquares(const TAnameterGeometry &geometry, double angle);

// Seven shades of `color` from half brightness to full, for the needle and hub layers.
std::array<TColor, 7> LayerColors(TColor color);
// The hub's seven discs, largest first.
std::array<TRect, 7> HubDiscs(const TAnameterGeometry &geometry);

// One filled pie of radius 0.5 S from `Start` to `End`.
struct TPie
{
    double Start = 0;
    double End = 0;
    TColor Color = 0;
};
// The bands of `colors` over the sweep: neighbours overlap, bands between differing colours
// are gradients of narrow pies. An empty list gives one band from green to red.
std::vector<TPie>
BandPies(const std::vector<TColor> &colors, const TMeterAngles &angles, std::int32_t width);
// A pie in the angles of QPainter::drawPie (sixteenths of a degree, 0 at three o'clock,
// counter-clockwise): from the end direction counter-clockwise to the start direction.
struct TQtPieAngles
{
    std::int32_t Start = 0;
    std::int32_t Span = 0;
};
TQtPieAngles QtPieAngles(const TPie &pie);

// A tick from the inner to the outer point.
struct TTick
{
    TPoint From;
    TPoint To;
    std::int32_t Width = 1;
};
std::vector<TTick> FaceTicks(const TAnameterGeometry &geometry, const TAnameterLabels &labels);

// The font size of the labels (points) and the indices of the labels drawn: all of them on
// wide dials, only the first, middle and last on dials of 120 degrees or less.
std::int32_t LabelFontSize(const TAnameterGeometry &geometry,
                           const std::vector<WideString> &texts,
                           double sweep);
std::vector<std::size_t> DrawnLabels(std::size_t count, double sweep);
// The font size of the unit text (with its prefix) placed at angle `place`; at least 1.
std::int32_t UnitFontSize(const TAnameterGeometry &geometry, std::size_t length, double place);

} // namespace kelvara
