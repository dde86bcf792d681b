/*
 * Works out the shapes, colours and texts of a round meter without painting anything. Angles are
 * radians that start at the left and grow clockwise on the screen, and radii are shares of the
 * geometry's S; PolarPoint turns both into pixels. LimitMeterAngles comes first, since the layout
 * relies on its ranges; the layout then gives the hub's relative place, and GeometryForSize
 * applies it to a real size. Labels sit in the middle of equal shares of the sweep, and
 * NeedleAngle uses the same shares, so needle and labels agree.
 */
#include "display/meters/AnameterRules.h"

#include "common/ColorRoutines.h"
#include "common/StringConversionRoutines.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvara {

namespace {

constexpr double Pi = std::numbers::pi;

WideString WithoutBlanks(WideString text)
{
    std::erase(text, u' ');
    return text;
}

// The label with three significant digits and its own prefix. Rounded first: the prefix
// text keeps up to three decimals of its group.
WideString OwnPrefixLabel(double value)
{
    if (value != 0 && std::isfinite(value)) {
        // The place value of the third digit. 12345 has place 100 and becomes 12300. Zero and
        // infinities have no such place and skip this.
        const double place = std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 2);
        value = std::nearbyint(value / place) * place;
    }
    return FloatToStrSI(value, 6, 3, /*keepTrailingZeros=*/false);
}

// Expects label angles `step` apart and fills only the gaps between them: a label at 1.0 with step
// 0.4 adds 1.2 as the half and 1.1 and 1.3 as the quarters. Nothing follows the last label, and an
// empty list adds nothing.
void AddTickAngles(TAnameterLabels &labels, double step)
{
    for (std::size_t i = 0; i + 1 < labels.Angles.size(); ++i) {
        const double angle = labels.Angles[i];
        labels.SubAngles.push_back(angle + step / 2);
        labels.SubSubAngles.push_back(angle + step / 4);
        labels.SubSubAngles.push_back(angle + 3 * step / 4);
    }
}

// Step j of n on the way between two colour bytes: 0 to 200 in 4 steps gives 0, 50, 100, 150. The
// end value itself is not reached for j < n. The difference is taken in 32 bits because it may be
// negative.
std::uint8_t StepByte(std::uint8_t from, std::uint8_t to, std::int32_t j, std::int32_t n)
{
    const std::int32_t difference = std::int32_t{to} - std::int32_t{from};
    return static_cast<std::uint8_t>((from + RoundTo<std::int32_t>(double(j) * difference / n))
                                     & 0xFF);
}

} // namespace

// Both terms are subtracted because screen Y grows downwards: angle 0 points left, Pi / 2 up, Pi
// right and 3 * Pi / 2 down. A negative radius lands on the opposite side of the hub.
TPoint PolarPoint(const TAnameterGeometry &geometry, double angle, double radius)
{
    return {RoundTo<std::int32_t>(geometry.Hub.X - std::cos(angle) * radius * geometry.S),
            RoundTo<std::int32_t>(geometry.Hub.Y - std::sin(angle) * radius * geometry.S)};
}

// Values out of range are replaced by a default, not moved to the nearest limit: a sweep of 7
// becomes Pi / 2, not 2 * Pi. The negated tests also catch NaN, which fails every comparison.
TMeterAngles LimitMeterAngles(double start, double sweep) noexcept
{
    if (!(start > -Pi / 2 && start <= 3 * Pi / 2)) {
        start = 3 * Pi / 2;
    }
    if (!(sweep >= Pi / 2 && sweep <= 2 * Pi)) {
        sweep = Pi / 2;
    }
    return {start, sweep};
}

