/*
 * Draws on TSurface objects and compares the resulting pixels with pictures in text, with a slow
 * reference, or with the same drawing done one piece at a time. XOR mode does much of the work: a
 * pixel drawn twice flips back, so a doubled or missing pixel becomes visible. Drawing calls take
 * logical coordinates, to which the origin is added, while SetClip and the image itself use image
 * coordinates. Other tests use the limits of 32-bit coordinates and guard words around the pixels
 * to show that clipping keeps writes inside the image.
 */
#include "platform/gui/TSurface.h"

#include "platform/gui/SystemColors.h"
#include "platform/rtl/Exception.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace kelvara {
namespace {

constexpr TColor SurfaceRed = ColorFromRGB(255, 0, 0);
constexpr TColor Green = ColorFromRGB(0, 255, 0);
// With its negative partner it spans the full 32-bit range, so that sums and differences of
// coordinates overflow unless they are computed wider.
constexpr std::int32_t Huge = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t HugeNegative = std::numeric_limits<std::int32_t>::min();

// Row `y` of the surface's image as "." (white) and "#" (any other colour).
std::string Row(const TSurface &s, std::int32_t y)
{
    std::string row;
    for (std::int32_t x = 0; x < s.Width(); ++x) {
        // Reads the image directly, so the surface's origin and clip play no part. The constant is
        // opaque white.
        row += s.Image().pixel(x, y) == 0xFFFFFFFF ? '.' : '#';
    }
    return row;
}

std::string Picture(const TSurface &s)
{
    std::string rows;
    for (std::int32_t y = 0; y < s.Height(); ++y) {
        rows += Row(s, y) + '\n';
    }
    return rows;
}

// A surface of its own, white.
class TWhiteSurface : public TSurface
{
public:
    TWhiteSurface(std::int32_t width, std::int32_t height)
        : TSurface(width, height)
    {
        // White is what Row shows as a dot. XOR with a colour other than black turns it into
        // something else, so XOR drawings show up too.
        FillRect({0, 0, width, height}, clWhite, TPenMode::pmCopy);
    }
};

TEST(TSurfaceTest, LinesLeaveOutTheirLastPixelAndZeroLengthDrawsNothing)
{
    TWhiteSurface s(12, 4);
    // Covers x 2 to 9, eight pixels; x 10 is the end point and stays white.
    s.Line({2, 2}, {10, 2}, {SurfaceRed});
    s.Line({5, 0}, {5, 0}, {SurfaceRed});
    EXPECT_EQ(Picture(s),
              "............\n"
              "............\n"
              "..########..\n"
              "............\n");
    EXPECT_EQ(s.Pixel(2, 2), SurfaceRed);
    EXPECT_EQ(s.Image().pixel(2, 2), 0xFFFF0000u); // red in the pixel's high byte, opaque
}

// Lines against their rule written out pixel by pixel: along the major axis one pixel a
// step, the minor coordinate the exact one rounded with halves toward the start, the last
// pixel left out; lines that start or end far outside the image included.
TEST(TSurfaceTest, LinesFollowTheirPixelRule)
{
    constexpr std::int32_t W = 64;
    constexpr std::int32_t H = 48;
    // Flips the line's pixels in `lit`, as XOR does on the surface, so lines that cross stay
    // comparable.
    const auto reference = [&](TPoint a, TPoint b, std::vector<bool> &lit) {
        // The full 32-bit range has a length of 2^32 - 1, which needs 64 bits.
        const std::int64_t dx = std::int64_t{b.X} - a.X;
        const std::int64_t dy = std::int64_t{b.Y} - a.Y;
        // At exactly 45 degrees both lengths are equal and x counts as the major axis.
        const bool xMajor = std::llabs(dx) >= std::llabs(dy);
        const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
        const std::int64_t minor = xMajor ? dy : dx;
        const std::int64_t start = xMajor ? a.X : a.Y;
        const std::int64_t direction = (xMajor ? dx : dy) > 0 ? 1 : -1;
        // Only the steps inside the image matter.
        for (std::int64_t m = 0; m < (xMajor ? W : H); ++m) {
            // The step at which the line reaches major coordinate m. Going through the image's
            // coordinates keeps the loop short even for a line of four billion steps. A line of
            // zero length has no valid step, so the division below is never reached with 0.
            const std::int64_t k = (m - start) * direction;
            if (k < 0 || k >= steps) {
                continue;
            }
            // The product can come close to 2^65, beyond 64 bits.
            __extension__ using TWide = __int128;
            // Rounds k * |minor| / steps to the nearest whole number, with halves down. For 4
            // steps and a minor length of 3, k = 1 (0.75) gives 9 / 8 = 1, k = 2 (1.5) gives 15 /
            // 8 = 1 and k = 3 (2.25) gives 21 / 8 = 2.
            const auto offset = static_cast<std::int64_t>(
                (2 * static_cast<TWide>(k) * std::llabs(minor) + steps - 1) / (2 * steps));
            // The sign is applied after rounding, so halves go toward the start in both
            // directions.
            const std::int64_t n = (xMajor ? a.Y : a.X) + (minor < 0 ? -offset : offset);
            const std::int64_t x = xMajor ? m : n;
            const std::int64_t y = xMajor ? n : m;
            if (x >= 0 && x < W && y >= 0 && y < H) {
                lit[static_cast<std::size_t>(y * W + x)] =
                    !lit[static_cast<std::size_t>(y * W + x)];
            }
        }
    };
    // A line and its reverse, steep lines, lines with both ends far outside and both diagonals,
    // where the two axes tie.
    std::vector<std::pair<TPoint, TPoint>> lines{{{3, 4}, {60, 17}},
                                                 {{60, 17}, {3, 4}},
                                                 {{10, 0}, {13, 47}},
                                                 {{-1000, 40}, {1000, -39}},
                                                 {{HugeNegative, 5}, {Huge, 30}},
                                                 {{31, HugeNegative}, {2, Huge}},
                                                 {{5, 5}, {40, 40}},
                                                 {{40, 5}, {5, 40}}};
    // A fixed seed gives the same 300 lines on each run, so a failure can be repeated.
    std::uint32_t seed = 47;
    const auto next = [&seed](std::int32_t range) {
        seed = seed * 1664525 + 1013904223;
        // The shift leaves 24 bits, so the value is never negative. For a range of 128 the result
        // runs from -32 to 95, which puts many end points outside the 64 pixels.
        return static_cast<std::int32_t>(seed >> 8) % range - range / 4;
    };
    for (int i = 0; i < 300; ++i) {
        lines.push_back({{next(2 * W), next(2 * H)}, {next(2 * W), next(2 * H)}});
    }
    TWhiteSurface s(W, H);
    std::vector<bool> lit(W * H, false);
    for (const auto &[a, b] : lines) {
        s.Line(a, b, {SurfaceRed, TPenStyle::psSolid, TPenMode::pmXor});
        reference(a, b, lit);
    }
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            // An even number of hits leaves the pixel white and an odd number does not, which is
            // what `lit` holds.
            ASSERT_EQ(s.Image().pixel(x, y) != 0xFFFFFFFF, lit[static_cast<std::size_t>(y * W + x)])
                << x << ", " << y;
        }
    }
}

