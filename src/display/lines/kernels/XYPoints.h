#pragma once

#include "display/lines/kernels/LineColumns.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// What the XY drawing reads of one axis: the source's samples and range, and the coupled
// scale's full range and relative visible window.
struct TXYAxis
{
    const void *Data = nullptr;
    std::int64_t DataSize = 0;
    double SampleFrequency = 0;
    double SourceMin = 0;
    double SourceMax = 0;
    bool HasScale = false;
    double ScaleMin = 0;
    double ScaleMax = 0;
    TBounds ScaleBounds{0, 1};
};

struct TXYInput
{
    std::uint32_t DataTypeSI = 0;    // shared by all sources
    TXYAxis Y;                       // first source
    TXYAxis X;                       // second source
    const void *ColorData = nullptr; // third source, when connected
    TBounds Record{0, 1};            // the scroll bar's relative range of the record
    TRect Rect;                      // target, Right and Bottom as the graph counts them
    TDrawStyle Style = dsLinearInterpolation;
};

// The pixel mapping: x = Round(XOffset + X × XFactor), y = Round(YOffset − Y × YFactor).
struct TXYMapping
{
    float XFactor = 0, XOffset = 0, YFactor = 0, YOffset = 0;
};

// One drawing step: move the pen, draw a line to the point (in the pen colour or, with
// colour data, in palette entry Palette), or set one pixel in the line colour.
struct TXYStep
{
    enum class TKind : std::uint8_t { Move, Line, Dot };
    TKind Kind = TKind::Move;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Palette = -1;

    friend bool operator==(const TXYStep &, const TXYStep &) = default;
};

// The mapping of the visible windows onto Rect; a window of no width is taken as 0.001 wide.
// For integer types the windows are in sample codes.
TXYMapping XYMapping(const TXYInput &input);

// The steps that plot Y against X over the record part the scroll bar selects, in sample
// order. Nothing when a scale or data pointer is missing, the sizes differ, the sample
// frequencies differ beyond 1e-12 of the smaller, or the type has no routine (64-bit
// integers, extended). A point on the last drawn pixel is left out. Coordinates beyond the
// 32-bit range become ±2147483647 by their sign; a point with a sample that is not a number
// (X, Y or colour) is a gap: the pen moves on to the next valid point.
std::vector<TXYStep> XYSteps(const TXYInput &input);

// Palette entry of a colour sample: Round(0 − c × 63.75) clamped to 0..255.
std::int32_t XYPaletteIndex(double c) noexcept;

} // namespace kelvara
