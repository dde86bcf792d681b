/*
 * Draws on small in-memory images and recorded pictures, then reads pixels back to pin down exact
 * coverage: which line ends are drawn, which rectangle edges are exclusive, how clip, origin and
 * pen mode act. Some cases compare two images drawn in different ways, others reduce an image to
 * the box of its changed pixels. Target images start out in a known plain colour, since untouched
 * pixels are recognised by it.
 */
#include "platform/gui/TCanvas.h"

#include "platform/gui/SystemColors.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRegion>

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

constexpr TColor Red = ColorFromRGB(255, 0, 0);
constexpr TColor Blue = ColorFromRGB(0, 0, 255);

// Gives a test a fresh white 16x16 image and a canvas on it with a red pen, so that whatever
// differs from white was drawn by the test.
class TCanvasTest : public ::testing::Test
{
protected:
    TCanvasTest()
    {
        FImage.fill(Qt::white);
        FCanvas.Pen.Color = Red;
    }

    // The image as rows of "." (white) and "#" (any other colour).
    std::string Picture(int width, int height) const
    {
        std::string rows;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                rows += FCanvas.Pixel(x, y) == clWhite ? '.' : '#';
            }
            rows += '\n';
        }
        return rows;
    }

    // Declared before the canvas: members are built in order and destroyed in reverse, so the
    // image outlives the canvas drawing on it.
    QImage FImage{16, 16, QImage::Format_RGB32};
    TCanvas FCanvas{FImage};
};

TEST_F(TCanvasTest, LinesLeaveOutTheirLastPixel)
{
    // Four steps right and two down colour (1,1), (2,1), (3,2) and (4,2); the end (5,3) stays
    // white but becomes the pen position.
    FCanvas.MoveTo(1, 1);
    FCanvas.LineTo(5, 3);
    EXPECT_EQ(FCanvas.PenPos(), (TPoint{5, 3}));
    FCanvas.MoveTo(0, 5);
    FCanvas.LineTo(0, 7);
    EXPECT_EQ(Picture(7, 8),
              ".......\n"
              ".##....\n"
              "...##..\n"
              ".......\n"
              ".......\n"
              "#......\n"
              "#......\n"
              ".......\n");
    EXPECT_EQ(FCanvas.Pixel(1, 1), Red);
}

TEST_F(TCanvasTest, LinesDrawnBackwardsCoverTheSamePixelsButTheirEnds)
{
    QImage other(16, 16, QImage::Format_RGB32);
    other.fill(Qt::white);
    TCanvas backwards(other);
    backwards.Pen.Color = Red;
    FCanvas.MoveTo(2, 1);
    FCanvas.LineTo(13, 6);
    backwards.MoveTo(13, 6);
    backwards.LineTo(2, 1);
    // Each direction omits its own end point, so the forward line lacks (13,6) and the backward
    // one lacks (2,1). Whitening the start of each line leaves just the pixels between, which must
    // match.
    FCanvas.SetPixel(2, 1, clWhite);
    backwards.SetPixel(13, 6, clWhite);
    EXPECT_EQ(FImage, other);
}

TEST_F(TCanvasTest, LinesAreClippedWithoutWalkingTheirWholeLength)
{
    // The span is 4,000,000,000 pixels, beyond a 32-bit signed integer, so a length computed in
    // that type would overflow.
    FCanvas.MoveTo(-2000000000, 3);
    FCanvas.LineTo(2000000000, 3);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(FCanvas.Pixel(x, 3), Red);
    }
    FCanvas.Pen.Style = TPenStyle::psClear;
    FCanvas.MoveTo(0, 0);
    FCanvas.LineTo(10, 0);
    EXPECT_EQ(FCanvas.Pixel(0, 0), clWhite);
    EXPECT_EQ(FCanvas.PenPos(), (TPoint{10, 0}));
}