TEST(TSurfaceTest, DrawingTwiceInXorRestoresTheImage)
{
    const TLineStyle solid{Green, TPenStyle::psSolid, TPenMode::pmXor};
    const TLineStyle dotted{Green, TPenStyle::psDot, TPenMode::pmXor};
    const TLineStyle dashDotDot{Green, TPenStyle::psDashDotDot, TPenMode::pmXor};
    const TPoint star[] = {{2, 2}, {60, 30}, {5, 38}, {40, 1}, {30, 39}};
    // The two spans at x 3 overlap from 10 to 20, and the one at x 70 lies outside the image.
    const TColumnSpan columns[] = {{3, -5, 50}, {3, 10, 20}, {17, 4, 9}, {70, 0, 10}};
    const std::vector<std::pair<const char *, std::function<void(TSurface &)>>> drawings = {
        {"span", [](TSurface &s) { s.HorizontalSpan(-3, 50, 7, Green, TPenMode::pmXor); }},
        {"line",
         [&](TSurface &s) {
             s.Line({-10, 3}, {70, 33}, solid);
         }},
        {"dotted line",
         [&](TSurface &s) {
             s.Line({1, 39}, {63, 0}, dotted);
         }},
        {"frame",
         [&](TSurface &s) {
             s.Frame({4, 5, 40, 30}, solid);
         }},
        {"dashed frame",
         [&](TSurface &s) {
             s.Frame({4, 5, 40, 30}, dashDotDot);
         }},
        {"polygon outline", [&](TSurface &s) { s.PolygonOutline(star, solid); }},
        {"dotted polyline", [&](TSurface &s) { s.Polyline(star, dotted); }},
        {"vertical spans", [&](TSurface &s) { s.VerticalSpans(columns, Green, TPenMode::pmXor); }},
        {"rectangle",
         [](TSurface &s) {
             s.FillRect({-5, 20, 20, 60}, SurfaceRed, TPenMode::pmXor);
         }},
        {"destination invert",
         [](TSurface &s) {
             s.BlockTransfer({10, 10, 90, 20}, TBlockOp::boDestInvert);
         }},
    };
    QImage pattern(64, 40, QImage::Format_RGB32);
    for (int y = 0; y < pattern.height(); ++y) {
        for (int x = 0; x < pattern.width(); ++x) {
            // The largest values are 252, 234 and 189, so no channel wraps.
            pattern.setPixel(x, y, qRgb(x * 4, y * 6, (x ^ y) * 3));
        }
    }
    for (const auto &[name, draw] : drawings) {
        // A deep copy, because the surface draws into the image it is given and the pattern is
        // needed again for the comparison.
        QImage image = pattern.copy();
        TSurface s(image);
        s.SetOrigin({1, 2});
        const TRect clip[] = {{0, 0, 30, 30}, {20, 10, 64, 25}};
        s.SetClip(clip); // overlapping rectangles: the overlap is drawn once
        draw(s);
        // Without this check a drawing that did nothing at all would pass the next one.
        EXPECT_NE(image, pattern) << name;
        draw(s);
        EXPECT_EQ(image, pattern) << name;
    }
}

