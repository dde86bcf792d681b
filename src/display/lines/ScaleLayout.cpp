/*
 * Places the texts of a scale, the bars behind its two end labels and its unit text, all in
 * pixels, without drawing anything. ScalePixel maps a relative position to a pixel, and TStrip
 * holds the rules that differ between vertical and horizontal strips. ComputeScaleLayout settles
 * the end labels first, since moving one inwards can cost a middle label its place, then adds the
 * remaining middle labels and finally looks for a free spot for the unit. TextSizes needs an entry
 * for every label, as the two are read with the same index.
 */
#include "display/lines/ScaleLayout.h"

#include "common/RectRoutines.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

// The geometry rules of one strip.
class TStrip
{
public:
    // Keeps a reference, so the input must outlive the strip. The half height comes from the first
    // text and serves all labels; the half width comes from the widest label, which makes both
    // bars equally wide.
    explicit TStrip(const TScaleLayoutInput &input)
        : FIn(input)
        , FVertical(input.Orientation == TObjectOrientation::ooVertical)
        , FH(input.TextSizes.empty() ? 0 : input.TextSizes[0].Y / 2)
        , FW(input.MaxLabelWidth / 2)
        , FM((input.BR.Top + input.BR.Bottom) / 2)
    {}

    bool Vertical() const noexcept { return FVertical; }
    std::int32_t H() const noexcept { return FH; }
    std::int32_t M() const noexcept { return FM; }
    std::int32_t BarHalfExtent() const noexcept { return (FVertical ? FH : FW) + 2; }

    std::int32_t Pixel(double x) const { return ScalePixel(FIn.Orientation, FIn.GR, x); }

    // Keeps a span of e pixels on both sides of p inside the strip. In a strip too short for that
    // the limits cross, which std::clamp does not allow, and p stays as it is.
    std::int32_t Clamp(std::int32_t p, std::int32_t e) const noexcept
    {
        const std::int32_t low = (FVertical ? FIn.BR.Top : FIn.BR.Left) + e;
        const std::int32_t high = (FVertical ? FIn.BR.Bottom : FIn.BR.Right) - e;
        return low > high ? p : std::clamp(p, low, high);
    }

    // Vertical extents count upwards from the bottom of BR, horizontal ones are plain x
    // coordinates. With Bottom = 200, FH = 6 and p = 50 the extent is 142 to 158, which BarRect
    // turns back into y = 42 to 58.
    TMinMax BarExtent(std::int32_t p) const noexcept
    {
        if (FVertical) {
            return {Short(FIn.BR.Bottom - p - FH - 2), Short(FIn.BR.Bottom - p + FH + 2)};
        }
        return {Short(p - FW - 2), Short(p + FW + 2)};
    }

    TRect BarRect(const TMinMax &e) const noexcept
    {
        const TRect &br = FIn.BR;
        if (FVertical) {
            return {br.Left + 1, br.Bottom - e.Max, br.Right - 1, br.Bottom - e.Min};
        }
        return {e.Min, FM - FH - 2, e.Max, FM + FH + 2};
    }

    // Vertical strips align the texts 3 pixels from the right edge; horizontal ones centre each on
    // p.
    TRect TextRect(std::size_t index, std::int32_t p) const noexcept
    {
        const std::int32_t tw = FIn.TextSizes[index].X;
        const std::int32_t left = FVertical ? FIn.BR.Right - tw - 3 : p - tw / 2;
        const std::int32_t top = FVertical ? p - FH : FM - FH;
        return {left, top, left + tw, top + 2 * FH};
    }

    // Half the extent of a label's own text along the strip.
    std::int32_t TextHalfExtent(std::size_t index) const noexcept
    {
        return FVertical ? FH : FIn.TextSizes[index].X / 2;
    }

private:
    // Saturates, because a plain cast of a far-off pixel would wrap round to an unrelated
    // position.
    static std::int16_t Short(std::int32_t v) noexcept
    {
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
    }

    const TScaleLayoutInput &FIn;
    bool FVertical;
    std::int32_t FH;
    std::int32_t FW;
    std::int32_t FM;
};

} // namespace

std::int32_t ScalePixel(TObjectOrientation orientation, const TRect &gr, double x)
{
    const bool vertical = orientation == TObjectOrientation::ooVertical;
    const std::int32_t length = vertical ? RectHeightIncl(gr) : RectWidthIncl(gr);
    // Position 1 lies length - 1 pixels from position 0: at a length of 101, 0.5 is 50 pixels in.
    // Positions outside 0..1 land outside gr.
    const double n = x * (length - 1);
    // The limits keep the number within 32 bits; a position that is not finite falls on the start.
    const auto pixels = std::isfinite(n) ? RoundTo<std::int32_t>(std::clamp(n, -1e9, 1e9)) : 0;
    return vertical ? gr.Bottom - pixels : gr.Left + pixels;
}

