#pragma once

#include "platform/rtl/TRect.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace kelvara {

// The point marker of a graph line. Shapes: 0 none, 1 triangle pointing up, 2 diamond,
// 3 five-pointed star, 4 pentagon, 5 circle, 6 triangle pointing down, 7 square,
// 8 diagonal cross, 9 plus.
struct TLineMarker
{
    std::int32_t Shape = 0;
    bool Filled = false;
};

// What a marker draws, in device pixels. Lines leave out their end point.
struct TMarkerGeometry
{
    enum class TKind { None, Polygon, Ellipse, Lines };
    TKind Kind = TKind::None;
    // Polygon: the closed outline, first point repeated at the end; drawn as a polygon when
    // the marker is filled, as a polyline otherwise.
    std::vector<TPoint> Points;
    // Ellipse: the bounding rectangle, Right and Bottom inside.
    TRect Bounds;
    // Lines: from, to.
    std::vector<std::pair<TPoint, TPoint>> Lines;
};

// The marker of `shape` (0..9; others draw nothing) at `center`; its radius is size div 2
// and the unit points of the polygon shapes are scaled by it and rounded (halves to even).
TMarkerGeometry MarkerGeometry(std::int32_t shape, TPoint center, std::int32_t size);

// The closed logic-OR gate outline in R: the start point (Left, Top), then three cubic
// Bézier segments of two control points and an end point each (the curved back down to
// (Left, Bottom), the lower edge to the output tip (Right, middle), back to the start).
std::array<TPoint, 10> OrGateSymbolPoints(const TRect &r) noexcept;

// A line with filled arrow heads. Lengths in pixels; head triangles as drawn (rounded).
struct TArrowGeometry
{
    bool HasShaft = false;
    TPoint ShaftFrom;
    TPoint ShaftTo;
    // Heads[0] at To, Heads[1] at From when both ends have one. The first corner is the tip.
    std::int32_t HeadCount = 0;
    std::array<std::array<TPoint, 3>, 2> Heads{};
};

// The shaft and heads of an arrow from `from` to `to` with heads `headSize` long and wide.
// The shaft starts behind the head at From when `bothEnds`, and ends behind the head at
// To; it is left out when the heads take the whole length. Nothing when From = To.
TArrowGeometry ArrowLineGeometry(TPoint from, TPoint to, double headSize, bool bothEnds);

} // namespace kelvara
