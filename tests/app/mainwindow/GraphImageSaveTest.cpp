/*
 * Checks the GIF encoder alone, then the saving of a graph as a picture file. The encoder tests
 * pass pictures from RandomPicture through TGifWriter and compare what Qt's GIF reader makes of
 * the bytes. The saving tests share a fixture that shows one red line, call SaveGraphImage and
 * look at the temporary folder afterwards. They also check that the graph's XOR setting is the
 * same after a save, whether it succeeds or raises, and that a failed or stopped save keeps the
 * file that was there.
 */
#include "app/mainwindow/GraphImageSave.h"

#include "common/RangeVariant.h"
#include "common/RunStatus.h"
#include "common/TGifWriter.h"
#include "display/graph/GraphPictures.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TGraphSettings.h"
#include "platform/rtl/Exception.h"
#include "support/CatalogueTexts.h"
#include "support/SignalGraphTestSupport.h"
#include "support/StoppingRowHook.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TJxImageList.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>

namespace kelvara {
namespace {

// The picture Qt's GIF reader makes of the bytes, as 0x00RRGGBB pixels row by row.
std::vector<std::uint32_t> DecodeGif(const std::vector<std::uint8_t> &bytes, QSize &size)
{
    QByteArray data(reinterpret_cast<const char *>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
    // The buffer refers to data instead of copying it, so data has to outlive the reader.
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "gif");
    // Conversion to 32 bits a pixel lets the loop below read each scan line as whole integers,
    // whatever format the reader produced.
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    // A fatal assertion is not possible in a function that returns a value. After a failed read
    // the size is 0 x 0 and the pixels are empty, so the callers' comparisons fail as well.
    EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
    size = image.size();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            pixels.push_back(line[x] & 0x00FFFFFF);
        }
    }
    return pixels;
}

// Draws colorCount distinct colours, then picks one for each pixel, so a small picture may use
// fewer of them. colorCount must be at least 1, or colorCount - 1 wraps around, and no more than
// the 2^24 existing colours, or the first loop does not end. The same seed repeats the picture
// within one standard library, but the distribution may differ in another, so tests should not
// expect particular pixels.
std::vector<std::uint32_t>
RandomPicture(std::int32_t width, std::int32_t height, std::size_t colorCount, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> colors;
    std::set<std::uint32_t> seen;
    while (colors.size() < colorCount) {
        const std::uint32_t color = random() & 0x00FFFFFF;
        if (seen.insert(color).second) {
            colors.push_back(color);
        }
    }
    std::uniform_int_distribution<std::size_t> pick(0, colorCount - 1);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width)
                                      * static_cast<std::size_t>(height));
    for (std::uint32_t &pixel : pixels) {
        // The alpha byte does not count.
        pixel = colors[pick(random)] | 0xFF000000;
    }
    return pixels;
}

// RandomPicture sets the alpha byte and DecodeGif clears it, so the source needs this before the
// two can be compared. The parameter is a copy, and the caller's picture stays as it was.
std::vector<std::uint32_t> WithoutAlpha(std::vector<std::uint32_t> pixels)
{
    for (std::uint32_t &pixel : pixels) {
        pixel &= 0x00FFFFFF;
    }
    return pixels;
}

TEST(GifWriterTest, PicturesOfUpTo256ColoursDecodeToTheSamePixels)
{
    struct TCase
    {
        const char *Name;
        std::int32_t Width, Height;
        std::size_t Colors;
    };
    // Odd sizes; one colour still makes a two-entry table; 200 colours over four million
    // pixels fill the code table and clear it many times.
    const TCase cases[] = {
        {"three colours", 37, 11, 3},
        {"one colour", 1, 1, 1},
        {"two colours", 5, 3, 2},
        {"256 colours", 64, 33, 256},
        {"200 colours, large", 2000, 2000, 200},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::uint32_t> pixels = RandomPicture(c.Width, c.Height, c.Colors, 7);
        const std::vector<std::uint8_t> bytes = TGifWriter::Encode(c.Width, c.Height, pixels);
        // The file opens with the GIF signature and closes with the trailer byte 0x3B.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
        EXPECT_EQ(bytes.back(), 0x3B);
        QSize size;
        const std::vector<std::uint32_t> decoded = DecodeGif(bytes, size);
        EXPECT_EQ(size, QSize(c.Width, c.Height));
        EXPECT_TRUE(decoded == WithoutAlpha(pixels));
    }
}

