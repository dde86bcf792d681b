#pragma once

#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// Record types of the enhanced metafile format that the writer produces.
enum TEmfRecordType : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
};

// Stock objects, selected as 0x80000000 + index.
constexpr std::uint32_t EmfStockObject = 0x80000000;
constexpr std::uint32_t EmfNullBrush = EmfStockObject + 5;
constexpr std::uint32_t EmfNullPen = EmfStockObject + 8;
constexpr std::uint32_t EmfDefaultFont = EmfStockObject + 17;

constexpr std::uint32_t EmfSignature = 0x464D4520; // " EMF"
// The reference device: 96 pixels per inch, 1920 × 1440 pixels (508 × 381 mm).
constexpr std::int32_t EmfDpi = 96;

enum class TEmfPenStyle : std::uint32_t {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4
};

struct TEmfPen
{
    TEmfPenStyle Style = TEmfPenStyle::Solid;
    // Pixels; 0 is the thinnest line of the device.
    std::int32_t Width = 0;
    TColor Color = clBlack;
    bool operator==(const TEmfPen &) const = default;
};

struct TEmfFont
{
    std::u16string Face;
    // Character height in pixels (stored negative, as a character height).
    std::int32_t Height = 13;
    bool Bold = false;
    bool Italic = false;
    // Tenths of a degree, counter-clockwise.
    std::int32_t Escapement = 0;
    bool operator==(const TEmfFont &) const = default;
};

// Encodes the records of one enhanced metafile of `width` × `height` pixels at 96 pixels per
// inch: a header first, then the drawing records as they are added, then EOF at Finish.
// Coordinates are pixels. Rectangles are given as GDI takes them (Right and Bottom outside).
// The writer only encodes; which object is selected when is the caller's business, except
// that object indices are handed out here (lowest free index from 1) so that the header can
// give the handle count. Qt-free; any thread, one writer per file.
class TEmfRecords
{
public:
    TEmfRecords(std::int32_t width, std::int32_t height);

    void SetMapMode(std::uint32_t mode) { Simple(EMR_SETMAPMODE, mode); }
    void SetBkMode(std::uint32_t mode) { Simple(EMR_SETBKMODE, mode); }
    void SetTextAlign(std::uint32_t align) { Simple(EMR_SETTEXTALIGN, align); }
    void SetTextColor(TColor color) { Simple(EMR_SETTEXTCOLOR, color); }
    void IntersectClipRect(const TRect &r);
    void SaveDC();
    // Back to the last saved state (relative -1).
    void RestoreDC();
    // An object index from CreatePen, CreateSolidBrush or CreateFont, or a stock object.
    void SelectObject(std::uint32_t object) { Simple(EMR_SELECTOBJECT, object); }
    std::uint32_t CreatePen(const TEmfPen &pen);
    std::uint32_t CreateSolidBrush(TColor color);
    std::uint32_t CreateFont(const TEmfFont &font);
    // Frees the index for the next object.
    void DeleteObject(std::uint32_t object);
    void Ellipse(const TRect &r) { Box(EMR_ELLIPSE, r); }
    void Rectangle(const TRect &r) { Box(EMR_RECTANGLE, r); }
    // POLYLINE16/POLYGON16 while every point fits 16 bits, else POLYLINE/POLYGON.
    void Polyline(std::span<const TPoint> points) { Poly(false, points); }
    void Polygon(std::span<const TPoint> points) { Poly(true, points); }
    // Text at `origin` (by the text alignment) with the advance of each UTF-16 unit in
    // pixels; `bounds` the text's box for readers that cull.
    void ExtTextOut(TPoint origin,
                    std::u16string_view text,
                    std::span<const std::int32_t> advances,
                    const TRect &bounds);
    // A 32-bit picture (`pixels`: rows top first, 0xAARRGGBB, `width` × `height`) stretched
    // into `dest`, copied.
    void StretchDIBits(const TRect &dest,
                       std::int32_t width,
                       std::int32_t height,
                       std::span<const std::uint32_t> pixels);

    // Appends EOF, fills in the header's totals and answers the whole file.
    const std::vector<std::uint8_t> &Finish();
    std::uint32_t RecordCount() const noexcept { return FRecords; }

private:
    void Begin(std::uint32_t type);
    void End();
    void U32(std::uint32_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void U16(std::uint16_t v);
    void Rect(const TRect &r);
    void Simple(std::uint32_t type, std::uint32_t value);
    void Box(std::uint32_t type, const TRect &r);
    void Poly(bool closed, std::span<const TPoint> points);
    std::uint32_t NewObject();

    std::vector<std::uint8_t> FBytes;
    std::size_t FRecordStart = 0;
    std::uint32_t FRecords = 0;
    std::vector<bool> FUsedObjects{true}; // index 0 stands for the metafile itself
    std::uint16_t FHandles = 1;
    bool FFinished = false;
};

} // namespace kelvara