// Finds how far the face reaches from the hub on each side. A side whose axis the arc crosses
// needs the full radius; the others depend on where the arc starts and ends. The axis tests hold
// only for angles as LimitMeterAngles returns them, with the end at most 7 * Pi / 2. For start 0
// and sweep Pi the extents are 0.5 left, up and right and 0.1 down, so the height is 0.6 of the
// width and the hub sits at 0.5 across and 0.83 down.
TAnameterLayout CalculateAnameterLayout(const TMeterAngles &angles,
                                        const TAnameterGeometry &geometry)
{
    const double start = angles.Start;
    const double end = angles.Start + angles.Sweep;
    const bool down = end >= 3 * Pi / 2;
    const bool left = start <= 0 || end > 2 * Pi;
    const bool up = (start <= Pi / 2 && Pi / 2 <= end) || end >= 5 * Pi / 2;
    const bool right = (start <= Pi && Pi <= end) || end >= 3 * Pi;
    const double half = 0.5 * geometry.S;
    double extentLeft = left ? half : 0;
    double extentUp = up ? half : 0;
    double extentRight = right ? half : 0;
    double extentDown = down ? half : 0;
    const TPoint hub = geometry.Hub;
    auto widen = [](double &extent, double distance) { extent = std::max(extent, distance); };
    // The arc starts between an axis it misses and the next one clockwise, which it crosses; that
    // pair names the side its first point may widen. When all four axes are crossed no branch
    // applies.
    const TPoint s = PolarPoint(geometry, start, 0.5);
    if (down && !right) {
        widen(extentRight, s.X - hub.X);
    } else if (left && !down) {
        widen(extentDown, s.Y - hub.Y);
    } else if (up && !left) {
        widen(extentLeft, hub.X - s.X);
    } else if (right && !up) {
        widen(extentUp, hub.Y - s.Y);
    }
    // The same for the last point, with the pairs mirrored: the axis crossed last and the next
    // one, which is missed.
    const TPoint e = PolarPoint(geometry, end - 2 * Pi * std::floor(end / (2 * Pi)), 0.5);
    if (down && !left) {
        widen(extentLeft, hub.X - e.X);
    } else if (left && !up) {
        widen(extentUp, hub.Y - e.Y);
    } else if (up && !right) {
        widen(extentRight, e.X - hub.X);
    } else if (right && !down) {
        widen(extentDown, e.Y - hub.Y);
    }
    // The needle's tail reaches 0.1 behind the hub, so each side keeps at least that much. It also
    // keeps the divisors below above zero.
    const double least = 0.1 * geometry.S;
    for (double *extent : {&extentLeft, &extentUp, &extentRight, &extentDown}) {
        *extent = std::max(*extent, least);
    }
    TAnameterLayout layout;
    const double across = extentLeft + extentRight;
    const double upright = extentUp + extentDown;
    if (across >= upright) {
        layout.MinWidth = AnameterReferenceSize;
        layout.MinHeight = RoundTo<std::int32_t>(upright / across * AnameterReferenceSize);
    } else {
        layout.MinHeight = AnameterReferenceSize;
        layout.MinWidth = RoundTo<std::int32_t>(across / upright * AnameterReferenceSize);
    }
    layout.HubXScale = extentLeft / across;
    layout.HubYScale = extentUp / upright;
    return layout;
}

TAnameterGeometry
GeometryForSize(const TAnameterLayout &layout, std::int32_t width, std::int32_t height)
{
    TAnameterGeometry geometry;
    geometry.Hub = {RoundTo<std::int32_t>(layout.HubXScale * width),
                    RoundTo<std::int32_t>(layout.HubYScale * height)};
    // S is twice the longest way from the hub to an edge, so radius 0.5 reaches that edge. A hub
    // at (100, 100) in 200 × 120 gives S = 200.
    const std::int32_t largest =
        std::max({geometry.Hub.X, width - geometry.Hub.X, geometry.Hub.Y, height - geometry.Hub.Y});
    geometry.S = 2 * largest;
    return geometry;
}

// Leaves the lists of smaller ticks empty, so FaceTicks draws only the label ticks. With no texts
// the loop, and with it the division by n, is skipped.
TAnameterLabels UserLabels(const std::vector<WideString> &texts, const TMeterAngles &angles)
{
    TAnameterLabels labels;
    labels.Texts = texts;
    const double n = static_cast<double>(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        labels.Angles.push_back(angles.Start + (double(i) + 0.5) * angles.Sweep / n);
    }
    return labels;
}