TEST(TSurfaceTest, OutlinesDrawEveryPixelOnce)
{
    TWhiteSurface s(8, 6);
    const TLineStyle xorRed{SurfaceRed, TPenStyle::psSolid, TPenMode::pmXor};
    // Right and bottom are exclusive, so the frame covers columns 1 to 6 and rows 1 to 4. A corner
    // drawn by both of its sides would turn white again.
    s.Frame({1, 1, 7, 5}, xorRed);
    s.Frame({0, 5, 4, 6}, xorRed); // one row
    s.Frame({7, 0, 8, 3}, xorRed); // one column
    s.Frame({5, 0, 5, 3}, xorRed); // empty
    s.Frame({3, 3, 2, 1}, xorRed); // inverted
    EXPECT_EQ(Picture(s),
              ".......#\n"
              ".#######\n"
              ".#....##\n"
              ".#....#.\n"
              ".######.\n"
              "####....\n");

    TWhiteSurface triangle(8, 6);
    const TPoint points[] = {{0, 0}, {6, 0}, {0, 5}};
    triangle.PolygonOutline(points, xorRed);
    // The corner at x 6 is lit although a line leaves out its last pixel, because the next side
    // starts there.
    EXPECT_EQ(Row(triangle, 0), "#######.");
    EXPECT_EQ(Row(triangle, 5), "#.......");
}

TEST(TSurfaceTest, DashPatternsRunOnAlongAPolyline)
{
    TWhiteSurface line(30, 2);
    TWhiteSurface polyline(30, 2);
    const TLineStyle dashDot{SurfaceRed, TPenStyle::psDashDot};
    line.Line({0, 0}, {30, 0}, dashDot);
    // The inner points fall into the first dash (4) and the first gap (11), so a pattern that
    // began again at a point would differ from the single line.
    const TPoint points[] = {{0, 0}, {4, 0}, {11, 0}, {30, 0}};
    polyline.Polyline(points, dashDot);
    // One period is 9 on, 6 off, 3 on and 6 off, 24 pixels in all; the last 6 belong to the next
    // dash.
    EXPECT_EQ(Row(line, 0), "#########......###......######");
    EXPECT_EQ(Row(polyline, 0), Row(line, 0));
    line.Line({0, 1}, {12, 1}, {SurfaceRed, TPenStyle::psDot});
    EXPECT_EQ(Row(line, 1), "###...###.....................");
    line.Line({0, 1}, {30, 1}, {SurfaceRed, TPenStyle::psClear});
    // The dotted line ended at x 12, so whatever appeared from there on would come from the clear
    // pen.
    EXPECT_EQ(Row(line, 1).substr(12), "..................");
}

