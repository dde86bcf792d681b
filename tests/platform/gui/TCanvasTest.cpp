#include "platform/gui/TCanvas.h"

#include <QImage>

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

constexpr TColor Red = ColorFromRGB(255, 0, 0);
constexpr TColor Blue = ColorFromRGB(0, 0, 255);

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

    QImage FImage{16, 16, QImage::Format_RGB32};
    TCanvas FCanvas{FImage};
};

TEST_F(TCanvasTest, LinesLeaveOutTheirLastPixel)
{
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
    FCanvas.SetPixel(2, 1, clWhite);
    backwards.SetPixel(13, 6, clWhite);
    EXPECT_EQ(FImage, other);
}

TEST_F(TCanvasTest, LinesAreClippedWithoutWalkingTheirWholeLength)
{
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
    MaskedCopy(dest, {1, 0}, {4, 1}, source, {0, 0}, mask, {0, 0});
    EXPECT_EQ(dest.pixel(0, 0), qRgb(255, 255, 255)); // outside the copied block
    EXPECT_EQ(dest.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(dest.pixel(2, 0), qRgb(255, 255, 255));
    EXPECT_EQ(dest.pixel(3, 0), qRgb(255, 0, 0));
}

} // namespace
} // namespace kelvara