TScaleLayout ComputeScaleLayout(const TScaleLayoutInput &input)
{
    TScaleLayout layout;
    const std::size_t count = input.Labels.size();
    if (count == 0) {
        return layout;
    }
    const TStrip strip(input);
    // The middle labels are first..last, both included. For fewer than three labels the range is
    // empty.
    std::size_t first = 1;
    std::size_t last = count >= 2 ? count - 2 : 0;
    const bool hasMiddle = count >= 3;
    const auto pixelOf = [&](std::size_t i) { return strip.Pixel(input.Labels[i]); };
    const auto textAt = [&](std::size_t i, std::int32_t p) {
        const TRect r = strip.TextRect(i, p);
        layout.Texts.push_back({i, r.TopLeft()});
        return r;
    };
    // An end label moved inwards hides the neighbouring middle label it touches.
    const auto hides = [&](std::size_t middle, const TRect &area) {
        return RectsOverlapIncl(strip.TextRect(middle, pixelOf(middle)), area);
    };

    std::vector<std::size_t> ends{0};
    if (count >= 2) {
        ends.push_back(count - 1);
    }
    for (const std::size_t end : ends) {
        const bool isFirst = end == 0;
        const std::int32_t p0 = pixelOf(end);
        TRect area;
        std::int32_t p;
        if (input.ShowBars) {
            p = strip.Clamp(p0, strip.BarHalfExtent());
            const TMinMax extent = strip.BarExtent(p);
            area = strip.BarRect(extent);
            layout.HasBars = true;
            (isFirst ? layout.BarBegin : layout.BarEnd) = extent;
            (isFirst ? layout.BeginBar : layout.EndBar) = area;
            // The returned text rectangle is not needed: the bar is the area that the middle
            // labels must avoid.
            textAt(end, p);
        } else {
            p = strip.Clamp(p0, strip.TextHalfExtent(end));
            area = textAt(end, p);
        }
        // Only an end label that was moved can drop a neighbour, and at most one. Requiring first
        // <= last also keeps last from falling below 0, and stops the second end from testing a
        // label the first has already dropped.
        if (p != p0 && hasMiddle && first <= last) {
            if (isFirst && hides(first, area)) {
                ++first;
            } else if (!isFirst && hides(last, area)) {
                --last;
            }
        }
    }
    if (hasMiddle) {
        // The middle texts follow the end texts in the list, so its order is not that of the
        // positions; each entry carries its label index.
        for (std::size_t i = first; i <= last; ++i) {
            textAt(i, pixelOf(i));
        }
    }

    if (input.ShowUnit) {
        // Works out the bar area even when no bars are shown, so the unit keeps the same distance
        // either way.
        const auto endArea = [&](std::size_t i) {
            return strip.BarRect(strip.BarExtent(strip.Clamp(pixelOf(i), strip.BarHalfExtent())));
        };
        const TRect e = endArea(count - 1);
        const std::int32_t p = strip.Clamp(pixelOf(count - 1), strip.BarHalfExtent());
        const TRect &br = input.BR;
        const TRect &gr = input.GR;
        const std::int32_t cx = input.UnitSize.X;
        const std::int32_t cy = input.UnitSize.Y;
        TPoint pos;
        if (strip.Vertical()) {
            // The first choice is beyond the last label, with a gap of 7 pixels. If that leaves
            // the strip, the unit is centred between the last grid line and the end of the grid: a
            // line at y = 60, Top = 10 and a height of 12 give y = 29.
            pos.Y = p - cy - RectHeightIncl(e) / 2 - 7;
            if (pos.Y < br.Top) {
                pos.Y = input.GridPos.empty()
                            ? gr.Top + 30
                            : (strip.Pixel(input.GridPos.back()) + gr.Top - cy) / 2;
            }
            pos.X = (br.Left + br.Right - (cx + 1)) / 2;
        } else {
            pos.X = p + RectWidthIncl(e) / 2 + 7;
            if (pos.X > br.Right) {
                pos.X = input.GridPos.empty()
                            ? gr.Right - 30
                            : (strip.Pixel(input.GridPos.back()) + gr.Right - cx) / 2;
            }
            pos.Y = strip.M() - strip.H();
        }
        const TRect unit{pos.X, pos.Y, pos.X + cx, pos.Y + cy};
        // The unit is placed only if it clears both end areas and fits in the strip; otherwise
        // UnitPos keeps its initial state.
        if (!RectsOverlapIncl(unit, e) && !RectsOverlapIncl(unit, endArea(0))
            && RectContainsRect(br, unit)) {
            layout.UnitPos = pos;
        }
    }
    return layout;
}

} // namespace kelvara