TEST(GifWriterTest, ManyColoursAreReducedTo256EachPixelTakingTheNearest)
{
    constexpr std::int32_t W = 101;
    constexpr std::int32_t H = 67;
    const std::vector<std::uint32_t> pixels = RandomPicture(W, H, 1000, 3);
    // Encode has to make the same reduction by itself, since its decoded pixels are compared below
    // with this table and these indices.
    const TIndexedPicture reduced = TGifWriter::Reduce(W, H, pixels);
    ASSERT_EQ(reduced.Colors.size(), 256U);
    QSize size;
    const std::vector<std::uint32_t> decoded = DecodeGif(TGifWriter::Encode(W, H, pixels), size);
    // Fatal, because the loop below indexes decoded by the positions of pixels.
    ASSERT_EQ(decoded.size(), pixels.size());
    EXPECT_LE(std::set<std::uint32_t>(decoded.begin(), decoded.end()).size(), 256U);
    // Squared distance over the three colour bytes, without alpha: 0x000001 and 0x000300 give 1 +
    // 9 = 10. The largest sum, 3 x 255 x 255 = 195075, fits easily.
    const auto distance = [](std::uint32_t a, std::uint32_t b) {
        std::int32_t sum = 0;
        for (int shift : {0, 8, 16}) {
            const std::int32_t d = static_cast<std::int32_t>((a >> shift) & 0xFF)
                                   - static_cast<std::int32_t>((b >> shift) & 0xFF);
            sum += d * d;
        }
        return sum;
    };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t chosen = reduced.Colors[reduced.Indices[i]];
        ASSERT_EQ(decoded[i], chosen) << i;
        for (const std::uint32_t other : reduced.Colors) {
            // Equal distances pass, so the choice among equally near colours is left open.
            ASSERT_LE(distance(pixels[i], chosen), distance(pixels[i], other)) << i;
        }
    }
}

TEST(GifWriterTest, ASizeThatDoesNotFitThePixelsRaises)
{
    const std::vector<std::uint32_t> pixels(6, 0);
    // 4 x 2 needs 8 pixels and there are 6. The next two calls have the right number of pixels, so
    // the size itself is refused: an empty picture, and a width of 65536, one more than GIF's
    // 16-bit size fields can hold.
    EXPECT_THROW((void)TGifWriter::Encode(4, 2, pixels), EArgumentException);
    EXPECT_THROW((void)TGifWriter::Encode(0, 0, std::vector<std::uint32_t>{}), EArgumentException);
    const std::vector<std::uint32_t> wide(0x10000, 0);
    EXPECT_THROW((void)TGifWriter::Encode(0x10000, 1, wide), EArgumentException);
}

// Long work can be stopped: the hook runs after each row of each of the three passes, and a
// hook that raises ends the work there.
TEST(GifWriterTest, TheRowHookRunsAfterEachRowAndMayStopTheWork)
{
    constexpr std::int32_t W = 9;
    constexpr std::int32_t H = 7;
    const std::vector<std::uint32_t> pixels = RandomPicture(W, H, 3, 5);
    std::int32_t rows = 0;
    const std::vector<std::uint8_t> whole = TGifWriter::Encode(W, H, pixels, [&rows] { ++rows; });
    EXPECT_EQ(rows, 3 * H);
    // A hook that only counts must not change the bytes.
    EXPECT_TRUE(whole == TGifWriter::Encode(W, H, pixels));
    // With 7 rows a pass, these stop in the first row of the first pass, the second row of the
    // second pass (9) and the last row of the third (21). Even after the last row the exception
    // has to come out instead of a finished picture.
    for (const std::int32_t stop : {1, H + 2, 3 * H}) {
        rows = 0;
        EXPECT_THROW((void)TGifWriter::Encode(W, H, pixels, testing::StoppingRowHook(rows, stop)),
                     EAbort);
        // No further row may be reported once the hook has raised.
        EXPECT_EQ(rows, stop);
    }
}