TEST(TSurfaceTest, OriginAndClipApplyToEveryPrimitive)
{
    TWhiteSurface s(10, 6);
    // Adds (-2, 1) to the logical coordinates below; the clip rectangles are not moved by it.
    s.SetOrigin({-2, 1});
    const TRect clip[] = {{1, 1, 4, 3}, {6, 2, 8, 6}};
    s.SetClip(clip);
    // Reaches image columns -2 to 17 and rows -4 to 20, more than the whole image, so the picture
    // shows the clip alone.
    s.FillRect({0, -5, 20, 20}, SurfaceRed, TPenMode::pmCopy);
    // An empty list clips everything away; removing the clip takes ResetClip.
    s.SetClip({});
    s.SetPixel(3, 0, Green); // nothing may be drawn
    s.Line({0, 0}, {10, 0}, {Green});
    EXPECT_EQ(Picture(s),
              "..........\n"
              ".###......\n"
              ".###..##..\n"
              "......##..\n"
              "......##..\n"
              "......##..\n");
    s.ResetClip();
    s.IntersectClip({4, 2, 6, 3}); // logical: image pixels (2, 3) to (4, 4)
    // Logical x 3 is image column 1, outside the narrowed clip, while x 5 below is column 3 and
    // inside it.
    s.VerticalSpan(3, -10, 10, Green, TPenMode::pmCopy);
    s.VerticalSpan(5, -10, 10, Green, TPenMode::pmCopy);
    // Pixel takes logical coordinates as well: (5, 2) is image pixel (3, 3).
    EXPECT_EQ(s.Pixel(5, 2), Green);
    EXPECT_EQ(s.Pixel(4, 1), SurfaceRed); // image pixel (2, 2): outside the narrowed clip
    EXPECT_EQ(Row(s, 4), "......##..");
}

TEST(TSurfaceTest, ABatchOfVerticalSpansDrawsAsTheSpansOneByOne)
{
    std::vector<TColumnSpan> spans;
    for (std::int32_t x = -2; x < 70; ++x) {
        // Columns run from -2 to 69 on a width of 64, and some spans are inverted: x 7 goes from
        // 44 to 1 and draws nothing.
        spans.push_back({x, (x * 7) % 50 - 5, (x * 13) % 90});
        spans.push_back({x, 20, 21});
    }
    // Short and tall spans, overlapping: in XOR every overlap flips twice.
    for (const TPenMode mode : {TPenMode::pmCopy, TPenMode::pmXor}) {
        TWhiteSurface batch(64, 80);
        TWhiteSurface single(64, 80);
        batch.VerticalSpans(spans, SurfaceRed, mode);
        for (const TColumnSpan &span : spans) {
            single.VerticalSpan(span.X, span.Top, span.Bottom, SurfaceRed, mode);
        }
        EXPECT_EQ(batch.Image(), single.Image());
    }
}

// Spans of every height from none to beyond a band of rows, cut by the clip at both ends and
// moved by the origin, against their pixels set one at a time.
TEST(TSurfaceTest, VerticalSpansDrawTheirPixelsWithinOriginAndClip)
{
    std::vector<TColumnSpan> spans;
    for (std::int32_t h = 0; h <= 75; ++h) {
        const std::int32_t top = (h * 11) % 60 - 20;
        spans.push_back({h - 5, top, top + h});
        // Falls into the same column as the taller span of the next height, so the two overlap in
        // many columns and flip twice in XOR.
        spans.push_back({h - 4, 3, 3 + h});
    }
    spans.push_back({10, 30, 20}); // inverted: nothing
    // The rectangles overlap in columns 30 to 39 and rows 10 to 59, where a span must still act
    // only once.
    const std::vector<TRect> clip{{2, 3, 40, 60}, {30, 10, 75, 92}};
    for (const TPenMode mode : {TPenMode::pmCopy, TPenMode::pmXor}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TWhiteSurface drawn(80, 100);
        TWhiteSurface expected(80, 100);
        for (TSurface *s : {static_cast<TSurface *>(&drawn), static_cast<TSurface *>(&expected)}) {
            s->SetOrigin({4, 6});
            s->SetClip(clip);
        }
        drawn.VerticalSpans(spans, SurfaceRed, mode);
        for (const TColumnSpan &span : spans) {
            for (std::int32_t y = span.Top; y < span.Bottom; ++y) {
                // Goes through the same origin and clip, one pixel at a time, and so serves as the
                // reference. Inverted spans give this loop no steps.
                expected.SetPixel(span.X, y, SurfaceRed, mode);
            }
        }
        EXPECT_EQ(drawn.Image(), expected.Image());
    }
}

