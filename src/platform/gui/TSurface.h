#pragma once

#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QImage;

namespace kelvara {

// Cosmetic line styles: one-pixel lines, solid or dashed with a fixed pixel pattern.
enum class TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// Copy sets pixels to the colour; Xor flips the 24 colour bits of the colour, so drawing
// the same thing twice restores the image.
enum class TPenMode : std::uint8_t { pmCopy, pmXor };

// How a cosmetic line draws: its colour (system colours allowed), style and mode.
struct TLineStyle
{
    TColor Color = clBlack;
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
};

// One vertical span of a batch: pixels Top to Bottom - 1 of column X.
struct TColumnSpan
{
    std::int32_t X = 0;
    std::int32_t Top = 0;
    std::int32_t Bottom = 0;
};

enum class TBlockOp : std::uint8_t {
    boSourceCopy,   // destination := source
    boSourceInvert, // destination := destination xor source
    boBlackness,    // destination := black
    boDestInvert    // destination := not destination
};

enum class TCorner : std::uint8_t { coTopLeft, coTopRight, coBottomLeft, coBottomRight };

// A 32-bit image (QImage Format_RGB32 or Format_ARGB32, alpha kept at 0xFF) with our own
// raster kernel on its bits: pixel-exact spans, lines, dashes, outlines and block
// transfers in copy or XOR mode, fast enough to redraw every pixel column of a graph in
// XOR many times a second.
//
// Coordinates are logical: the origin is added to give the image's pixel. Everything drawn
// is cut to the clip region (a union of rectangles in image pixels, the whole image by
// default), whatever the coordinates, so nothing is written outside the image. Rectangles
// leave out Right and Bottom; an empty or inverted rectangle draws nothing. Lines leave out
// their last pixel, so the segments of a polyline or polygon outline meet without drawing
// a joint twice and an outline drawn twice in XOR disappears. Main thread, like the image.
class TSurface
{
public:
    // An image of its own, black.
    TSurface(std::int32_t width, std::int32_t height);
    // Draws on `image`, which the caller keeps alive; a null image is an empty surface.
    // Raises EArgumentException for another format.
    explicit TSurface(QImage &image);
    ~TSurface();
    TSurface(const TSurface &) = delete;
    TSurface &operator=(const TSurface &) = delete;

    QImage &Image() const noexcept { return *FImage; }
    std::int32_t Width() const noexcept;
    std::int32_t Height() const noexcept;
    // Gives an own image the new size, black, and resets origin and clip. Raises
    // EArgumentException on a wrapped image.
    void Resize(std::int32_t width, std::int32_t height);

    TPoint Origin() const noexcept { return FOrigin; }
    void SetOrigin(TPoint origin) noexcept { FOrigin = origin; }
    // The clip region as disjoint rectangles in image pixels, inside the image.
    const std::vector<TRect> &ClipRects() const noexcept { return FClip; }
    // Limits drawing to the union of `rects` (image pixels) within the image; an empty list
    // lets nothing be drawn.
    void SetClip(std::span<const TRect> rects);
    // Limits the clip region further to its intersection with `rect` (logical).
    void IntersectClip(const TRect &rect);
    void ResetClip();

    // The colour of a pixel (logical); black outside the image.
    TColor Pixel(std::int32_t x, std::int32_t y) const noexcept;
    void SetPixel(std::int32_t x,
                  std::int32_t y,
                  TColor color,
                  TPenMode mode = TPenMode::pmCopy) noexcept;
    // Pixels x0 to x1 - 1 of row y, and y0 to y1 - 1 of column x.
    void HorizontalSpan(
        std::int32_t x0, std::int32_t x1, std::int32_t y, TColor color, TPenMode mode) noexcept;
    void VerticalSpan(
        std::int32_t x, std::int32_t y0, std::int32_t y1, TColor color, TPenMode mode) noexcept;
    // Many vertical spans in one pass over the image, as if drawn one after the other.
    void VerticalSpans(std::span<const TColumnSpan> spans, TColor color, TPenMode mode) noexcept;
    void FillRect(const TRect &rect, TColor color, TPenMode mode) noexcept;

    // The line from `from` to `to` without its last pixel; nothing for a zero-length line.
    // `dashPhase` is the position in the style's pattern where the line starts; it comes back
    // advanced by the line's length, so a dash pattern runs on along a polyline.
    void Line(TPoint from, TPoint to, const TLineStyle &style, std::uint32_t &dashPhase) noexcept;
    void Line(TPoint from, TPoint to, const TLineStyle &style) noexcept;
    // Lines through the points, the last point left out.
    void Polyline(std::span<const TPoint> points, const TLineStyle &style) noexcept;
    // The closed outline through the points, every pixel once.
    void PolygonOutline(std::span<const TPoint> points, const TLineStyle &style) noexcept;
    // The outline of the rectangle's pixels (Left to Right - 1, Top to Bottom - 1), every
    // pixel once.
    void Frame(const TRect &rect, const TLineStyle &style) noexcept;

    // Block transfers onto `dest` (logical). The source ops read `source` from `sourcePos`
    // (its pixels; a 32-bit image, usually another surface's) and leave out pixels outside
    // it; source and destination may be the same image, even overlapping. Raises EArgumentException
    // when a source op has no source.
    void BlockTransfer(const TRect &dest,
                       TBlockOp op,
                       const QImage *source = nullptr,
                       TPoint sourcePos = {});
    // The transfer on every rectangle of `dests` (logical), each reading the source at its own
    // top-left corner: what one transfer of their union from source position (0, 0) does,
    // with the cost of the rectangles alone.
    void BlockTransfers(std::span<const TRect> dests, TBlockOp op, const QImage *source = nullptr);
    // Copies source pixels where the monochrome `mask` (any format, black 0 or white 1, read
    // from `maskPos`) is 0 and keeps the destination where it is 1.
    void MaskedCopy(const TRect &dest,
                    const QImage &source,
                    TPoint sourcePos,
                    const QImage &mask,
                    TPoint maskPos);
    // Copies the source pixels that differ from the colour of the source image's `keyCorner`
    // pixel.
    void ColorKeyCopy(const TRect &dest, const QImage &source, TPoint sourcePos, TCorner keyCorner);

    // The cosmetic dash pattern of a style: alternating on and off run lengths in pixels,
    // starting with on; empty for solid and clear.
    static std::span<const std::uint8_t> DashPattern(TPenStyle style) noexcept;

private:
    std::uint32_t *Row(std::int64_t y) const noexcept;
    template <class Op>
    void ForEachClippedRect(
        std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, Op op) const;
    void Plot(std::int64_t x, std::int64_t y, std::uint32_t value, TPenMode mode) noexcept;
    bool InsideClip(std::int64_t x, std::int64_t y) const noexcept;

    std::unique_ptr<QImage> FOwned;
    QImage *FImage;
    TPoint FOrigin;
    std::vector<TRect> FClip;
    TRect FClipBounds;
};

} // namespace kelvara