// A shown graph with one line of a constant 0 in pure red on a black background.
class GraphImageSaveTest : public ::testing::Test
{
protected:
    // TColor keeps red in its lowest byte, so this reads back as QColor(255, 0, 0).
    static constexpr TColor Red = 0x0000FF;

    // The text tables, variant type, images and display module are set up before the graph is
    // created. 500 equal samples then give a flat line.
    GraphImageSaveTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        Graph = std::make_unique<TDXGraph>();
        Graph->resize(400, 300);
        Pictures = std::make_unique<testing::TGraphPictures>(*Graph);
        Source = CreateObject<graph_test::TSampleSource>();
        Source->SetColor(Red);
        Source->SetBlock(std::vector<double>(500, 0.0));
        Sink = Pictures->Show(Source.Get());
    }
    // Releases everything by hand because members are destroyed only after this body, which would
    // be after the finalizers. The finalizers run in the reverse order of the set-up.
    ~GraphImageSaveTest() override
    {
        Sink = nullptr;
        Graph.reset();
        Source = nullptr;
        Pictures.reset();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }
    WideString Name(const std::string &name) const { return Utf8ToWide((Folder / name).string()); }
    // A file that cannot be opened gives an empty string, so a lost file shows up as a mismatch.
    // Binary mode keeps the bytes free of line-end translation.
    static std::string ReadAll(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    testing::TTemporaryFolder Folder;
    std::unique_ptr<TDXGraph> Graph;
    std::unique_ptr<testing::TGraphPictures> Pictures;
    TComPtr<graph_test::TSampleSource> Source;
    TComPtr<ISink> Sink;
};

TEST_F(GraphImageSaveTest, EveryKindReadsBackAtItsSizeWithTheLinesColour)
{
    // The opposite of the xorWhilePainting argument below, so the check after the save can tell a
    // restored setting from one left over from painting.
    Graph->SetDrawXOR(false);
    for (const TGraphImageKindRow &row : GraphImageKinds) {
        // The metafile is not read back as pixels here; a test of its own checks its header.
        if (row.Kind == TGraphImageKind::gikEMF) {
            continue;
        }
        const std::string file = "graph" + WideToUtf8(WideString(row.Extension));
        SCOPED_TRACE(file);
        SaveGraphImage(
            *Graph, &Graph->Settings(), Name(file), row.Kind, 800, 600, /*xorWhilePainting=*/true);
        EXPECT_FALSE(Graph->DrawXOR());
        const QImage image(QString::fromStdString((Folder / file).string()));
        ASSERT_EQ(image.size(), QSize(800, 600));
        std::int32_t red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor color = image.pixelColor(x, y);
                // JPEG keeps a thin line's colour only roughly; the others exactly.
                red += row.Kind == TGraphImageKind::gikJPEG
                           ? (color.red() > color.green() + 50 && color.red() > color.blue() + 50)
                           : color == QColor(255, 0, 0);
            }
        }
        // The flat line has to cross nearly the whole width of 800 pixels; a blank picture or a
        // short piece of line stays below this.
        EXPECT_GT(red, 700);
    }
    // Nothing but the pictures is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()),
                            std::filesystem::directory_iterator()),
              4);
}

TEST_F(GraphImageSaveTest, AMetafileHasTheSizeAndXORDrawingComesBack)
{
    Graph->SetDrawXOR(true);
    SaveGraphImage(*Graph, nullptr, Name("g.emf"), TGraphImageKind::gikEMF, 640, 480, false);
    EXPECT_TRUE(Graph->DrawXOR());
    const std::string bytes = ReadAll(Folder / "g.emf");
    // 88 bytes is the length of the basic metafile header. Being fatal, this also protects the
    // reads below, which go up to byte 39.
    ASSERT_GE(bytes.size(), 88U);
    // The header's frame in 0.01 mm at 96 dpi: 640 × 480 pixels.
    const auto dword = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // The bytes are joined lowest first. The cast to an unsigned byte comes first, because
            // a char of 0x80 or more could be negative and would fill the upper bits.
            value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i]))
                     << (8 * i);
        }
        return value;
    };
    // Record type 1 marks the metafile header.
    EXPECT_EQ(dword(0), 1U);
    // The frame's left, top, right and bottom stand at 24, 28, 32 and 36. 640 / 96 x 2540 =
    // 16933.3, cut to 16933, and 480 / 96 x 2540 = 12700.
    EXPECT_EQ(dword(32) - dword(24), 16933U);
    EXPECT_EQ(dword(36) - dword(28), 12700U);
}