// Nothing is written outside the image, whatever the coordinates: the surface wraps rows
// of a larger buffer whose padding and guard rows must stay untouched.
TEST(TSurfaceTest, NothingIsWrittenOutsideTheImage)
{
    const std::vector<std::pair<const char *, std::function<void(TSurface &)>>> drawings = {
        {"diagonal",
         [](TSurface &s) {
             s.Line({HugeNegative, HugeNegative}, {Huge, Huge}, {SurfaceRed});
         }},
        {"steep",
         [](TSurface &s) {
             s.Line({-3, HugeNegative}, {150, Huge}, {SurfaceRed, TPenStyle::psDot, TPenMode::pmXor});
         }},
        {"flat",
         [](TSurface &s) {
             s.Line({HugeNegative, 5}, {Huge, 4}, {SurfaceRed});
         }},
        {"outside",
         [](TSurface &s) {
             // Stays at or above y -1 all the way and so never enters the image.
             s.Line({-50, -50}, {500, -1}, {SurfaceRed});
         }},
        {"frame",
         [](TSurface &s) {
             s.Frame({HugeNegative, HugeNegative, Huge, Huge}, {SurfaceRed});
         }},
        {"spans",
         [](TSurface &s) {
             s.HorizontalSpan(HugeNegative, Huge, 3, SurfaceRed, TPenMode::pmXor);
             s.VerticalSpan(Huge, HugeNegative, Huge, SurfaceRed, TPenMode::pmCopy);
             s.FillRect({HugeNegative, HugeNegative, Huge, Huge}, SurfaceRed, TPenMode::pmXor);
         }},
        {"origin",
         [](TSurface &s) {
             // The origin plus these coordinates leaves the 32-bit range, which must not wrap
             // round into the image.
             s.SetOrigin({Huge, HugeNegative});
             s.FillRect({HugeNegative, 0, Huge, Huge}, SurfaceRed, TPenMode::pmCopy);
             s.Line({HugeNegative, Huge}, {0, 0}, {SurfaceRed});
             s.SetPixel(Huge, Huge, SurfaceRed);
         }},
        {"transfers",
         [](TSurface &s) {
             // The surface's own image is the source here, with source corners far outside it.
             s.BlockTransfer(
                 {-20, -20, 200, 200}, TBlockOp::boSourceCopy, &s.Image(), {HugeNegative, -3});
             s.BlockTransfer({-20, -20, 200, 200}, TBlockOp::boSourceInvert, &s.Image(), {5, 5});
             s.ColorKeyCopy(
                 {HugeNegative, 0, Huge, 10}, s.Image(), {Huge, 0}, TCorner::coBottomRight);
             const QImage other = s.Image().copy();
             const TRect rects[] = {{HugeNegative, HugeNegative, Huge, Huge}, {90, -4, 120, 14}};
             s.BlockTransfers(rects, TBlockOp::boSourceInvert, &other);
             s.BlockTransfers(rects, TBlockOp::boBlackness);
         }},
    };
    constexpr int Width = 100;
    constexpr int Height = 10;
    // Counted in 32-bit words: 100 of a row belong to the image and 7 are padding.
    constexpr int Stride = Width + 7;
    constexpr int Guard = 3 * Stride;
    for (const auto &[name, draw] : drawings) {
        std::vector<std::uint32_t> buffer(Guard * 2 + Stride * Height, 0x12345678);
        // The image begins after three guard rows and draws straight into the buffer. QImage wants
        // the stride in bytes, hence the factor 4.
        QImage image(reinterpret_cast<uchar *>(buffer.data() + Guard),
                     Width,
                     Height,
                     Stride * 4,
                     QImage::Format_RGB32);
        TSurface s(image);
        draw(s);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            // Wraps to a huge value for words before the image, which the first condition below
            // catches before this value is used.
            const std::size_t inImage = i - Guard;
            // Guards before and after, and the padding of the rows: in row 0 that is words 421 to
            // 427, as the image starts at word 321.
            if (i < Guard || i >= Guard + Stride * Height || inImage % Stride >= Width) {
                ASSERT_EQ(buffer[i], 0x12345678u) << name << " wrote word " << i;
            }
        }
    }
}