// Spreads the values evenly with both ends included. With autoPrefixUnit all labels share one
// prefix, handed back for the unit, and autoPrefix is then ignored; with autoPrefix alone each
// label carries its own.
TAnameterLabels CalculateAutoLabels(double minValue,
                                    double maxValue,
                                    bool autoPrefix,
                                    bool autoPrefixUnit,
                                    const TMeterAngles &angles)
{
    TAnameterLabels labels;
    std::vector<double> values;
    for (std::int32_t i = 0; i < AnameterLabelCount; ++i) {
        values.push_back(minValue + i * (maxValue - minValue) / (AnameterLabelCount - 1));
    }
    if (autoPrefixUnit) {
        const std::int32_t minGroup = SIExponentGroup(minValue, 6, 3);
        const std::int32_t maxGroup = SIExponentGroup(maxValue, 6, 3);
        std::int32_t group = 0;
        // A zero end has no magnitude of its own, so the other end decides. Two different groups
        // leave 0, which means no common prefix.
        if (minValue == 0) {
            group = maxGroup;
        } else if (maxValue == 0 || minGroup == maxGroup) {
            group = minGroup;
        }
        if (group != 0) {
            // The power is kept positive and divided or multiplied by, as 1000 is exact in a
            // double and 0.001 is not. Group 1 turns 5000 into 5, group -1 turns 0.005 into 5.
            const double power = std::pow(1000.0, std::abs(group));
            for (double &value : values) {
                value = group > 0 ? value / power : value * power;
            }
            labels.UnitPrefix = SIPrefixText(group);
        }
    }
    for (const double value : values) {
        labels.Texts.push_back(WithoutBlanks(autoPrefix && !autoPrefixUnit
                                                 ? OwnPrefixLabel(value)
                                                 : FloatToStrGeneral(value, 3, FormatSettings)));
    }
    const double step = angles.Sweep / AnameterLabelCount;
    for (std::int32_t i = 0; i < AnameterLabelCount; ++i) {
        labels.Angles.push_back(angles.Start + (i + 0.5) * step);
    }
    AddTickAngles(labels, step);
    return labels;
}

// The value's share of the range, 0 to 1: 7.5 in 5..10 gives 0.5. NaN is tested by itself, since
// it would pass both range comparisons and come out as the result.
double NeedlePosition(double value, double minValue, double maxValue) noexcept
{
    // An empty range (a first value, a constant signal) keeps the needle at the minimum.
    if (std::isnan(value) || value < minValue || !(maxValue > minValue)) {
        return 0;
    }
    if (value > maxValue) {
        return 1;
    }
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0, 1.0);
}

// Changes up to 0.003 of the full travel do not count. Slow drift adds up to a move only while
// oldPos stays at the last position that was taken.
bool NeedleMoves(double oldPos, double newPos) noexcept
{
    return std::fabs(newPos - oldPos) > 0.003;
}

// Position 0 falls on the first label and 1 on the last, each half a step inside the sweep. With
// five labels over Pi from 0, they are at Pi / 10 and 9 * Pi / 10. One label or none keeps the
// needle in the middle of the sweep.
double NeedleAngle(double pos, const TMeterAngles &angles, std::size_t labelCount) noexcept
{
    const double step = angles.Sweep / static_cast<double>(std::max<std::size_t>(labelCount, 1));
    return angles.Start + step / 2 + pos * (angles.Sweep - step);
}

// Nested triangles from large to small, to be painted in index order or the first would cover the
// rest. The tip moves in from 0.4 to 0.1, while the two base corners, at first 15 degrees either
// side of the point opposite the tip, close in on each other.
std::array<TNeedleTriangle, 7> NeedleTriangles(const TAnameterGeometry &geometry, double angle)
{
    std::array<TNeedleTriangle, 7> triangles;
    const double behind = Pi + Pi / 12;
    for (std::int32_t i = 0; i < 7; ++i) {
        const double baseRadius = 0.1 - 0.003 * i;
        triangles[i] = {PolarPoint(geometry, angle, 0.4 - 0.05 * i),
                        PolarPoint(geometry, angle + 0.025 * i - behind, baseRadius),
                        PolarPoint(geometry, angle - 0.025 * i + behind, baseRadius)};
    }
    return triangles;
}

