#pragma once

#include "instruments/trigger/TriggerTypes.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvara {

// The embossed symbol line: a centre line with a highlight edge above (horizontal) or left
// (vertical) of it, a shadow edge on the other side and a dark pixel in the inner corner
// where two segments join.
enum class TShadowColor : std::uint8_t { scNormal, scHighlight, scShadow, scCorner };
using TShadowColorsArray = std::array<TColor, 4>;
enum class TDrawDirection : std::uint8_t { ddRight, ddDown, ddLeft, ddUp };

// Pale green centre (also the fill of screen triangles), white highlight, grey shadow, dark
// olive corner.
inline constexpr TShadowColorsArray DefaultShadowColors{ColorFromRGB(192, 220, 192),
                                                        ColorFromRGB(255, 255, 255),
                                                        ColorFromRGB(160, 160, 164),
                                                        ColorFromRGB(96, 96, 64)};

// One drawing step of a segment: a pixel at From, or a canvas line from From to To (which
// leaves out To).
struct TShadowStroke
{
    TShadowColor Color = TShadowColor::scNormal;
    TPoint From;
    TPoint To;
    bool Pixel = false;

    friend bool operator==(const TShadowStroke &, const TShadowStroke &) noexcept = default;
};

// Where a shadow line stands between its segments.
struct TShadowLineState
{
    bool NewDrawStart = false;     // the next segment starts a new line: no corner, no shifts
    bool DrawStartRounded = false; // the next segment gets a shadow pixel behind its start
    TDrawDirection LastDrawDirection = TDrawDirection::ddRight;
    TPoint Last; // the current point
};

// The direction of a move: the first of right, down, left, up along which it advances; up
// when it does not move. A diagonal move takes its first matching axis.
TDrawDirection ShadowDirection(TPoint from, TPoint to) noexcept;

// The steps that draw the segment from the state's current point to `to`, in drawing order,
// and the state after it. bEnd gives the segment a shadow pixel beyond its end. The centre
// line covers `to`: every line runs one pixel beyond it.
std::vector<TShadowStroke> ShadowSegment(TShadowLineState &state, TPoint to, bool bEnd);

// The picture of a trigger kind in "ImgTriggerKindPNG"; -1 for the kinds without one (pulse
// width and the runt kinds).
std::int32_t TriggerKindImageIndex(TTriggerKind kind) noexcept;

} // namespace kelvara