TEST_F(GraphImageSaveTest, AFailedSaveLeavesThePreviousFile)
{
    const std::filesystem::path path = Folder / "old.gif";
    testing::TTemporaryFolder::WriteFile(path, "previous");
    Graph->SetDrawXOR(true);
    // Two refusals, one for a width that is too large and one for a width of 0, aim at the same
    // existing file. The second uses the PNG kind with a .gif name: the kind is an argument of its
    // own.
    EXPECT_THROW(
        SaveGraphImage(*Graph, nullptr, Name("old.gif"), TGraphImageKind::gikGIF, 70000, 1, false),
        EArgumentException);
    EXPECT_TRUE(Graph->DrawXOR());
    EXPECT_THROW(
        SaveGraphImage(*Graph, nullptr, Name("old.gif"), TGraphImageKind::gikPNG, 0, 10, false),
        EArgumentException);
    EXPECT_EQ(ReadAll(path), "previous");
    // Size and kind are valid here, so only the absent folder can make the save fail, and it does
    // so with a different exception class.
    EXPECT_THROW(
        SaveGraphImage(
            *Graph, nullptr, Name("no/folder.png"), TGraphImageKind::gikPNG, 10, 10, false),
        EFCreateError);
}

// A size beyond the largest picture is refused before anything is made, naming the size
// and the largest allowed; the file there stays.
TEST_F(GraphImageSaveTest, ASizeBeyondTheLargestPictureIsRefused)
{
    const std::filesystem::path path = Folder / "old.png";
    testing::TTemporaryFolder::WriteFile(path, "previous");
    // Each pair breaks the limit on one side only; 32768 is the first refused value.
    for (const auto &[width, height] : {std::pair{32768, 1}, std::pair{1, 40000}}) {
        // Caught by hand because the message is examined. An exception of another class is not
        // caught here and fails the test.
        try {
            SaveGraphImage(
                *Graph, nullptr, Name("old.png"), TGraphImageKind::gikPNG, width, height, false);
            ADD_FAILURE() << width << " x " << height << " was saved";
        } catch (const EArgumentException &e) {
            const std::string message = WideToUtf8(e.Message());
            EXPECT_NE(message.find(std::to_string(width) + " x " + std::to_string(height)),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find("32767 pixels a side"), std::string::npos) << message;
            EXPECT_NE(message.find("old.png"), std::string::npos) << message;
        }
    }
    EXPECT_EQ(ReadAll(path), "previous");
}

// Once the system has asked the program to end, a save stops without a new file.
TEST_F(GraphImageSaveTest, ASaveStopsWhenTheProgramIsToEnd)
{
    // The request stays in force for the whole loop, so every kind meets it, the metafile
    // included. It is withdrawn only after the last save, so that it does not carry over into
    // later tests.
    NoteEndSignal();
    for (const TGraphImageKindRow &row : GraphImageKinds) {
        const std::string file = "graph" + WideToUtf8(WideString(row.Extension));
        SCOPED_TRACE(file);
        testing::TTemporaryFolder::WriteFile(Folder / file, "previous");
        Graph->SetDrawXOR(true);
        EXPECT_THROW(SaveGraphImage(*Graph, nullptr, Name(file), row.Kind, 800, 600, false),
                     EAbort);
        EXPECT_TRUE(Graph->DrawXOR());
        EXPECT_EQ(ReadAll(Folder / file), "previous");
    }
    ResetRunFailed();
    // One file for each kind, the ones written above: a stopped save leaves no partial file beside
    // them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()),
                            std::filesystem::directory_iterator()),
              static_cast<std::ptrdiff_t>(GraphImageKinds.size()));
}

} // namespace
} // namespace kelvara