std::array<TRect, 6> NeedleEraseSquares(const TAnameterGeometry &geometry, double angle)
{
    std::array<TRect, 6> squares;
    // Half of 0.11 against centres 0.1 apart makes neighbouring squares overlap along the needle.
    // At S = 200 that is 11 pixels each way with centres 20 apart.
    const std::int32_t half = RoundTo<std::int32_t>(0.11 * geometry.S / 2);
    for (std::int32_t i = 0; i < 6; ++i) {
        const TPoint c = PolarPoint(geometry, angle, -0.1 + 0.1 * i);
        // The extra 1 is there because Right and Bottom are left out of a rectangle.
        squares[i] = {c.X - half, c.Y - half, c.X + half + 1, c.Y + half + 1};
    }
    return squares;
}

std::array<TColor, 7> LayerColors(TColor color)
{
    std::array<TColor, 7> colors;
    for (std::int32_t i = 0; i < 7; ++i) {
        // Brightness rises from 0.5 for the first layer to the full colour at i = 6.
        colors[i] = ScaleColor(color, i / 12.0 + 0.5);
    }
    return colors;
}

// Bounding boxes of concentric discs, largest first, with radii from 0.05 down to 0.032 of S.
std::array<TRect, 7> HubDiscs(const TAnameterGeometry &geometry)
{
    std::array<TRect, 7> discs;
    for (std::int32_t i = 0; i < 7; ++i) {
        const double r = (0.05 - 0.003 * i) * geometry.S;
        discs[i] = {RoundTo<std::int32_t>(geometry.Hub.X - r),
                    RoundTo<std::int32_t>(geometry.Hub.Y - r),
                    RoundTo<std::int32_t>(geometry.Hub.X + r),
                    RoundTo<std::int32_t>(geometry.Hub.Y + r)};
    }
    return discs;
}

// Splits the sweep into one band per pair of neighbouring colours and each band into thin pies of
// a single colour. The pies overlap, so they have to be painted in list order for the later one to
// win. One colour fills the whole sweep; no colours give green to red.
std::vector<TPie>
BandPies(const std::vector<TColor> &colors, const TMeterAngles &angles, std::int32_t width)
{
    constexpr TColor green = 0x008000;
    constexpr TColor red = 0x0000FF;
    struct TBand
    {
        double Start, End;
        TColor From, To;
    };
    std::vector<TBand> bands;
    const std::size_t k = colors.size();
    if (k < 2) {
        const TColor from = k == 1 ? colors[0] : green;
        const TColor to = k == 1 ? colors[0] : red;
        bands.push_back({angles.Start, angles.Start + angles.Sweep, from, to});
    } else {
        const double share = angles.Sweep / double(k - 1);
        for (std::size_t i = 0; i + 1 < k; ++i) {
            // Every band but the last reaches a little into its neighbour.
            const double overlap = i + 2 < k ? 1.01 : 1.0;
            bands.push_back({angles.Start + double(i) * share,
                             angles.Start + double(i + 1) * share * overlap,
                             colors[i],
                             colors[i + 1]});
        }
    }
    std::vector<TPie> pies;
    // An empty list still draws one gradient: its steps count as for one colour.
    const double colorCount = static_cast<double>(std::max<std::size_t>(k, 1));
    // Steps per band: at the reference size 100 for one colour and 25 for four. At least 1, as the
    // step angle is divided by it.
    const std::int32_t n = std::max(
        1, RoundTo<std::int32_t>(double(width) / AnameterReferenceSize * 100 / colorCount));
    for (const TBand &band : bands) {
        if (band.From == band.To) {
            pies.push_back({band.Start, band.End * 1.02, band.From});
            continue;
        }
        const double d = (band.End - band.Start) / n;
        for (std::int32_t j = 0; j < n; ++j) {
            // Each pie but the last runs half a step under the next one, so rounding leaves no gap
            // between them.
            const double reach = j + 1 < n ? j + 1.5 : j + 1;
            pies.push_back(
                {band.Start + j * d,
                 band.Start + reach * d,
                 ColorFromRGB(StepByte(ColorRed(band.From), ColorRed(band.To), j, n),
                              StepByte(ColorGreen(band.From), ColorGreen(band.To), j, n),
                              StepByte(ColorBlue(band.From), ColorBlue(band.To), j, n))});
        }
    }
    return pies;
}

