/*
 * Checks the geometry of a comment box and how it is stored in a chunk file. The geometry tests
 * feed plain numbers to free functions: the zone under a point, the bounds while a side is
 * dragged, the parts of the box and its printed size. The chunk test writes a comment, compares
 * the bytes with a group assembled by hand, then reads that same content and several damaged
 * variants back. Each test stands alone and shares no state.
 */
#include "display/graph/core/CommentLayout.h"

#include "chunkfiles/ChunkTestSupport.h"
#include "display/graph/core/CommentChunks.h"
#include "display/graph/core/TMultiLanguageTextIFF.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::LE;
using chunk_test::Riff;
using chunk_test::Text;
using chunk_test::TOpenIFF;
using chunk_test::Utf16;
using namespace std::string_literals;

TEST(CommentLayoutTest, ZonesOfTheBox)
{
    struct TCase
    {
        std::int32_t X;
        std::int32_t Y;
        TSizeZone Zone;
    };
    // On a 120 x 60 box the left and top bands cover 0 to 5, so 5 is szLeft and 6 is already
    // szMove. The far bands start five pixels before the size: X from 115, Y from 55. A point in
    // two bands is a corner.
    const TCase cases[] = {
        {3, 3, TSizeZone::szTopLeft},
        {5, 30, TSizeZone::szLeft},
        {6, 6, TSizeZone::szMove},
        {60, 30, TSizeZone::szMove},
        {115, 30, TSizeZone::szRight},
        {114, 54, TSizeZone::szMove},
        {119, 0, TSizeZone::szTopRight},
        {60, 55, TSizeZone::szBottom},
        {0, 59, TSizeZone::szBottomLeft},
        {118, 58, TSizeZone::szBottomRight},
        {60, 2, TSizeZone::szTop},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.X << "," << c.Y);
        EXPECT_EQ(SizeZoneAt(120, 60, c.X, c.Y), c.Zone);
    }
}

TEST(CommentLayoutTest, TrackingMovesOrSizesFromTheGrabbedSide)
{
    const TRect start{10, 20, 130, 80};
    struct TCase
    {
        TSizeZone Zone;
        std::int32_t Dx;
        std::int32_t Dy;
        TRect Bounds;
    };
    // A zone moves just the sides it names, so szRight ignores Dy. The side that gives way is the
    // dragged one: szBottom wants 80 - 100 = -20 but stops at 20 + 10 = 30, and szBottomLeft stops
    // at 130 - 10 = 120.
    const TCase cases[] = {
        {TSizeZone::szMove, -4, 7, {6, 27, 126, 87}},
        {TSizeZone::szTopLeft, 5, -6, {15, 14, 130, 80}},
        {TSizeZone::szRight, 30, 9, {10, 20, 160, 80}},
        {TSizeZone::szBottom, 3, -100, {10, 20, 130, 30}},     // stops at the minimum
        {TSizeZone::szBottomLeft, 500, 4, {120, 20, 130, 84}}, // stops at the minimum
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Zone));
        EXPECT_EQ(TrackedBounds(start, c.Zone, c.Dx, c.Dy, 10), c.Bounds);
    }
}

TEST(CommentLayoutTest, PartsAndPrintedBox)
{
    const TCommentLayout layout = CommentLayout(120, 60);
    EXPECT_EQ(layout.Label, (TRect{5, 5, 115, 53}));
    EXPECT_EQ(layout.DragHandle, (TRect{55, 53, 65, 60}));
    // Right and bottom edges belong to the handle, so its corner point 65, 60 still hits, while 54
    // is one pixel left of it.
    EXPECT_TRUE(DragHandleContains(layout.DragHandle, 65, 60));
    EXPECT_FALSE(DragHandleContains(layout.DragHandle, 54, 58));

    // A printer of six times the screen's resolution.
    const TCommentPrintBox print = CommentPrintBox(120, 60, 6, 6, {1000, 500});
    // At scale 6 the box is 720 x 360 around the point 1000, 500, hence 1000 - 360 = 640. The text
    // is inset by 24 on each side, four screen pixels.
    EXPECT_EQ(print.Corner, 30);
    EXPECT_EQ(print.Box, (TRect{640, 320, 1360, 680}));
    EXPECT_EQ(print.Text, (TRect{664, 344, 1336, 656}));
}

std::string CommentGroup(const std::string &content)
{
    return Riff("COMM", content);
}

std::string Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    // The casts give negative coordinates their two's complement bytes, so -3 is stored as
    // 0xFFFFFFFD.
    return Chunk("RECT",
                 LE(static_cast<std::uint32_t>(l)) + LE(static_cast<std::uint32_t>(t))
                     + LE(static_cast<std::uint32_t>(r)) + LE(static_cast<std::uint32_t>(b)));
}

TEST(CommentLayoutTest, CommentChunksAgainstHandWrittenBytes)
{
    TMultiLanguageTextIFF text;
    text.SetActiveText(u"Hi");
    TOpenIFF file;
    PChunkItem chunk = file.IFF->Root();
    bool parent = true;
    // With parent true the call makes the "COMM" group itself and clears the flag, so that later
    // writers add to the group instead of making another.
    WriteCommentChunks(file.IFF, chunk, parent, {-3, 4, 117, 64}, text);
    EXPECT_FALSE(parent);
    // The chunk ID is the language number 1033 (0x0409) in little-endian order. The s suffix keeps
    // its two zero bytes, which a plain C string would lose.
    const std::string content =
        Rect(-3, 4, 117, 64) + Riff("MLTX", Chunk("\x09\x04\0\0"s, Utf16("Hi")));
    EXPECT_EQ(file.Bytes(), CommentGroup(content));

    struct TCase
    {
        const char *Name;
        std::string Group;
        std::optional<TRect> Bounds;
        WideString Text;
    };
    // Bounds and text are judged separately: a bad or missing "RECT" gives nullopt without
    // stopping the text, and a text in another language (1031) is still taken.
    const TCase cases[] = {
        {"both", content, TRect{-3, 4, 117, 64}, u"Hi"},
        {"no RECT", Riff("MLTX", Chunk(LE(1031), Utf16("x"))), std::nullopt, u"x"},
        {"short RECT", Chunk("RECT", "\1\2\3"), std::nullopt, u""},
        {"RECT of a window too large to make", Rect(0, 0, 0x7FFFFFFF, 20), std::nullopt, u""},
        {"RECT upside down", Rect(0, 50, 10, 20), std::nullopt, u""},
        {"RECT of a note larger than 4096 pixels", Rect(10, 20, 10606, 15360), std::nullopt, u""},
        {"RECT of the largest note", Rect(0, 0, 4096, 4096), TRect{0, 0, 4096, 4096}, u""},
        {"MLTX only deeper",
         Riff("XXXX", Riff("MLTX", Chunk(LE(1033), Utf16("y")))),
         std::nullopt,
         u""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenIFF in(CommentGroup(c.Group));
        TMultiLanguageTextIFF loaded;
        // The old text shows that reading replaces it, with an empty one where the group has no
        // "MLTX" of its own.
        loaded.SetActiveText(u"old");
        EXPECT_EQ(ReadCommentChunks(in.IFF, in.IFF->Root()->pDeeper, loaded), c.Bounds);
        EXPECT_EQ(loaded.ActiveText(), c.Text);
    }
}

} // namespace
} // namespace kelvara
