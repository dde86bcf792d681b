#pragma once

#include "platform/gui/TSurface.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QImage;
class QPainter;
class QPaintDevice;
class QRegion;

namespace kelvara {

enum class TBrushStyle : std::uint8_t { bsSolid, bsClear };

// Lines and outlines: Width in pixels; Mode applies to lines and outlines only.
struct TPen
{
    TColor Color = clBlack;
    std::int32_t Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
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

// DrawText flags.
constexpr std::uint32_t DT_LEFT = 0x0000;
constexpr std::uint32_t DT_CENTER = 0x0001;
constexpr std::uint32_t DT_RIGHT = 0x0002;
constexpr std::uint32_t DT_VCENTER = 0x0004;
constexpr std::uint32_t DT_SINGLELINE = 0x0020;
constexpr std::uint32_t DT_WORDBREAK = 0x0010;
constexpr std::uint32_t DT_EXPANDTABS = 0x0040;
constexpr std::uint32_t DT_NOCLIP = 0x0100;
constexpr std::uint32_t DT_CALCRECT = 0x0400;
constexpr std::uint32_t DT_NOPREFIX = 0x0800;
constexpr std::uint32_t DT_RTLREADING = 0x20000;

// The origin and clip of a canvas, to put back after drawing with others.
struct TCanvasState
{
    TPoint Origin;
    std::optional<std::vector<TRect>> Clip; // device pixels; none: the whole device
};

// Drawing with a pen, a brush and a font, on one of two backends:
// - a surface (or a 32-bit image, wrapped in a surface of its own): lines, outlines,
//   rectangles, pixels and everything in XOR go through the surface's raster kernel,
//   pixel-exact; filled shapes other than rectangles and text go through QPainter without
//   anti-aliasing on the same bits;
// - any other paint device (printer, PDF writer, QPicture): everything through QPainter;
//   an XOR pen draws in copy mode there, which on a uniform background gives the same
//   picture. A painter already active on the device (a printer's document) draws for it; a
//   QPicture needs one held active for the whole drawing, since every painter that begins
//   on a picture starts it afresh.
// Coordinates are logical pixels; the origin is added to give device pixels, and drawing is
// cut to the clip. Rectangles leave out Right and Bottom, lines their last pixel. Main
// thread, like the device.
class TCanvas
{
public:
    explicit TCanvas(QImage &image);
    explicit TCanvas(TSurface &surface) noexcept;
    explicit TCanvas(QPaintDevice &device) noexcept;
    ~TCanvas();
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    // The surface's image; raises EArgumentException on a paint-device canvas.
    QImage &Image() const;
    // The surface, or nullptr on a paint-device canvas.
    TSurface *Surface() const noexcept { return FSurface; }
    TPoint PenPos() const noexcept { return FPenPos; }

    TPoint Origin() const noexcept;
    void SetOrigin(TPoint origin) noexcept;
    // Narrows the clip to `rect` (logical).
    void IntersectClipRect(const TRect &rect);
    TCanvasState SaveState() const;
    void RestoreState(const TCanvasState &state);

    void MoveTo(std::int32_t x, std::int32_t y) noexcept;
    // The line from the pen position to (x, y) without its end point, which becomes the pen
    // position.
    void LineTo(std::int32_t x, std::int32_t y);
    // Lines through the points, each leaving out its end point (the last point of all too).
    void Polyline(std::span<const TPoint> points);
    // The closed outline filled with the brush and drawn with the pen.
    void Polygon(std::span<const TPoint> points);
    // The rectangle's pixels filled with the brush, their outline drawn with the pen.
    void Rectangle(const TRect &r);
    // The same with corners rounded by ellipses of `width` × `height`.
    void RoundRect(const TRect &r, std::int32_t width, std::int32_t height);
    // The ellipse inside r, Right and Bottom outside, filled and outlined.
    void Ellipse(const TRect &r);
    // A closed path of cubic Bézier segments: the start point, then two control points and an
    // end point per segment; filled with the brush and stroked with the pen.
    void ClosedBezier(std::span<const TPoint> points);
    // The rectangle filled with the brush, no outline.
    void FillRect(const TRect &r);
    // The outline of the rectangle's pixels in the brush colour.
    void FrameRect(const TRect &r);