// Qt counts sixteenths of a degree counterclockwise from the right. The turning sense is reversed,
// so the pie's end becomes Qt's start: 0 to Pi / 2 gives start 1440 and span 1440.
TQtPieAngles QtPieAngles(const TPie &pie)
{
    constexpr double sixteenths = 180.0 * 16 / Pi;
    return {RoundTo<std::int32_t>((Pi - pie.End) * sixteenths),
            RoundTo<std::int32_t>((pie.End - pie.Start) * sixteenths)};
}

std::vector<TTick> FaceTicks(const TAnameterGeometry &geometry, const TAnameterLabels &labels)
{
    std::vector<TTick> ticks;
    const std::int32_t wide =
        std::max(1, RoundTo<std::int32_t>(geometry.S * 1.3 / AnameterReferenceSize));
    // Ticks share the outer radius 0.48 and differ in how far they reach inwards.
    auto add = [&](const std::vector<double> &list, double inner, std::int32_t width) {
        for (const double angle : list) {
            ticks.push_back(
                {PolarPoint(geometry, angle, inner), PolarPoint(geometry, angle, 0.48), width});
        }
    };
    add(labels.Angles, 0.38, wide);
    add(labels.SubAngles, 0.43, wide);
    add(labels.SubSubAngles, 0.455, 1);
    return ticks;
}

// From three characters on, the size falls with the longest text, so one long label shrinks them
// all. Shorter texts get the size of three characters: 10 / 3 * 2.3 is 7.67 and 10 / 3 * 1.8 is 6.
std::int32_t
LabelFontSize(const TAnameterGeometry &geometry, const std::vector<WideString> &texts, double sweep)
{
    std::size_t longest = 0;
    for (const WideString &text : texts) {
        longest = std::max(longest, text.size());
    }
    const double scale = double(geometry.S) / AnameterReferenceSize;
    const bool wide = sweep > 2 * Pi / 3;
    if (longest > 2) {
        return RoundTo<std::int32_t>(10.0 / double(longest) * (wide ? 2.3 : 1.8) * scale);
    }
    return RoundTo<std::int32_t>((wide ? 7.666666666666666 : 6.0) * scale);
}

// Up to a third of a turn has room only for the first, middle and last label: 11 labels give 0, 5
// and 10. An empty list leaves early because count - 1 would wrap around.
std::vector<std::size_t> DrawnLabels(std::size_t count, double sweep)
{
    std::vector<std::size_t> indices;
    if (sweep > 2 * Pi / 3 || count == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            indices.push_back(i);
        }
        return indices;
    }
    for (std::int32_t j = 0; j < 3; ++j) {
        const std::size_t index =
            static_cast<std::size_t>(RoundTo<std::int32_t>(j * double(count - 1) / 2));
        // With one or two labels the three places coincide in part. They never decrease, so
        // comparing with the last one is enough.
        if (indices.empty() || indices.back() != index) {
            indices.push_back(index);
        }
    }
    return indices;
}

// A single character has a fixed size; longer texts grow with the height of `place`, an angle as
// in PolarPoint. Two characters at the reference size give 16 straight above the hub and 1
// straight below.
std::int32_t UnitFontSize(const TAnameterGeometry &geometry, std::size_t length, double place)
{
    const double scale = double(geometry.S) / AnameterReferenceSize;
    const double len = static_cast<double>(std::max<std::size_t>(length, 1));
    const double size =
        length <= 1 ? 10.0 / len * 1.8 * scale : (10.0 / len + 5) * (std::sin(place) + 0.6) * scale;
    // Below the hub the formula shrinks to nothing; the text stays readable.
    return std::max(1, RoundTo<std::int32_t>(size));
}

} // namespace kelvara
