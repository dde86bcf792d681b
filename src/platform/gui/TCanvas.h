#pragma once

#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>

class QImage;
class QPainter;

namespace kelvara {

enum class TPenStyle : std::uint8_t { psSolid, psClear };
enum class TBrushStyle : std::uint8_t { bsSolid, bsClear };

// Lines and outlines: Width in pixels.
struct TPen
{
    TColor Color = clBlack;
    std::int32_t Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
};

// Fills, and the background of text while the style is solid.
struct TBrush
{
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

// Height is the character height in pixels.
struct TFont
{
    WideString Name = u"DejaVu Sans";
    std::int32_t Height = 13;
    TColor Color = clBlack;
    bool Bold = false;
    bool Italic = false;
};

// Drawing on a 32-bit image (QImage::Format_RGB32 or Format_ARGB32) that the caller owns
// and keeps alive, in copy mode: every pixel drawn takes the colour of the pen, brush or
// font. Lines of a one-pixel pen go through our own kernel on the image bits and leave out
// their last pixel; shapes and text go through QPainter without anti-aliasing. Coordinates
// are pixels; drawing outside the image is clipped. Main thread, like the image.
class TCanvas
{
public:
    explicit TCanvas(QImage &image) noexcept;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    QImage &Image() const noexcept { return FImage; }
    TPoint PenPos() const noexcept { return FPenPos; }

    void MoveTo(std::int32_t x, std::int32_t y) noexcept;
    // The line from the pen position to (x, y) without its end point, which becomes the pen
    // position.
    void LineTo(std::int32_t x, std::int32_t y);
    // Lines through the points, each leaving out its end point (the last point of all too).
    void Polyline(std::span<const TPoint> points);
    // The closed outline filled with the brush and drawn with the pen.
    void Polygon(std::span<const TPoint> points);
    // The ellipse inside r, Right and Bottom outside, filled and outlined.
    void Ellipse(const TRect &r);
    // A closed path of cubic Bézier segments: the start point, then two control points and an
    // end point per segment; filled with the brush and stroked with the pen.
    void ClosedBezier(std::span<const TPoint> points);

    // Text with its top-left corner at (x, y) in the font; on the brush colour while the
    // brush is solid, transparent otherwise.
    void TextOut(std::int32_t x, std::int32_t y, std::u16string_view text);
    // The width and height of the text in the font; the width is 0 for the empty text.
    TPoint TextExtent(std::u16string_view text) const;

    // A pixel's colour; black outside the image.
    TColor Pixel(std::int32_t x, std::int32_t y) const noexcept;
    void SetPixel(std::int32_t x, std::int32_t y, TColor color) noexcept;

private:
    void SetUpPainter(QPainter &painter) const;

    QImage &FImage;
    TPoint FPenPos;
};

// Copies the `size` pixels at `sourcePos` of `source` to `destPos` of `dest` where the
// monochrome `mask` (from `maskPos`) is 0, and keeps the destination where it is 1.
// Pixels outside any of the images are left out. All images are 32-bit but the mask,
// which is any format whose pixels are black (0) or white (1).
void MaskedCopy(QImage &dest,
                TPoint destPos,
                TPoint size,
                const QImage &source,
                TPoint sourcePos,
                const QImage &mask,
                TPoint maskPos);

} // namespace kelvara