    // Text with its top-left corner at (x, y) in the font; on the brush colour while the
    // brush is solid, transparent otherwise.
    void TextOut(std::int32_t x, std::int32_t y, std::u16string_view text);
    // The width and height of the text in the font; the width is 0 for the empty text.
    TPoint TextExtent(std::u16string_view text) const;
    // Text laid out in `r` by the DT_ flags; answers the height of the text. With
    // DT_CALCRECT nothing is drawn and `r` gets the text's extent (its width only grows
    // under DT_WORDBREAK up to the given one). Without DT_NOPREFIX "&" marks the next
    // character ("&&" is "&"); without DT_NOCLIP the text is cut to `r`.
    std::int32_t DrawText(std::u16string_view text, TRect &r, std::uint32_t flags);

    // A pixel's colour; black outside the image or on a paint-device canvas.
    TColor Pixel(std::int32_t x, std::int32_t y) const noexcept;
    void SetPixel(std::int32_t x, std::int32_t y, TColor color);

private:
    // A painter with origin, clip and no anti-aliasing: the device's active one, else its own.
    void Paint(const std::function<void(QPainter &)> &draw) const;
    void SetUpPainter(QPainter &painter) const;
    bool KernelPen() const noexcept;
    TLineStyle LineStyle() const noexcept;

    std::unique_ptr<TSurface> FOwnSurface;
    TSurface *FSurface = nullptr;
    QPaintDevice *FDevice = nullptr;
    TPoint FPenPos;
    // Paint-device canvases keep their own origin and clip.
    TPoint FOrigin;
    std::optional<std::vector<TRect>> FClip;
};

// DrawEdge rings: one pixel wide each, outer at the rectangle's edge, inner inside it.
constexpr std::uint32_t BDR_RAISEDOUTER = 0x0001;
constexpr std::uint32_t BDR_SUNKENOUTER = 0x0002;
constexpr std::uint32_t BDR_RAISEDINNER = 0x0004;
constexpr std::uint32_t BDR_SUNKENINNER = 0x0008;
constexpr std::uint32_t EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr std::uint32_t EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
// DrawEdge sides, and diagonals across the rectangle named by the corner they end in.
constexpr std::uint32_t BF_LEFT = 0x0001;
constexpr std::uint32_t BF_TOP = 0x0002;
constexpr std::uint32_t BF_RIGHT = 0x0004;
constexpr std::uint32_t BF_BOTTOM = 0x0008;
constexpr std::uint32_t BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr std::uint32_t BF_DIAGONAL = 0x0010;
constexpr std::uint32_t BF_DIAGONAL_ENDTOPRIGHT = BF_DIAGONAL | BF_TOP | BF_RIGHT;
constexpr std::uint32_t BF_DIAGONAL_ENDTOPLEFT = BF_DIAGONAL | BF_TOP | BF_LEFT;
constexpr std::uint32_t BF_DIAGONAL_ENDBOTTOMLEFT = BF_DIAGONAL | BF_BOTTOM | BF_LEFT;
constexpr std::uint32_t BF_DIAGONAL_ENDBOTTOMRIGHT = BF_DIAGONAL | BF_BOTTOM | BF_RIGHT;

// A 3-D edge in the system colours: raised rings light at top and left and dark at bottom
// and right, sunken ones the other way round (raised inner: button highlight, button
// shadow; raised outer: 3-D light, 3-D dark shadow; sunken outer: button shadow, button
// highlight; sunken inner: 3-D dark shadow, 3-D light). A diagonal takes the top-left
// colours when it ends at the top, the bottom-right ones when it ends at the bottom.
void DrawEdge(TCanvas &canvas, const TRect &r, std::uint32_t edge, std::uint32_t flags);

// The pixels of `r` with its corners rounded by ellipses of `width` × `height`, as
// RoundRect fills them: a window shape for QWidget::setMask.
QRegion RoundRectRegion(const TRect &r, std::int32_t width, std::int32_t height);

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
