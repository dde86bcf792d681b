#pragma once

// The XY point plan written out plainly, one point at a time with the library's rounding,
// as the reference for the optimised loop of XYSteps. It takes the mapping and the record
// part from XYMapping and the caller, which the tables check on their own.

#include "display/lines/kernels/XYPoints.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvara::reference {

// Rounds halves to even; beyond the 32-bit range ±2147483647 by the sign; NaN is no point.
inline bool Coordinate(double v, std::int32_t &out) noexcept
{
    if (std::isnan(v)) {
        return false;
    }
    const double r = std::nearbyint(v);
    if (r > 2147483647.0 || r < -2147483647.0) {
        out = std::signbit(r) ? -2147483647 : 2147483647;
    } else {
        out = static_cast<std::int32_t>(r);
    }
    return true;
}

template <class T>
std::vector<TXYStep> XYSteps(const TXYInput &input, std::int64_t i0, std::int64_t i1)
{
    const TXYMapping m = XYMapping(input);
    std::vector<TXYStep> steps;
    const T *y = static_cast<const T *>(input.Y.Data);
    const T *x = static_cast<const T *>(input.X.Data);
    const T *c = static_cast<const T *>(input.ColorData);
    const bool dots = input.Style == dsDot;
    const bool palette = c != nullptr && !dots;
    bool penDown = false;
    bool first = true;
    std::int32_t lastX = 0, lastY = 0;
    for (std::int64_t i = i0; i <= i1; ++i) {
        const double vx = static_cast<double>(x[i]);
        const double vy = static_cast<double>(y[i]);
        std::int32_t px = 0, py = 0;
        const bool valid =
            Coordinate(static_cast<double>(m.XOffset) + vx * static_cast<double>(m.XFactor), px)
            && Coordinate(static_cast<double>(m.YOffset) - vy * static_cast<double>(m.YFactor), py)
            && (!palette || !std::isnan(static_cast<double>(c[i])));
        if (!valid) {
            penDown = false;
            continue;
        }
        const bool samePixel = px == lastX && py == lastY;
        if (first) {
            first = false;
            penDown = true;
            lastX = px;
            lastY = py;
            if (!dots) {
                steps.push_back({TXYStep::TKind::Move, px, py, -1});
            }
            continue;
        }
        if (dots) {
            if (!samePixel) {
                steps.push_back({TXYStep::TKind::Dot, px, py, -1});
            }
        } else if (!penDown) {
            steps.push_back({TXYStep::TKind::Move, px, py, -1});
        } else if (!samePixel) {
            steps.push_back({TXYStep::TKind::Line,
                             px,
                             py,
                             palette ? XYPaletteIndex(static_cast<double>(c[i])) : -1});
        }
        penDown = true;
        lastX = px;
        lastY = py;
    }
    return steps;
}

} // namespace kelvara::reference
