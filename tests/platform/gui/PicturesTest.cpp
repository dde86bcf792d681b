/*
 * Exercises image resampling, SVG rendering and the clipboard helpers by reading back pixels,
 * sizes and text. Inputs are small synthetic images whose right answers follow from arithmetic,
 * and bad input is checked for the kind of failure it gives: a null image or an exception. The
 * clipboard test reads back through QGuiApplication, so an application object has to exist before
 * it runs.
 */
#include "platform/gui/Pictures.h"

#include "platform/rtl/Exception.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

TEST(PicturesTest, HermiteResamplingKeepsAUniformImageUniformAtEveryFactor)
{
    // Sizes cover both reduction and enlargement of the 100x60 source, the unchanged size, and
    // uneven factors such as 173/100.
    const struct
    {
        int Width;
        int Height;
    } sizes[] = {{1, 1}, {3, 2}, {25, 15}, {33, 59}, {100, 60}, {173, 97}, {400, 240}};
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        QImage source(100, 60, format);
        source.fill(qRgba(200, 37, 91, format == QImage::Format_ARGB32 ? 120 : 255));
        for (const auto &size : sizes) {
            const QImage result = ResampleHermite(source, size.Width, size.Height);
            ASSERT_EQ(result.size(), QSize(size.Width, size.Height));
            for (int y = 0; y < result.height(); ++y) {
                for (int x = 0; x < result.width(); ++x) {
                    const QRgb expected = source.pixel(0, 0);
                    const QRgb actual = result.pixel(x, y);
                    // The differences of the four channels are summed, so 3 is the rounding
                    // allowance for a whole pixel, not for one channel.
                    ASSERT_LE(std::abs(qRed(actual) - qRed(expected))
                                  + std::abs(qGreen(actual) - qGreen(expected))
                                  + std::abs(qBlue(actual) - qBlue(expected))
                                  + std::abs(qAlpha(actual) - qAlpha(expected)),
                              3)
                        << size.Width << "x" << size.Height << " at " << x << "," << y << " format "
                        << format;
                }
            }
        }
    }
}

TEST(PicturesTest, HermiteReductionAveragesAndEnlargementKeepsTheEnds)
{
    QImage stripes(8, 1, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x) {
        stripes.setPixel(x, 0, x % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    const QImage half = ResampleHermite(stripes, 4, 1);
    for (int x = 0; x < 4; ++x) {
        // Going from 8 to 4 pixels, an even mix of black and white gives (0 + 255) / 2 = 127.5;
        // the margin leaves room for unequal weights.
        EXPECT_NEAR(qRed(half.pixel(x, 0)), 127.5, 30) << x;
    }
    QImage ends(2, 1, QImage::Format_RGB32);
    ends.setPixel(0, 0, qRgb(0, 0, 0));
    ends.setPixel(1, 0, qRgb(255, 255, 255));
    const QImage wide = ResampleHermite(ends, 8, 1);
    EXPECT_EQ(qRed(wide.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(wide.pixel(7, 0)), 255);
    for (int x = 1; x < 8; ++x) {
        EXPECT_GE(qRed(wide.pixel(x, 0)), qRed(wide.pixel(x - 1, 0)));
    }
    // A zero size or a null source gives a null image, while a negative size is an error.
    EXPECT_TRUE(ResampleHermite(ends, 0, 5).isNull());
    EXPECT_TRUE(ResampleHermite(QImage(), 4, 4).isNull());
    EXPECT_THROW(ResampleHermite(ends, -1, 5), EArgumentException);
}

TEST(PicturesTest, VectorImagesAreRenderedOnTheirBackground)
{
    const char *svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">
                          <rect x="0" y="0" width="10" height="10" fill="#0000ff"/></svg>)";
    // The 20x10 document is doubled to 40x20, so the blue half ends at x = 20: x = 5 is inside it
    // and x = 35 is on the background.
    const QImage image = RenderVectorImage(svg, 40, 20, ColorFromRGB(255, 255, 255));
    ASSERT_EQ(image.size(), QSize(40, 20));
    EXPECT_EQ(image.pixel(5, 10), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(35, 10), qRgb(255, 255, 255));
    const QRgb edge = image.pixel(20, 10); // smoothed between the two
    EXPECT_GT(qRed(edge), 0);
    EXPECT_LT(qRed(edge), 255);
    EXPECT_THROW(RenderVectorImage("<svg", 10, 10, 0), EConvertError);

    // Without a background what the document leaves empty stays transparent, and the
    // document names the size it wants.
    EXPECT_EQ(VectorImageSize(svg), QSize(20, 10));
    const QImage clear = RenderVectorImage(svg, 40, 20);
    ASSERT_EQ(clear.size(), QSize(40, 20));
    EXPECT_EQ(clear.pixel(5, 10), qRgba(0, 0, 255, 255));
    EXPECT_EQ(qAlpha(clear.pixel(35, 10)), 0);
    const int edgeAlpha = qAlpha(clear.pixel(20, 10));
    EXPECT_GT(edgeAlpha, 0);
    EXPECT_LT(edgeAlpha, 255);
    EXPECT_THROW(VectorImageSize("<svg"), EConvertError);
}

TEST(PicturesTest, TextLinesGoToTheClipboardJoinedByNewLines)
{
    const std::vector<WideString> lines = {u"first", u"", u"third"};
    SetClipboardTextLines(lines);
    // The empty middle line still takes its separator, hence two new lines in a row.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("first\n\nthird"));
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    SetClipboardImage(image);
    // QImage equality also compares formats, and the clipboard may hand back another one, so the
    // image is converted first.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), image);
}

} // namespace
} // namespace kelvara
