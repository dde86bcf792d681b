/*
 * Builds an enhanced metafile in memory as one growing byte vector. The constructor writes the
 * header record with gaps for the totals, and each drawing call appends a record framed by Begin
 * and End. Creation calls return an object index that later records use, and DeleteObject frees it
 * for reuse. Finish appends the closing record and fills in the header's gaps, so drawing calls
 * belong before the first Finish.
 */
#include "platform/gui/EmfRecords.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kelvara {

namespace {

constexpr std::int32_t ReferenceWidth = 1920;
constexpr std::int32_t ReferenceHeight = 1440;

std::int32_t HiMetric(std::int32_t pixels) noexcept
{
    // 2540 hundredths of a millimetre per inch, rounded half away from zero.
    const std::int64_t scaled = static_cast<std::int64_t>(pixels) * 2540;
    // The product is 64-bit because 2540 times more than about 845,000 pixels does not fit in 32
    // bits. Adding half the divisor rounds the quotient.
    return static_cast<std::int32_t>((scaled + EmfDpi / 2) / EmfDpi);
}

bool Fits16(const TPoint &p) noexcept
{
    constexpr std::int32_t low = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t high = std::numeric_limits<std::int16_t>::max();
    return p.X >= low && p.X <= high && p.Y >= low && p.Y <= high;
}

void Put32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t v) noexcept
{
    // Overwrites bytes that are already there, so `at` + 4 must not exceed the vector's size.
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

} // namespace

TEmfRecords::TEmfRecords(std::int32_t width, std::int32_t height)
{
    // The order and width of these fields are fixed by the format, and Finish patches the totals
    // by offset: 8 bytes of type and size, two 16-byte rectangles, signature and version put the
    // byte count at 48.
    Begin(EMR_HEADER);
    // The bounds include their last pixel, so a width of 100 ends at 99.
    Rect({0, 0, width - 1, height - 1});
    Rect({0, 0, HiMetric(width), HiMetric(height)});
    U32(EmfSignature);
    U32(0x10000);
    U32(0); // bytes, at Finish
    U32(0); // records, at Finish
    U16(0); // handles, at Finish
    U16(0);
    U32(0); // no description
    U32(0);
    U32(0); // no palette
    I32(ReferenceWidth);
    I32(ReferenceHeight);
    // HiMetric counts hundredths of a millimetre, so dividing by 100 gives whole millimetres here,
    // and multiplying by 10 gives the micrometres further down.
    I32(HiMetric(ReferenceWidth) / 100);
    I32(HiMetric(ReferenceHeight) / 100);
    U32(0); // no pixel format
    U32(0);
    U32(0); // not OpenGL
    I32(HiMetric(ReferenceWidth) * 10);
    I32(HiMetric(ReferenceHeight) * 10);
    End();
}

void TEmfRecords::Begin(std::uint32_t type)
{
    // There is one start position for the whole writer, so a record must be ended before the next
    // begins. The size after the type stays 0 until End knows it.
    FRecordStart = FBytes.size();
    U32(type);
    U32(0);
}

void TEmfRecords::End()
{
    // Record sizes must be multiples of 4; the padding is added before the size is taken, so it is
    // counted.
    while (FBytes.size() % 4 != 0) {
        FBytes.push_back(0);
    }
    Put32(FBytes, FRecordStart + 4, static_cast<std::uint32_t>(FBytes.size() - FRecordStart));
    ++FRecords;
}