TEST(TSurfaceTest, BlockTransfers)
{
    QImage sourceImage(4, 2, QImage::Format_RGB32);
    sourceImage.fill(qRgb(0, 0, 255));
    // The block's corner (1, 1) takes source (0, 0), so this red pixel lands on (2, 1).
    sourceImage.setPixel(1, 0, qRgb(255, 0, 0));
    const struct
    {
        TBlockOp Op;
        // Inverting by the source gives 008000 xor FF0000 = FF8000, inverting the destination
        // alone gives FF7FFF, and the top byte stays FF.
        std::uint32_t Expected; // pixel (2, 1): destination (0, 128, 0) under source (255, 0, 0)
    } cases[] = {
        {TBlockOp::boSourceCopy, 0xFFFF0000},
        {TBlockOp::boSourceInvert, 0xFFFF8000},
        {TBlockOp::boBlackness, 0xFF000000},
        {TBlockOp::boDestInvert, 0xFFFF7FFF},
    };
    for (const auto &c : cases) {
        QImage image(6, 3, QImage::Format_RGB32);
        image.fill(qRgb(0, 128, 0));
        TSurface s(image);
        s.BlockTransfer({1, 1, 6, 3}, c.Op, &sourceImage, {0, 0});
        EXPECT_EQ(image.pixel(2, 1), c.Expected) << static_cast<int>(c.Op);
        EXPECT_EQ(image.pixel(0, 0), 0xFF008000u); // outside the block
        // The block is 5 wide but the source only 4, so column 5 gets nothing. The other two
        // operations read no source and fill the whole block.
        if (c.Op == TBlockOp::boSourceCopy || c.Op == TBlockOp::boSourceInvert) {
            EXPECT_EQ(image.pixel(5, 1), 0xFF008000u); // beyond the source's width
        }
    }
    TSurface noSource(2, 2);
    EXPECT_THROW(noSource.BlockTransfer({0, 0, 2, 2}, TBlockOp::boSourceCopy), EArgumentException);
    // An indexed image is refused both as a source and as the image to draw on.
    QImage indexed(2, 2, QImage::Format_Indexed8);
    EXPECT_THROW(noSource.BlockTransfer({0, 0, 2, 2}, TBlockOp::boSourceCopy, &indexed),
                 EArgumentException);
    EXPECT_THROW(TSurface{indexed}, EArgumentException);
    QImage null;
    TSurface empty(null); // draws nothing
    empty.FillRect({0, 0, 5, 5}, Green, TPenMode::pmXor);
    empty.Line({0, 0}, {5, 5}, {Green});
    empty.BlockTransfer({0, 0, 2, 2}, TBlockOp::boSourceCopy, &sourceImage);
    // A position outside the image reads as black.
    EXPECT_EQ(empty.Pixel(0, 0), clBlack);
}

