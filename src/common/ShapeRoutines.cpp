/*
 * Computes the pixel coordinates of graph markers, a gate symbol and arrows, and leaves the
 * drawing to the caller. Markers come from unit outlines scaled by a radius and moved to the
 * centre, or directly from integer offsets for circles and crosses. The gate divides its rectangle
 * in fixed proportions, and arrows are built from the unit vector along the line. Y grows
 * downwards throughout, and the functions share only constant tables.
 */
#include "common/ShapeRoutines.h"

#include "platform/rtl/CheckedMath.h"

#include <cmath>
#include <span>

namespace kelvara {

namespace {

struct TUnitPoint
{
    double X;
    double Y;
};

// An equilateral triangle with sides of 2, centred by its height rather than its centroid, so apex
// and base lie equally far from the marker's centre.
constexpr TUnitPoint TriangleUp[] = {
    {0, -0.8660254}, {1, 0.8660254}, {-1, 0.8660254}, {0, -0.8660254}};
constexpr TUnitPoint Diamond[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
// Outer tips at radius 1 alternate with inner corners at radius 0.381966, which makes the edges of
// opposite arms line up.
constexpr TUnitPoint Star[] = {{0, -1},
                               {0.224514, -0.309017},
                               {0.951057, -0.309017},
                               {0.363271, 0.118034},
                               {0.587785, 0.809017},
                               {0, 0.381966},
                               {-0.587785, 0.809017},
                               {-0.363271, 0.118034},
                               {-0.951057, -0.309017},
                               {-0.224514, -0.309017},
                               {0, -1}};
// The same five points as the star's outer tips.
constexpr TUnitPoint Pentagon[] = {{0, -1},
                                   {0.951057, -0.309017},
                                   {0.587785, 0.809017},
                                   {-0.587785, 0.809017},
                                   {-0.951057, -0.309017},
                                   {0, -1}};
constexpr TUnitPoint TriangleDown[] = {
    {0, 0.8660254}, {-1, -0.8660254}, {1, -0.8660254}, {0, 0.8660254}};
constexpr TUnitPoint Square[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};

// The spans refer to constant arrays of static lifetime, so they stay valid after the return. An
// empty span tells MarkerGeometry that the shape is not a polygon.
std::span<const TUnitPoint> UnitPolygon(std::int32_t shape) noexcept
{
    switch (shape) {
    case 1:
        return TriangleUp;
    case 2:
        return Diamond;
    case 3:
        return Star;
    case 4:
        return Pentagon;
    case 6:
        return TriangleDown;
    case 7:
        return Square;
    default:
        return {};
    }
}

TPoint RoundPoint(double x, double y)
{
    return {RoundTo<std::int32_t>(x), RoundTo<std::int32_t>(y)};
}

} // namespace

TMarkerGeometry MarkerGeometry(std::int32_t shape, TPoint center, std::int32_t size)
{
    using TKind = TMarkerGeometry::TKind;
    // Integer division: sizes 8 and 9 both give radius 4, and size 1 gives 0, which puts all
    // polygon points on the centre.
    const std::int32_t r = size / 2;
    const std::int32_t x = center.X;
    const std::int32_t y = center.Y;
    TMarkerGeometry geometry;
    if (const auto unit = UnitPolygon(shape); !unit.empty()) {
        geometry.Kind = TKind::Polygon;
        for (const TUnitPoint &p : unit) {
            // Each corner is rounded once, after adding the centre. An upward triangle of size 10
            // at (100, 100) gets its apex at y = 95.67, rounded to 96, and its base at 104.33,
            // rounded to 104.
            geometry.Points.push_back(RoundPoint(x + p.X * r, y + p.Y * r));
        }
    } else if (shape == 5) {
        geometry.Kind = TKind::Ellipse;
        geometry.Bounds = {x - r, y - r, x + r, y + r};
    } else if (shape == 8) {
        geometry.Kind = TKind::Lines;
        // The far ends go one pixel further because the end point is not drawn: with radius 3
        // around (0, 0), the line from (-3, -3) to (4, 4) has (3, 3) as its last pixel.
        geometry.Lines = {{{x - r, y - r}, {x + r + 1, y + r + 1}},
                          {{x + r, y - r}, {x - r - 1, y + r + 1}}};
    } else if (shape == 9) {
        geometry.Kind = TKind::Lines;
        geometry.Lines = {{{x, y - r}, {x, y + r + 1}}, {{x - r, y}, {x + r + 1, y}}};
    }
    return geometry;
}

std::array<TPoint, 10> OrGateSymbolPoints(const TRect &r) noexcept
{
    // Widened to 64 bits because sums such as 6 * l + rt can exceed 32 bits for large coordinates.
    const std::int64_t l = r.Left;
    const std::int64_t t = r.Top;
    const std::int64_t rt = r.Right;
    const std::int64_t b = r.Bottom;
    const auto p = [](std::int64_t px, std::int64_t py) {
        return TPoint{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)};
    };
    // The order is the one Bézier drawing expects. For a rectangle 0, 0, 70, 30 the back bends
    // through (10, 10) and (10, 20), the lower edge through (35, 30) and (46, 30) to the tip (70,
    // 15), and the upper edge mirrors it.
    return {p(l, t),
            p((6 * l + rt) / 7, (2 * t + b) / 3),
            p((6 * l + rt) / 7, (2 * b + t) / 3),
            p(l, b),
            p((l + rt) / 2, b),
            p((2 * rt + l) / 3, b),
            p(rt, (t + b) / 2),
            p((2 * rt + l) / 3, t),
            p((l + rt) / 2, t),
            p(l, t)};
}

TArrowGeometry ArrowLineGeometry(TPoint from, TPoint to, double headSize, bool bothEnds)
{
    TArrowGeometry geometry;
    const double dx = static_cast<double>(to.X) - from.X;
    const double dy = static_cast<double>(to.Y) - from.Y;
    const double length = std::hypot(dx, dy);
    // Without a direction there is no unit vector; returning here also avoids dividing by zero.
    if (length == 0) {
        return geometry;
    }
    const double ux = dx / length;
    const double uy = dy / length;
    const double half = headSize / 2;
    // (sx, sy) and (ex, ey) are the middles of the head bases, where the shaft begins and ends.
    const double sx = bothEnds ? from.X + headSize * ux : from.X;
    const double sy = bothEnds ? from.Y + headSize * uy : from.Y;
    const double ex = to.X - headSize * ux;
    const double ey = to.Y - headSize * uy;
    // One head needs more than its own length, two heads more than twice that: with heads of 10, a
    // line of 15 has a shaft when only one end has a head and none when both do. The heads are
    // filled in either way.
    geometry.HasShaft = (!bothEnds && length > headSize) || length > 2 * headSize;
    if (geometry.HasShaft) {
        geometry.ShaftFrom = RoundPoint(sx, sy);
        geometry.ShaftTo = RoundPoint(ex, ey);
    }
    // (-uy, ux) is perpendicular to the line, so the base corners lie half a head to each side.
    // From (0, 0) to (100, 0) with head size 10, the tip is (100, 0) and the corners are (90, 5)
    // and (90, -5).
    geometry.Heads[0] = {
        to, RoundPoint(ex - half * uy, ey + half * ux), RoundPoint(ex + half * uy, ey - half * ux)};
    geometry.HeadCount = 1;
    if (bothEnds) {
        geometry.Heads[1] = {from,
                             RoundPoint(sx - half * uy, sy + half * ux),
                             RoundPoint(sx + half * uy, sy - half * ux)};
        geometry.HeadCount = 2;
    }
    return geometry;
}

} // namespace kelvara