void TEmfRecords::U32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        FBytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void TEmfRecords::U16(std::uint16_t v)
{
    FBytes.push_back(static_cast<std::uint8_t>(v));
    FBytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

void TEmfRecords::Rect(const TRect &r)
{
    I32(r.Left);
    I32(r.Top);
    I32(r.Right);
    I32(r.Bottom);
}

void TEmfRecords::Simple(std::uint32_t type, std::uint32_t value)
{
    Begin(type);
    U32(value);
    End();
}

void TEmfRecords::Box(std::uint32_t type, const TRect &r)
{
    Begin(type);
    Rect(r);
    End();
}

void TEmfRecords::IntersectClipRect(const TRect &r)
{
    Box(EMR_INTERSECTCLIPRECT, r);
}

void TEmfRecords::SaveDC()
{
    Begin(EMR_SAVEDC);
    End();
}

void TEmfRecords::RestoreDC()
{
    // A negative value is relative: -1 restores the most recently saved state.
    Simple(EMR_RESTOREDC, static_cast<std::uint32_t>(-1));
}

std::uint32_t TEmfRecords::NewObject()
{
    // Takes the lowest free index, so deleting object 2 while 1 and 3 are alive makes the next
    // object 2 again.
    const auto free = std::find(FUsedObjects.begin(), FUsedObjects.end(), false);
    const auto index = static_cast<std::uint32_t>(free - FUsedObjects.begin());
    if (free == FUsedObjects.end()) {
        FUsedObjects.push_back(true);
    } else {
        *free = true;
    }
    // The header needs the highest index ever used plus one, so this value never falls when
    // objects are deleted. It is capped because the field has 16 bits.
    FHandles = static_cast<std::uint16_t>(
        std::min<std::size_t>(std::max<std::size_t>(FHandles, index + 1), 0xFFFF));
    return index;
}

std::uint32_t TEmfRecords::CreatePen(const TEmfPen &pen)
{
    const std::uint32_t index = NewObject();
    Begin(EMR_CREATEPEN);
    U32(index);
    U32(static_cast<std::uint32_t>(pen.Style));
    I32(pen.Width);
    // The pen width is stored as a point, of which only X is used.
    I32(0);
    U32(pen.Color);
    End();
    return index;
}

std::uint32_t TEmfRecords::CreateSolidBrush(TColor color)
{
    const std::uint32_t index = NewObject();
    Begin(EMR_CREATEBRUSHINDIRECT);
    U32(index);
    U32(0); // BS_SOLID
    U32(color);
    U32(0);
    End();
    return index;
}

std::uint32_t TEmfRecords::CreateFont(const TEmfFont &font)
{
    const std::uint32_t index = NewObject();
    Begin(EMR_EXTCREATEFONTINDIRECTW);
    U32(index);
    // A negative height asks for character height rather than cell height. The minimum of 1 keeps
    // out 0, which would select a default size.
    I32(-std::max(font.Height, 1));
    I32(0);
    I32(font.Escapement);
    // Escapement and orientation are kept equal, as the compatible graphics mode that ExtTextOut
    // selects expects.
    I32(font.Escapement);
    I32(font.Bold ? 700 : 400);
    FBytes.push_back(font.Italic ? 1 : 0);
    FBytes.push_back(0); // underline
    FBytes.push_back(0); // strike-out
    FBytes.push_back(1); // default character set
    FBytes.push_back(0); // output precision
    FBytes.push_back(0); // clip precision
    FBytes.push_back(0); // default quality
    FBytes.push_back(0); // pitch and family
    // The field is always 64 bytes: a 40-unit name keeps its first 31 units, and a shorter one is
    // filled up with zeros.
    for (std::size_t i = 0; i < 32; ++i) {
        // The face name ends with a zero within its 32 units.
        U16(i < std::min<std::size_t>(font.Face.size(), 31) ? font.Face[i] : 0);
    }
    End();
    return index;
}

void TEmfRecords::DeleteObject(std::uint32_t object)
{
    Simple(EMR_DELETEOBJECT, object);
    // Index 0 stands for the metafile itself and is never given back. An index outside the table
    // still gets its record but changes no slot.
    if (object < FUsedObjects.size() && object != 0) {
        FUsedObjects[object] = false;
    }
}

void TEmfRecords::Poly(bool closed, std::span<const TPoint> points)
{
    if (points.empty()) {
        return;
    }
    // The compact form takes 4 bytes a point instead of 8, but a single coordinate such as 40000
    // forces the wide form for all points. The bounds are 32-bit in both.
    const bool small = std::all_of(points.begin(), points.end(), Fits16);
    Begin(closed ? (small ? EMR_POLYGON16 : EMR_POLYGON) : (small ? EMR_POLYLINE16 : EMR_POLYLINE));
    TRect bounds{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPoint &p : points) {
        bounds.Left = std::min(bounds.Left, p.X);
        bounds.Top = std::min(bounds.Top, p.Y);
        bounds.Right = std::max(bounds.Right, p.X);
        bounds.Bottom = std::max(bounds.Bottom, p.Y);
    }
    Rect(bounds);
    U32(static_cast<std::uint32_t>(points.size()));
    for (const TPoint &p : points) {
        if (small) {
            U16(static_cast<std::uint16_t>(p.X));
            U16(static_cast<std::uint16_t>(p.Y));
        } else {
            I32(p.X);
            I32(p.Y);
        }
    }
    End();
}

void TEmfRecords::ExtTextOut(TPoint origin,
                             std::u16string_view text,
                             std::span<const std::int32_t> advances,
                             const TRect &bounds)
{
    constexpr std::uint32_t fixedSize = 76;
    const auto count = static_cast<std::uint32_t>(text.size());
    // Rounds the text up to a multiple of 4 bytes: 3 units take 6 bytes and become 8, which puts
    // the advances at offset 76 + 8 = 84. The padding loop below must add up to the same size.
    const std::uint32_t stringBytes = (count * 2 + 3) / 4 * 4;
    Begin(EMR_EXTTEXTOUTW);
    Rect(bounds);
    U32(1); // GM_COMPATIBLE
    U32(0); // scales, unused in that mode
    U32(0);
    I32(origin.X);
    I32(origin.Y);
    U32(count);
    U32(fixedSize);
    U32(0); // no options: no clipping or opaque rectangle
    Rect({0, 0, -1, -1});
    U32(fixedSize + stringBytes);
    for (const char16_t unit : text) {
        U16(unit);
    }
    while ((FBytes.size() - FRecordStart) % 4 != 0) {
        FBytes.push_back(0);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // The format wants one advance for each unit, so missing ones are written as 0 and surplus
        // ones are ignored.
        I32(i < advances.size() ? advances[i] : 0);
    }
    End();
}

void TEmfRecords::StretchDIBits(const TRect &dest,
                                std::int32_t width,
                                std::int32_t height,
                                std::span<const std::uint32_t> pixels)
{
    // The fixed fields, type and size included, take 80 bytes; the 40-byte bitmap header follows,
    // so the pixels start at offset 120.
    constexpr std::uint32_t fixedSize = 80;
    constexpr std::uint32_t infoSize = 40;
    const auto bitsSize = static_cast<std::uint32_t>(pixels.size() * 4);
    Begin(EMR_STRETCHDIBITS);
    // `dest` excludes its right and bottom edges while the record's bounds include theirs, hence
    // the minus 1.
    Rect({dest.Left, dest.Top, dest.Right - 1, dest.Bottom - 1});
    I32(dest.Left);
    I32(dest.Top);
    I32(0);
    I32(0);
    I32(width);
    I32(height);
    U32(fixedSize);
    U32(infoSize);
    U32(fixedSize + infoSize);
    U32(bitsSize);
    U32(0);          // DIB_RGB_COLORS
    U32(0x00CC0020); // SRCCOPY
    I32(dest.Right - dest.Left);
    I32(dest.Bottom - dest.Top);
    // The bitmap information header: bottom-up rows of 32-bit pixels.
    U32(infoSize);
    I32(width);
    I32(height);
    U16(1);
    U16(32);
    U32(0); // BI_RGB
    U32(bitsSize);
    I32(3780); // 96 pixels per inch in pixels per metre
    I32(3780);
    U32(0);
    U32(0);
    // `pixels` holds its top row first and must have `width` times `height` values, since
    // `bitsSize` is taken from its length. A 2 by 2 image is written in the order 2, 3, 0, 1.
    for (std::int32_t row = height - 1; row >= 0; --row) {
        for (std::int32_t x = 0; x < width; ++x) {
            U32(pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width)
                       + static_cast<std::size_t>(x)]);
        }
    }
    End();
}

const std::vector<std::uint8_t> &TEmfRecords::Finish()
{
    // The closing record is added once; later calls return the same bytes. The reference is to the
    // writer's own vector, so it is valid only as long as the writer.
    if (!FFinished) {
        Begin(EMR_EOF);
        U32(0);  // no palette entries
        U32(16); // their offset
        U32(20); // this record's size
        End();
        FFinished = true;
        // Patched after End, so both totals include the closing record. The handle count has only
        // two bytes, at 56 and 57.
        Put32(FBytes, 48, static_cast<std::uint32_t>(FBytes.size()));
        Put32(FBytes, 52, FRecords);
        FBytes[56] = static_cast<std::uint8_t>(FHandles);
        FBytes[57] = static_cast<std::uint8_t>(FHandles >> 8);
    }
    return FBytes;
}

} // namespace kelvara