TEST_F(TCanvasTest, FilledShapesAndText)
{
    FCanvas.Brush.Color = Blue;
    const TPoint square[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    FCanvas.Polygon(square);
    EXPECT_EQ(FCanvas.Pixel(5, 5), Blue);
    EXPECT_EQ(FCanvas.Pixel(2, 2), Red);
    EXPECT_EQ(FCanvas.Pixel(10, 10), clWhite);

    QImage wide(120, 30, QImage::Format_RGB32);
    wide.fill(Qt::white);
    TCanvas text(wide);
    text.Font.Height = 16;
    const TPoint extent = text.TextExtent(u"Kelvara");
    EXPECT_GT(extent.X, 30);
    EXPECT_GE(extent.Y, 16);
    EXPECT_LT(extent.Y, 30);
    EXPECT_EQ(text.TextExtent(u"").X, 0);
    text.Brush.Color = Blue;
    text.TextOut(2, 2, u"Kelvara");
    EXPECT_EQ(text.Pixel(2, 2), Blue); // opaque background
    EXPECT_EQ(text.Pixel(2 + extent.X + 1, 2), clWhite);
}

TEST(MaskedCopyTest, MaskOneKeepsTheDestination)
{
    QImage dest(4, 1, QImage::Format_RGB32);
    dest.fill(Qt::white);
    QImage source(4, 1, QImage::Format_RGB32);
    source.fill(Qt::red);
    QImage mask(4, 1, QImage::Format_Mono);
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    for (int x = 0; x < 4; ++x) {
        mask.setPixel(x, 0, x % 2);
    }
    // The block starts at x = 1 in the destination, so mask pixels 0, 1 and 2 (values 0, 1, 0)
    // govern destination pixels 1, 2 and 3: copied, kept, copied. The fourth column would land at
    // x = 4, outside the image, and has to be cut off.
    MaskedCopy(dest, {1, 0}, {4, 1}, source, {0, 0}, mask, {0, 0});
    EXPECT_EQ(dest.pixel(0, 0), qRgb(255, 255, 255)); // outside the copied block
    EXPECT_EQ(dest.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(dest.pixel(2, 0), qRgb(255, 255, 255));
    EXPECT_EQ(dest.pixel(3, 0), qRgb(255, 0, 0));
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

// The pixels of a white image that are no longer white, as a box (empty when none).
QRect DrawnBox(const QImage &image)
{
    // A null QRect united with a pixel gives that pixel's own rectangle, so no first-pixel case is
    // needed.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(CanvasBackendsTest, XorLinesThroughTheCanvasAreTheKernelsPixels)
{
    QImage byCanvas = WhiteImage(40, 30);
    QImage byKernel = byCanvas.copy();
    TCanvas canvas(byCanvas);
    canvas.Pen = {Red, 1, TPenStyle::psDashDot, TPenMode::pmXor};
    const TPoint points[] = {{1, 1}, {38, 12}, {3, 28}, {20, 2}};
    canvas.Polyline(points);
    canvas.MoveTo(0, 29);
    canvas.LineTo(39, 0);
    TSurface kernel(byKernel);
    kernel.Polyline(points, {Red, TPenStyle::psDashDot, TPenMode::pmXor});
    kernel.Line({0, 29}, {39, 0}, {Red, TPenStyle::psDashDot, TPenMode::pmXor});
    EXPECT_EQ(byCanvas, byKernel);
    // Guards against both images matching merely because nothing was drawn.
    EXPECT_NE(byCanvas, WhiteImage(40, 30));
}

TEST(CanvasBackendsTest, TextStaysInsideItsExtent)
{
    QImage image = WhiteImage(200, 60);
    TCanvas canvas(image);
    // Without a background fill, the changed pixels are the glyphs themselves.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Font.Height = 20;
    canvas.TextOut(7, 9, u"Kelvara Wgjy");
    const TPoint extent = canvas.TextExtent(u"Kelvara Wgjy");
    const QRect drawn = DrawnBox(image);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(QRect(7, 9, extent.X, extent.Y).contains(drawn))
        << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
}

TEST(CanvasBackendsTest, APictureRecordsAnXorLineAsACopyLine)
{
    QPicture picture;
    {
        // The canvas must be gone before the picture is replayed, as a QPicture is complete only
        // when its painter has ended.
        TCanvas canvas(picture);
        canvas.Pen = {Red, 1, TPenStyle::psSolid, TPenMode::pmXor};
        canvas.MoveTo(2, 5);
        canvas.LineTo(30, 5);
    }
    QImage replay = WhiteImage(40, 10);
    {
        QPainter painter(&replay);
        painter.drawPicture(0, 0, picture);
    }
    // A real xor of red over white would give (0,255,255); plain red shows that the line was
    // copied.
    EXPECT_EQ(replay.pixel(15, 5), qRgb(255, 0, 0));
    EXPECT_EQ(replay.pixel(15, 7), qRgb(255, 255, 255));
}

TEST(CanvasBackendsTest, OriginAndClipAreSavedAndRestored)
{
    QImage image = WhiteImage(20, 10);
    TCanvas canvas(image);
    canvas.Brush.Color = Blue;
    const TCanvasState saved = canvas.SaveState();
    canvas.SetOrigin({5, 2});
    canvas.IntersectClipRect({0, 0, 3, 3});
    // The clip is given relative to the origin, so 3x3 at (0,0) becomes 3x3 at (5,2), and the
    // oversized fill is cut down to that.
    canvas.FillRect({-10, -10, 100, 100});
    EXPECT_EQ(DrawnBox(image), QRect(5, 2, 3, 3));
    canvas.RestoreState(saved);
    EXPECT_EQ(canvas.Origin(), (TPoint{0, 0}));
    // Pixel (0,0) lies outside the earlier clip, so painting it shows that the clip was lifted as
    // well as the origin reset.
    canvas.FillRect({0, 0, 1, 1});
    EXPECT_EQ(canvas.Pixel(0, 0), Blue);
    QPicture picture;
    TCanvas onDevice(picture);
    // On a recording device the saved state holds an optional clip; restoring a state without one
    // must remove the clip, not leave an empty one.
    const TCanvasState none = onDevice.SaveState();
    onDevice.SetOrigin({1, 1});
    onDevice.IntersectClipRect({0, 0, 4, 4});
    EXPECT_TRUE(onDevice.SaveState().Clip.has_value());
    onDevice.RestoreState(none);
    EXPECT_FALSE(onDevice.SaveState().Clip.has_value());
}

TEST(CanvasBackendsTest, RectanglesOutlineWithThePenAndFillWithTheBrush)
{
    QImage image = WhiteImage(10, 8);
    TCanvas canvas(image);
    canvas.Brush.Color = Blue;
    canvas.Pen.Color = Red;
    canvas.Rectangle({1, 1, 6, 5});
    EXPECT_EQ(canvas.Pixel(1, 1), Red);
    // Right and bottom are exclusive, so the outline of {1,1,6,5} has its last pixel at (5,4).
    EXPECT_EQ(canvas.Pixel(5, 4), Red);
    EXPECT_EQ(canvas.Pixel(3, 2), Blue);
    EXPECT_EQ(canvas.Pixel(6, 5), clWhite);
    const QImage before = image.copy();
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Pen.Mode = TPenMode::pmXor;
    // Xor undoes itself when repeated, and the clear brush keeps the interior out of it, so two
    // identical calls must leave the image as it was.
    canvas.Rectangle({0, 0, 9, 7});
    canvas.Rectangle({0, 0, 9, 7});
    EXPECT_EQ(image, before);
}

TEST(CanvasBackendsTest, DrawTextAlignsWrapsAndMeasures)
{
    QImage image = WhiteImage(200, 80);
    TCanvas canvas(image);
    canvas.Brush.Style = TBrushStyle::bsClear;
    const std::u16string_view text = u"Measure";
    const TPoint extent = canvas.TextExtent(text);
    // DT_CALCRECT keeps left and top and moves right and bottom to fit the text; the return value
    // is the text height.
    TRect calc{10, 10, 10, 10};
    EXPECT_EQ(canvas.DrawText(text, calc, DT_SINGLELINE | DT_CALCRECT), extent.Y);
    EXPECT_EQ(calc, (TRect{10, 10, 10 + extent.X, 10 + extent.Y}));
    EXPECT_EQ(DrawnBox(image), QRect()); // measuring draws nothing

    TRect right{0, 0, 200, 40};
    canvas.DrawText(text, right, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    const QRect drawn = DrawnBox(image);
    EXPECT_GT(drawn.left(), 200 - extent.X - 2);
    EXPECT_GT(drawn.top(), (40 - extent.Y) / 2 - 1);

    // Wide enough for one word but not two, so three words need at least three lines.
    TRect narrow{0, 0, extent.X + 4, 0};
    canvas.DrawText(u"Measure Measure Measure", narrow, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(narrow.Height(), 3 * extent.Y);
    TRect prefixed{0, 0, 0, 0};
    TRect plain{0, 0, 0, 0};
    canvas.DrawText(u"&&Save", prefixed, DT_CALCRECT);
    canvas.DrawText(u"&&Save", plain, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_LT(prefixed.Width(), plain.Width()); // "&&" shows as one "&"
}

TEST(DrawEdgeTest, RingsAndSidesInTheSystemColours)
{
    const TColor light = ColorToRGB(cl3DLight);
    const TColor dark = ColorToRGB(cl3DDkShadow);
    const TColor highlight = ColorToRGB(clBtnHighlight);
    const TColor shadow = ColorToRGB(clBtnShadow);
    const TColor none = ColorFromRGB(1, 2, 3);
    // The single-ring edges leave the inner ring untouched, the EDGE_ pairs colour both, and the
    // last case draws just the two sides named in its flags.
    const struct
    {
        std::uint32_t Edge;
        std::uint32_t Flags;
        // Middles of the top, left, bottom and right sides, outermost ring then one inside.
        TColor Outer[4];
        TColor Inner[4];
    } cases[] = {
        {BDR_RAISEDINNER,
         BF_RECT,
         {highlight, highlight, shadow, shadow},
         {none, none, none, none}},
        {BDR_RAISEDOUTER, BF_RECT, {light, light, dark, dark}, {none, none, none, none}},
        {BDR_SUNKENOUTER,
         BF_RECT,
         {shadow, shadow, highlight, highlight},
         {none, none, none, none}},
        {BDR_SUNKENINNER, BF_RECT, {dark, dark, light, light}, {none, none, none, none}},
        {EDGE_RAISED, BF_RECT, {light, light, dark, dark}, {highlight, highlight, shadow, shadow}},
        {EDGE_SUNKEN, BF_RECT, {shadow, shadow, highlight, highlight}, {dark, dark, light, light}},
        {EDGE_RAISED,
         BF_LEFT | BF_BOTTOM,
         {none, light, dark, none},
         {none, highlight, shadow, none}},
    };
    for (const auto &c : cases) {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(RgbToPixel(none));
        TCanvas canvas(image);
        DrawEdge(canvas, {0, 0, 20, 20}, c.Edge, c.Flags);
        // The rectangle ends at 20 exclusive, so the outer ring lies on 0 and 19 and the inner one
        // on 1 and 18.
        const TPoint outer[] = {{10, 0}, {0, 10}, {10, 19}, {19, 10}};
        const TPoint inner[] = {{10, 1}, {1, 10}, {10, 18}, {18, 10}};
        for (int side = 0; side < 4; ++side) {
            EXPECT_EQ(canvas.Pixel(outer[side].X, outer[side].Y), c.Outer[side])
                << c.Edge << " side " << side;
            EXPECT_EQ(canvas.Pixel(inner[side].X, inner[side].Y), c.Inner[side])
                << c.Edge << " side " << side;
        }
    }
    // Diagonals ending at the top take the highlight, those ending at the bottom the shadow.
    const struct
    {
        std::uint32_t Flags;
        TPoint Middle;
        TColor Expected;
    } diagonals[] = {
        {BF_DIAGONAL_ENDTOPRIGHT, {10, 10}, highlight},
        {BF_DIAGONAL_ENDTOPLEFT, {10, 10}, highlight},
        {BF_DIAGONAL_ENDBOTTOMRIGHT, {10, 10}, shadow},
        {BF_DIAGONAL_ENDBOTTOMLEFT, {10, 10}, shadow},
    };
    for (const auto &d : diagonals) {
        // An odd size puts (10,10) exactly in the centre, where both diagonals cross.
        QImage image(21, 21, QImage::Format_RGB32);
        image.fill(RgbToPixel(none));
        TCanvas canvas(image);
        DrawEdge(canvas, {0, 0, 21, 21}, BDR_RAISEDINNER, d.Flags);
        EXPECT_EQ(canvas.Pixel(d.Middle.X, d.Middle.Y), d.Expected) << d.Flags;
        EXPECT_EQ(canvas.Pixel(10, 0), none) << d.Flags; // no sides
    }
}

TEST(RoundRectRegionTest, CutsTheCornersOnly)
{
    // The region covers x 10 to 109 and y 10 to 59; the middles of its sides belong to it while
    // the four corner pixels are rounded away.
    const QRegion region = RoundRectRegion({10, 10, 110, 60}, 20, 20);
    for (const QPoint inside :
         {QPoint(60, 35), QPoint(10, 35), QPoint(109, 35), QPoint(60, 10), QPoint(60, 59)}) {
        EXPECT_TRUE(region.contains(inside)) << inside.x() << "," << inside.y();
    }
    for (const QPoint outside :
         {QPoint(10, 10), QPoint(109, 10), QPoint(10, 59), QPoint(109, 59), QPoint(110, 35)}) {
        EXPECT_FALSE(region.contains(outside)) << outside.x() << "," << outside.y();
    }
    EXPECT_TRUE(RoundRectRegion({5, 5, 5, 9}, 4, 4).isEmpty());
}

} // namespace
} // namespace kelvara
