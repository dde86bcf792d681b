/*
 * Tests recolouring, loading and drawing of vector pictures, from single colour bytes up to whole
 * image lists. The first tests replace a key colour in a stream, as raw bytes or as SVG text; the
 * later ones check the pixels that generators and lists render from named resources. Colours
 * passed in hold red in the lowest byte, while Qt's pixel values hold it in the highest, so
 * 0x0000FF is expected back as qRgb(255, 0, 0). The last test copies controls to the clipboard and
 * reads the image back.
 */
#include "ui/base/VectorPictures.h"

#include "platform/gui/SystemColors.h"
#include "platform/gui/TPaintedControl.h"
#include "platform/rtl/TMemoryStream.h"
#include "ui/base/TEMFImageList.h"
#include "ui/base/TImageGeneratorColoredResourceEMF.h"
#include "ui/base/TJxImageList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace kelvara {
namespace {

// A memory stream holding the bytes.
struct TBytes : TMemoryStream
{
    explicit TBytes(const std::string &bytes)
    {
        // Writing leaves the position behind the last byte, so a test that cares about the
        // position sets it afterwards.
        Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
};

std::string BytesOf(TMemoryStream &stream)
{
    // Takes the whole buffer from its start, whatever the position, so that checking the content
    // does not disturb a later check of Position().
    return std::string(reinterpret_cast<const char *>(stream.Memory()),
                       static_cast<std::size_t>(stream.Size()));
}

constexpr TRGBBytes Key{0x10, 0x20, 0x30};

TEST(VectorPicturesTest, ColourBytesAreFoundAndReplacedEverywhere)
{
    struct TCase
    {
        const char *Name;
        std::string Data;
        bool Replaced;
        std::string After;
    };
    const std::string key = "\x10\x20\x30";
    // The cases cover the edges of the search: a match that ends exactly at the end of the data,
    // one cut off there, and a repeated first byte. In 10 10 20 30 the first 10 fails to match,
    // and the search has to go on at the very next byte to find the key.
    const TCase cases[] = {
        {"at the last three bytes", "ab" + key, true, "ab\xAA\xBB\xCC"},
        {"starting in the last two bytes", "abc\x10\x20", false, "abc\x10\x20"},
        {"twice, the second behind a stray first byte",
         key + "x" + "\x10\x10\x20\x30",
         true,
         "\xAA\xBB\xCCx\x10\xAA\xBB\xCC"},
        {"none", "abcdef", false, "abcdef"},
        {"empty", "", false, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TBytes stream(c.Data);
        // Neither the start nor the end, so the check below shows that the search covers bytes
        // before the position and puts the position back, even for the empty stream.
        stream.SetPosition(1);
        // The lowest byte is written first: 0xCCBBAA becomes AA BB CC.
        EXPECT_EQ(ReplaceRGB(stream, Key, 0xCCBBAA), c.Replaced);
        EXPECT_EQ(BytesOf(stream), c.After);
        EXPECT_EQ(stream.Position(), 1);
    }
    TBytes stream("xx" + key + key);
    // The data is two filler bytes and two keys, at offsets 2 and 5. A search from 3 starts inside
    // the first key and finds the second; from 6 too little is left for a match, which gives -1.
    EXPECT_EQ(FindRGB(stream, Key, 0), 2);
    EXPECT_EQ(FindRGB(stream, Key, 3), 5);
    EXPECT_EQ(FindRGB(stream, Key, 6), -1);
    WriteRGB(stream, 0, 0x00FF0102);
    EXPECT_EQ(BytesOf(stream).substr(0, 3), "\x02\x01\xFF");
}

TEST(VectorPicturesTest, SvgKeyColourIsReplacedAsTheDocumentWritesIt)
{
    // The second colour differs from the key in its last digit and the third is one digit short,
    // so both must stay as they are.
    TBytes stream(R"(<a fill="#102030"/><b stroke="#10203a"/><c x="#10203")");
    EXPECT_TRUE(ReplaceSVGColor(stream, Key, 0x0000FF));
    EXPECT_EQ(BytesOf(stream), R"(<a fill="#FF0000"/><b stroke="#10203a"/><c x="#10203")");

    const TRGBBytes old[] = {RGBBytesOf(TImageGeneratorColoredResourceEMF::KeyColor)};
    const TColor red[] = {0x0000FF};
    const auto recoloured = LoadRecolouredEMFResource("EMF_MISCCOLORED_LINE", old, red);
    ASSERT_TRUE(recoloured);
    EXPECT_NE(recoloured->find("#FF0000"), std::string::npos);
    EXPECT_EQ(recoloured->find("#1E3C5A"), std::string::npos);
    // One old colour with no new one to pair it with yields no picture, whereas an unknown
    // resource name throws.
    EXPECT_FALSE(LoadRecolouredEMFResource("EMF_MISCCOLORED_LINE", old, {}));
    EXPECT_THROW(LoadEMFResource("EMF_NO_SUCH_PICTURE"), EResNotFound);
}

TEST(VectorPicturesTest, ColouredGeneratorDrawsInItsColourAndSharesItsPicture)
{
    TImageGeneratorColoredResourceEMF red("EMF_MISCCOLORED_SQUAREROUNDED", 0x0000FF);
    // The identifier joins the resource name and the colour as eight hex digits, so one picture in
    // two colours has two identifiers.
    EXPECT_EQ(red.GetID(), "EMF_MISCCOLORED_SQUAREROUNDED_000000FF");
    const QImage square = red.GetImage(32, 32);
    ASSERT_EQ(square.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(square.pixel(0, 0)), 0);
    EXPECT_EQ(square.pixel(16, 16), qRgb(255, 0, 0));

    TImageGeneratorColoredResourceEMF own("EMF_MISCCOLORED_SQUAREROUNDED",
                                          TImageGeneratorColoredResourceEMF::DefaultColor);
    // The default colour shows the picture's own 1E3C5A, the key colour that the other generators
    // replace.
    EXPECT_EQ(own.GetImage(32, 32).pixel(16, 16), qRgb(0x1E, 0x3C, 0x5A));
    EXPECT_THROW(TImageGeneratorColoredResourceEMF("EMF_NO_SUCH", 0).GetImage(8, 8), EResNotFound);

    // The global list has to exist before IndexOf is called and is released at the end of the
    // test. IndexOf takes ownership of each generator; an equal name and colour gets the index
    // already given, another colour a different one.
    InitializeGlobalImages();
    const std::int32_t first = GlobalImages().IndexOf(
        std::make_unique<TImageGeneratorColoredResourceEMF>("EMF_MISCCOLORED_LINE", 0x0000FF));
    EXPECT_EQ(GlobalImages().IndexOf(std::make_unique<TImageGeneratorColoredResourceEMF>(
                  "EMF_MISCCOLORED_LINE", 0x0000FF)),
              first);
    EXPECT_NE(GlobalImages().IndexOf(std::make_unique<TImageGeneratorColoredResourceEMF>(
                  "EMF_MISCCOLORED_LINE", 0x00FF00)),
              first);
    FinalizeGlobalImages();
}

TEST(VectorPicturesTest, ImageListRendersItsNamesAgainOnEveryChange)
{
    TEMFImageList list;
    std::vector<std::int32_t> loaded;
    // Runs for each picture before it is rendered and may change the stream in place. The recorded
    // indices show when pictures are loaded.
    list.OnBeforeLoadEMF = [&](TEMFImageList &, std::int32_t index, TMemoryStream &emf) {
        loaded.push_back(index);
        ReplaceSVGColor(emf, RGBBytesOf(TImageGeneratorColoredResourceEMF::KeyColor), 0x00FF00);
    };
    list.SetResourceNamesText(
        "EMF_MISCCOLORED_LINE;EMF_MISCCOLORED_SQUAREROUNDED;EMF_CONNECTORS_BNC");
    EXPECT_EQ(list.ResourceNames().size(), 3u);
    ASSERT_EQ(list.Count(), 3);
    // No size has been set yet, so this is the default of 16 by 16.
    EXPECT_EQ(list.Image(1).size(), QSize(16, 16));
    EXPECT_EQ(list.Image(1).pixel(8, 8), qRgb(0, 255, 0));
    EXPECT_EQ(qAlpha(list.Image(1).pixel(0, 0)), 0);

    list.SetSize(40, 40);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Image(2).size(), QSize(40, 40));
    // Setting the names loaded 0, 1, 2, and the change of size loaded all three again from their
    // resources.
    EXPECT_EQ(loaded, (std::vector<std::int32_t>{0, 1, 2, 0, 1, 2}));

    list.OnBeforeLoadEMF = {};
    list.Refresh(1);
    // One past the last index of the three pictures; the call must leave the list usable.
    list.Refresh(3);
    // Without the handler, Refresh loads the picture unchanged, so the green gives way to its own
    // colour.
    EXPECT_EQ(list.Image(1).pixel(20, 20), qRgb(0x1E, 0x3C, 0x5A));
    EXPECT_EQ(list.Image(0).pixel(0, 0), qRgba(0, 0, 0, 0));
    EXPECT_THROW(list.SetResourceNamesText("EMF_NO_SUCH"), EResNotFound);
}

TEST(VectorPicturesTest, GraphToolbarStripsHoldTwentyFourPictures)
{
    TPNGImageList list;
    list.SetSize(16, 16);
    list.SetListID(ImgGraphToolbarPNG);
    EXPECT_EQ(list.Count(), ImgGraphToolbarPNG.nImageCount);
    // The literal pins the number itself, as the comparison above would also hold if the constant
    // and the list changed together.
    EXPECT_EQ(list.Count(), 24);
}

// True when some pixel of the picture is mostly opaque.
bool Drawn(const QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Above half opacity, so a picture with nothing but faint traces counts as empty.
            if (qAlpha(picture.pixel(x, y)) > 128) {
                return true;
            }
        }
    }
    return false;
}

TEST(VectorPicturesTest, MainAndNumberStripsShowEveryPictureAtEveryHeight)
{
    // The number pictures do not say how many they are: one per digit.
    for (const auto &[info, count] : {std::pair{&ImgMainPNG, 58}, std::pair{&ImgNumbersPNG, 10}}) {
        for (const std::int32_t height : info->narSizes) {
            SCOPED_TRACE(info->sName + "_" + std::to_string(height));
            TPNGImageList list;
            list.SetSize(height, height);
            list.SetListID(*info);
            // Stops here on a wrong count, because the following lines index into the list.
            ASSERT_EQ(list.Count(), count);
            EXPECT_EQ(qAlpha(list.Image(0).pixel(0, 0)), 0);
            for (std::int32_t i = 0; i < list.Count(); ++i) {
                EXPECT_EQ(list.Image(i).size(), QSize(height, height));
                EXPECT_TRUE(Drawn(list.Image(i))) << i;
            }
        }
    }
    EXPECT_EQ(ImgMainPNG.nImageCount, 58);
}

TEST(VectorPicturesTest, AVectorPictureIsLoadedInItsOwnSizeWithTransparency)
{
    const QImage picture = LoadVectorPicture("QOR_PRELOADSETUP");
    // No size is passed in, so 32 by 32 comes from the picture itself.
    ASSERT_EQ(picture.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(12, 16)), 255);
    EXPECT_THROW(LoadVectorPicture("QOR_NO_SUCH_PICTURE"), EResNotFound);
}

// A control with a blue frame around a red client area.
class TFramedControl : public TPaintedControl
{
public:
    TFramedControl() { SetBorderWidth(2); }

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override
    {
        canvas.Brush = {TColor{0x0000FF}, TBrushStyle::bsSolid}; // red
        canvas.FillRect(rect);
    }
    void PaintBorder(TCanvas &canvas) override
    {
        canvas.Brush = {TColor{0xFF0000}, TBrushStyle::bsSolid}; // blue
        // Fills the whole control rather than just its edge, so a frame that got into the copied
        // image would show as blue.
        canvas.FillRect({0, 0, width(), height()});
    }
};

TEST(VectorPicturesTest, ControlImageGoesToTheClipboardAtItsClientSize)
{
    QWidget control;
    control.resize(37, 21);
    control.setAutoFillBackground(true);
    CopyControlImageToClipboard(control);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(37, 21));

    // A painted control's frame stays out of its image.
    TFramedControl framed;
    framed.resize(37, 21);
    CopyControlImageToClipboard(framed);
    const QImage image = QGuiApplication::clipboard()->image();
    // The border of 2 comes off both sides: 37 - 4 = 33 and 21 - 4 = 17. Red in all four corners
    // also shows that the image is not shifted into the frame.
    ASSERT_EQ(image.size(), QSize(33, 17));
    for (const QPoint corner : {QPoint(0, 0), QPoint(32, 0), QPoint(0, 16), QPoint(32, 16)}) {
        EXPECT_EQ(image.pixel(corner), QColor(Qt::red).rgb()) << corner.x() << "," << corner.y();
    }
}

} // namespace
} // namespace kelvara
