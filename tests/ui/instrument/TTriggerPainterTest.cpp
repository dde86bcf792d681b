/*
 * Draws shaded lines, triangles, polygons and dotted lines into a small black image and checks
 * single pixels of the result. The fixture owns the image, a canvas on it and the shadow lines
 * that draw through that canvas; the painters are local to their tests and borrow the last two.
 * Lines are stateful: a move sets the current point, and each line starts there and leaves it at
 * its own end. Several tests therefore check what one segment does to the next.
 */
#include "ui/instrument/TShadowLines.h"
#include "ui/instrument/TTriggerPainter.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>

namespace kelvara {
namespace {

constexpr TColor Background = ColorFromRGB(0, 0, 0);

class TriggerPainterTest : public ::testing::Test
{
protected:
    TriggerPainterTest() : FImage(48, 48, QImage::Format_RGB32), FCanvas(FImage)
    {
        // A QImage made from a size alone has undefined contents. The black fill gives untouched
        // pixels a known colour, Background.
        FImage.fill(Qt::black);
    }

    TColor Shade(TShadowColor which) const { return FLines.Color(which); }

    // The order of these members matters: the canvas is constructed from the image, and the shadow
    // lines take the canvas's address.
    QImage FImage;
    TCanvas FCanvas;
    TShadowLines FLines{&FCanvas};
};

TEST_F(TriggerPainterTest, LineToTheCurrentPointColoursItAndItsNeighbours)
{
    using enum TShadowColor;
    FLines.MoveTo(10, 10, false);
    // A line of no length is shaded like a downward one, with the highlight to the left and the
    // shadow to the right.
    FLines.LineTo(10, 10, false);
    EXPECT_EQ(FCanvas.Pixel(10, 10), Shade(scNormal));
    EXPECT_EQ(FCanvas.Pixel(9, 10), Shade(scHighlight));
    EXPECT_EQ(FCanvas.Pixel(11, 10), Shade(scShadow));
}

TEST_F(TriggerPainterTest, RightThenDownKeepsTheFirstBandAndSetsOneCornerPixel)
{
    using enum TShadowColor;
    FLines.MoveTo(10, 10, true);
    FLines.LineTo(20, 10, false);
    FLines.LineTo(20, 20, true);
    for (std::int32_t x = 10; x <= 20; ++x) {
        EXPECT_EQ(FCanvas.Pixel(x, 9), Shade(scHighlight)) << x;
        EXPECT_EQ(FCanvas.Pixel(x, 10), Shade(scNormal)) << x;
    }
    // The downward segment's highlight lies at x = 19 but starts only at y = 12, so the first
    // segment's shadow at y = 11 survives.
    EXPECT_EQ(FCanvas.Pixel(19, 11), Shade(scShadow));
    EXPECT_EQ(FCanvas.Pixel(19, 12), Shade(scHighlight));
    EXPECT_EQ(FCanvas.Pixel(21, 15), Shade(scShadow));
    // Rounded start and end.
    EXPECT_EQ(FCanvas.Pixel(9, 10), Shade(scShadow));
    EXPECT_EQ(FCanvas.Pixel(20, 21), Shade(scShadow));
    std::int32_t corners = 0;
    for (std::int32_t y = 0; y < FImage.height(); ++y) {
        for (std::int32_t x = 0; x < FImage.width(); ++x) {
            corners += FCanvas.Pixel(x, y) == Shade(scCorner) ? 1 : 0;
        }
    }
    EXPECT_EQ(corners, 1);
    // The corner pixel sits diagonally outside the turn at (20, 10), and the count above shows
    // that it is the only one.
    EXPECT_EQ(FCanvas.Pixel(21, 9), Shade(scCorner));
}

TEST_F(TriggerPainterTest, MoveToBetweenSegmentsStartsANewLine)
{
    using enum TShadowColor;
    FLines.MoveTo(10, 10, false);
    FLines.LineTo(20, 10, false);
    // The move goes to the point where the line already is, yet it still breaks the join. Without
    // it, (19, 10) would keep the first segment's normal colour, as in the test before.
    FLines.MoveTo(20, 10, false);
    FLines.LineTo(20, 20, false);
    EXPECT_NE(FCanvas.Pixel(21, 9), Shade(scCorner));
    // The new line's highlight runs from its start, over the first segment's band.
    EXPECT_EQ(FCanvas.Pixel(19, 10), Shade(scHighlight));
}

TEST_F(TriggerPainterTest, ScreenSymbolLinesExchangeXAndYAndArePenWide)
{
    using enum TShadowColor;
    TTriggerPainterScreen painter;
    painter.SetCanvas(&FCanvas);
    painter.SetShadowLines(&FLines);
    painter.SetSwitchXY(true);
    EXPECT_EQ(painter.PenWidth(), 3);
    painter.MoveTo3d(5, 30, false);
    painter.LineTo3d(15, 30, false);
    // Drawn downward at x = 30.
    EXPECT_EQ(FCanvas.Pixel(30, 5), Shade(scNormal));
    EXPECT_EQ(FCanvas.Pixel(30, 15), Shade(scNormal));
    EXPECT_EQ(FCanvas.Pixel(29, 10), Shade(scHighlight));
    EXPECT_EQ(FCanvas.Pixel(31, 10), Shade(scShadow));
    // (15, 30) is where the line would have ended without the exchange.
    EXPECT_EQ(FCanvas.Pixel(15, 30), Background);
}

TEST_F(TriggerPainterTest, ScreenTrianglesAreLitFromTheTopLeft)
{
    using enum TShadowColor;
    TTriggerPainterScreen painter;
    painter.SetCanvas(&FCanvas);
    painter.SetShadowLines(&FLines);
    painter.SetAbsoluteLeft(10);
    // Left 10 and width 9 span x = 10 to 18, with the tip at x = 14. Halfway between base and tip
    // the edges are at x = 12 and 16, which are the columns checked at y = 15 and y = 39.
    painter.SetWidth(9);
    // Pointing down: white outline, grey right edge.
    painter.Triangle(10, 20);
    EXPECT_EQ(FCanvas.Pixel(12, 10), Shade(scHighlight));
    EXPECT_EQ(FCanvas.Pixel(14, 14), Shade(scNormal));
    EXPECT_EQ(FCanvas.Pixel(16, 15), Shade(scShadow));
    EXPECT_EQ(FCanvas.Pixel(12, 15), Shade(scHighlight));
    // Pointing up: grey outline, white left edge.
    painter.Triangle(44, 34);
    EXPECT_EQ(FCanvas.Pixel(16, 44), Shade(scShadow));
    EXPECT_EQ(FCanvas.Pixel(12, 39), Shade(scHighlight));
    EXPECT_EQ(FCanvas.Pixel(16, 39), Shade(scShadow));
    EXPECT_EQ(FCanvas.Pen.Width, 1);
}

TEST_F(TriggerPainterTest, PolygonExchangesTheCallersPoints)
{
    TTriggerPainterScreen painter;
    painter.SetCanvas(&FCanvas);
    painter.SetSwitchXY(true);
    std::array<TPoint, 3> points{TPoint{1, 20}, TPoint{5, 20}, TPoint{3, 30}};
    painter.PolygonEx(points);
    // The exchange is done in the caller's array, so passing the same array a second time would
    // turn the points back.
    EXPECT_EQ(points[0], (TPoint{20, 1}));
    EXPECT_EQ(points[2], (TPoint{30, 3}));
    EXPECT_EQ(FCanvas.Pixel(20, 1), FCanvas.Pen.Color);
}

TEST_F(TriggerPainterTest, PrintedDottedLinesAreDotsTwoPenWidthsApart)
{
    TTriggerPainterPrint painter;
    painter.SetCanvas(&FCanvas);
    FCanvas.Pen.Color = clWhite;
    FCanvas.Pen.Width = 3;
    FCanvas.Pen.Style = TPenStyle::psDot;
    painter.MoveToEx(10, 20);
    painter.LineToEx(30, 20);
    // With a pen 3 wide the dots are 6 apart, starting on the first point: 10, 16, 22 and 28.
    for (const std::int32_t x : {10, 16, 22, 28}) {
        EXPECT_EQ(FCanvas.Pixel(x, 20), clWhite) << x;
    }
    for (const std::int32_t x : {13, 19, 25, 31}) {
        EXPECT_EQ(FCanvas.Pixel(x, 20), Background) << x;
    }
    // Drawing the dots must leave the caller's pen style as it was.
    EXPECT_EQ(FCanvas.Pen.Style, TPenStyle::psDot);
    // Vertical, with X and Y exchanged.
    painter.SetSwitchXY(true);
    painter.MoveToEx(30, 40);
    painter.LineToEx(36, 40);
    EXPECT_EQ(FCanvas.Pixel(40, 30), clWhite);
    EXPECT_EQ(FCanvas.Pixel(40, 33), Background);
    // The second dot would fall on 36, the end of the line, and the end point itself is not drawn.
    EXPECT_EQ(FCanvas.Pixel(40, 36), Background);
}

TEST_F(TriggerPainterTest, PrintedSlantedDottedLineOnlyMoves)
{
    TTriggerPainterPrint painter;
    painter.SetCanvas(&FCanvas);
    FCanvas.Pen.Color = clWhite;
    FCanvas.Pen.Style = TPenStyle::psDot;
    painter.MoveToEx(5, 5);
    painter.LineToEx(25, 40);
    // The whole image is compared, so a stray pixel anywhere fails the test.
    EXPECT_EQ(FImage, [] {
        QImage blank(48, 48, QImage::Format_RGB32);
        blank.fill(Qt::black);
        return blank;
    }());
    // The next dotted segment starts at the slanted one's end.
    painter.LineToEx(25, 45);
    EXPECT_EQ(FCanvas.Pixel(25, 40), clWhite);
    // A solid pen draws the line itself.
    FCanvas.Pen.Style = TPenStyle::psSolid;
    painter.LineToEx(35, 45);
    EXPECT_EQ(FCanvas.Pixel(30, 45), clWhite);
}

} // namespace
} // namespace kelvara