// Each rectangle of a batch reads the source at its own corner, as a transfer of that
// rectangle alone would, through the origin and the clip; overlaps act twice.
TEST(TSurfaceTest, ABatchOfTransfersDoesWhatItsRectanglesDoOneByOne)
{
    QImage opaque(30, 20, QImage::Format_RGB32);
    QImage translucent(30, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            opaque.setPixel(x, y, qRgb(x * 8, y * 12, 77));
            // Alpha 0x40 gives a source that is not opaque, for which batch and single transfers
            // have to agree too.
            translucent.setPixel(x, y, qRgba(y * 12, 90, x * 8, 0x40));
        }
    }
    // The first two overlap in (4, 6) to (9, 8), others reach beyond the source or the surface,
    // and the last one is empty.
    const std::vector<TRect> rects{
        {0, 0, 32, 8}, {4, 6, 9, 30}, {-5, -5, 3, 3}, {25, 15, 60, 40}, {10, 10, 10, 20}};
    const TRect clip[] = {{0, 0, 40, 12}, {0, 12, 20, 30}};
    for (const TBlockOp op : {TBlockOp::boSourceCopy,
                              TBlockOp::boSourceInvert,
                              TBlockOp::boBlackness,
                              TBlockOp::boDestInvert}) {
        for (const QImage *source : {&opaque, &translucent}) {
            TWhiteSurface batch(40, 30);
            TWhiteSurface single(40, 30);
            for (TSurface *s :
                 {static_cast<TSurface *>(&batch), static_cast<TSurface *>(&single)}) {
                // Gives the inverting operations more than plain white to work on; drawn before
                // the clip and origin are set, so it crosses the whole surface.
                s->Line({0, 29}, {39, 0}, {SurfaceRed});
                s->SetClip(clip);
                s->SetOrigin({2, 1});
            }
            batch.BlockTransfers(rects, op, source);
            for (const TRect &r : rects) {
                // The rectangle's own corner serves as the source corner, which is the rule the
                // batch follows by itself.
                single.BlockTransfer(r, op, source, {r.Left, r.Top});
            }
            EXPECT_EQ(batch.Image(), single.Image())
                << static_cast<int>(op) << (source == &opaque ? " opaque" : " translucent");
        }
    }
    TSurface noSource(2, 2);
    EXPECT_THROW(noSource.BlockTransfers(rects, TBlockOp::boSourceInvert), EArgumentException);
}

TEST(TSurfaceTest, OverlappingCopyWithinOneSurfaceMovesTheBlockWhole)
{
    TWhiteSurface s(8, 1);
    s.HorizontalSpan(0, 3, 0, SurfaceRed, TPenMode::pmCopy);
    // Source and target overlap by 6 pixels. Copying from left to right without care would spread
    // the first red pixel over the row.
    s.BlockTransfer({1, 0, 8, 1}, TBlockOp::boSourceCopy, &s.Image(), {0, 0});
    EXPECT_EQ(Row(s, 0), "####....");
    // Now the block moves left, the opposite overlap. Source columns 2 and 3 are red and become
    // columns 0 and 1; column 6 would need source column 8, which does not exist, and stays as it
    // was.
    s.BlockTransfer({0, 0, 7, 1}, TBlockOp::boSourceCopy, &s.Image(), {2, 0});
    EXPECT_EQ(Row(s, 0), "##......");
}

TEST(TSurfaceTest, ColorKeyCopyLeavesOutTheCornerColour)
{
    QImage sprite(3, 2, QImage::Format_RGB32);
    sprite.fill(qRgb(0, 255, 0));
    sprite.setPixel(1, 0, qRgb(255, 0, 0));
    sprite.setPixel(2, 1, qRgb(0, 0, 0));
    const struct
    {
        TCorner Corner;
        const char *Row0;
        const char *Row1;
    } cases[] = {
        {TCorner::coTopLeft, ".#.", "..#"},
        {TCorner::coBottomRight, "###", "##."},
    };
    for (const auto &c : cases) {
        TWhiteSurface s(3, 2);
        s.ColorKeyCopy({0, 0, 3, 2}, sprite, {0, 0}, c.Corner);
        EXPECT_EQ(Row(s, 0), c.Row0);
        EXPECT_EQ(Row(s, 1), c.Row1);
    }
}

TEST(SystemColorsTest, SystemColoursDrawInTheirTableColours)
{
    TSurface s(2, 1);
    s.SetPixel(0, 0, clBtnFace);
    // The surface holds the resolved colour; the system colour's own value cannot be read back.
    EXPECT_EQ(s.Pixel(0, 0), ColorToRGB(clBtnFace));
    EXPECT_NE(ColorToRGB(clBtnFace), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(clSystemColor | 0xFF), clBlack); // not in the table
    // The top byte is dropped when it does not mark a system colour.
    EXPECT_EQ(ColorToRGB(0x02123456), 0x123456u);
    // A TColor keeps red in its low byte and an image pixel has it above green and blue, so the
    // bytes change places and alpha becomes FF.
    EXPECT_EQ(RgbToPixel(0x00123456), 0xFF563412u);
    EXPECT_EQ(PixelToColor(0x00563412), 0x123456u);
}

} // namespace
} // namespace kelvara
