/*
 * Checks where comments and their arrows sit on a graph and how those places are stored. Places
 * exist in two forms: pixels counted from the corner of the draw rect, and relative anchors that
 * survive scrolling and resizing. The tests follow a comment from its first bounds to its centre,
 * to an anchor and back to the screen, then cover moved centres, arrow targets and the hint text.
 * The chunk tests write anchors and arrows as pairs of doubles and read them back, including
 * damaged data.
 */
#include "display/graph/core/CommentPlacement.h"

#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/TextTable.h"
#include "display/graph/core/CommentChunks.h"
#include "display/graph/core/GraphZoom.h"
#include "support/CatalogueTexts.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::ID;
using chunk_test::Riff;
using chunk_test::TOpenIFF;

// The draw rect of a 400 x 300 plot, Right and Bottom inclusive (W = 401, H = 301).
constexpr TRect PlotDraw{40, 10, 440, 310};

TEST(CommentPlacementTest, NewCommentsAreCentredOnTheAskedPointOrTheDrawRect)
{
    struct TCase
    {
        const char *Name;
        std::int32_t X, Y, Width, Height;
        TRect Bounds;
    };
    // -1 asks for the centre on that axis, while 0 is a real coordinate. Centring computes (Left +
    // Right - Width) / 2 in one step: (40 + 440 - 101) / 2 = 189, where halving the width first
    // would give 190. Around a point half the size is subtracted: 100 - 11 / 2 = 95, leaving 6
    // pixels on the right.
    const TCase cases[] = {
        {"both centred", -1, -1, 100, 40, {190, 140, 290, 180}},
        {"an odd sum truncates", -1, -1, 101, 41, {189, 139, 290, 180}},
        {"at a point", 100, 50, 100, 40, {50, 30, 150, 70}},
        {"an odd size leaves the larger half right", 100, 50, 11, 7, {95, 47, 106, 54}},
        {"X asked, Y centred", 0, -1, 100, 40, {-50, 140, 50, 180}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(NewCommentBounds(PlotDraw, c.X, c.Y, c.Width, c.Height), c.Bounds);
    }
    // Halves truncate toward zero, also where the sum is negative.
    EXPECT_EQ(NewCommentBounds({-200, -200, 50, 50}, -1, -1, 1, 1).Left, -75);
}

TEST(CommentPlacementTest, AnAnchorMapsTheCentreBackOntoItself)
{
    // The centre is relative to the draw rect's corner: 240 - 40 = 200 and 160 - 10 = 150.
    const TPoint centre = CommentCentre({190, 140, 290, 180}, PlotDraw);
    EXPECT_EQ(centre, (TPoint{200, 150}));
    const TBounds window{0.25, 0.75};
    for (const TGraphType type : {gtTime, gtXY}) {
        SCOPED_TRACE(static_cast<int>(type));
        const TFloatPoint anchor = CommentAnchor(type, window, PlotDraw, centre);
        // rY counts upwards from the bottom, so the pixel fraction is taken from 1.
        EXPECT_DOUBLE_EQ(anchor.rY, 1.0 - 150.0 / 301);
        // On a time graph the fraction is scaled into the visible window, so the comment scrolls
        // with the data. An XY graph ignores the window and uses the fraction of the draw rect.
        EXPECT_DOUBLE_EQ(anchor.rX, type == gtXY ? 200.0 / 401 : 0.25 + 0.5 * 200.0 / 401);
        EXPECT_EQ(RelToScreen(type, window, anchor.rX, anchor.rY, PlotDraw), centre);
        // Placing adds the draw rect's corner again: 40 + 200 - 50 = 190, the left side the round
        // trip began with.
        EXPECT_EQ(PlacedCommentBounds(PlotDraw, centre, 100, 40), (TRect{190, 140, 290, 180}));
    }
    // Unlike ScreenToRel nothing is limited: a place scrolled out stays out.
    const TFloatPoint outside = CommentAnchor(gtTime, window, PlotDraw, {-401, 602});
    EXPECT_DOUBLE_EQ(outside.rX, -0.25);
    EXPECT_DOUBLE_EQ(outside.rY, -1.0);
    // A draw rect of no height or width cannot divide: 1.
    EXPECT_EQ(CommentAnchor(gtXY, window, {0, 0, -1, -1}, {5, 5}), (TFloatPoint{1, 1}));
    // The middle, asked before the graph has a draw rect, lands in the middle of any.
    EXPECT_EQ(CentreCommentAnchor(gtTime, window), (TFloatPoint{0.5, 0.5}));
    EXPECT_EQ(CentreCommentAnchor(gtXY, window), (TFloatPoint{0.5, 0.5}));
    // The window 0.25 to 0.75 has its middle at 0.5 and cannot tell the two graph types apart; 1
    // to 3 shows that a time graph takes the window's middle.
    EXPECT_EQ(CentreCommentAnchor(gtTime, {1, 3}), (TFloatPoint{2, 0.5}));
}

TEST(CommentPlacementTest, AMovedCentreStaysInsideUpToOnePastTheLastColumn)
{
    struct TCase
    {
        TPoint In;
        TPoint Out;
    };
    // The limits differ by axis: X may reach the width 401, one past the last column, but Y stops
    // at 300, the last row.
    const TCase cases[] = {
        {{500, 400}, {401, 300}},
        {{401, 301}, {401, 300}},
        {{400, 300}, {400, 300}},
        {{-3, -7}, {0, 0}},
        {{17, 23}, {17, 23}},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(ClampCommentCentre(c.In, PlotDraw), c.Out) << c.In.X << "," << c.In.Y;
    }
}

TEST(CommentPlacementTest, ATargetMovedAlongStaysOnTheGraph)
{
    const TBounds window{0, 1};
    TArrow arrow;
    arrow.Bounds = {10, 10, 100, 100};
    // Right and Bottom of the arrow's bounds hold the target, so 100 + 20 = 120 and 100 - 30 = 70,
    // while Left and Top stay. The relative target is refreshed from the new pixels.
    MoveArrowTarget(arrow, 20, -30, gtTime, window, PlotDraw);
    EXPECT_EQ(arrow.Bounds, (TRect{10, 10, 120, 70}));
    EXPECT_DOUBLE_EQ(arrow.rX, 120.0 / 401);
    EXPECT_DOUBLE_EQ(arrow.rY, 1 - 70.0 / 301);
    // Moved past an edge, the target stops on it.
    MoveArrowTarget(arrow, 1000, 1000, gtTime, window, PlotDraw);
    // These are exact because the relative target is limited to 0..1, and the bounds follow it: 1
    // becomes pixel 401, and 0 becomes 301 at the bottom.
    EXPECT_EQ(arrow.rX, 1);
    EXPECT_EQ(arrow.rY, 0);
    EXPECT_EQ(arrow.Bounds, (TRect{10, 10, 401, 301}));
}

TEST(CommentPlacementTest, RemovingAnArrowMovesTheLaterOnesDown)
{
    TArrowArray arrows(3);
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        // rX serves as a label here, so the values 0 and 2 left at the end show which arrow went.
        arrows[i].rX = static_cast<double>(i);
    }
    // An index equal to the size or below zero is refused and leaves the array as it was, which
    // the later size check relies on.
    EXPECT_FALSE(RemoveArrow(arrows, 3));
    EXPECT_FALSE(RemoveArrow(arrows, -1));
    EXPECT_TRUE(RemoveArrow(arrows, 1));
    ASSERT_EQ(arrows.size(), 2U);
    EXPECT_EQ(arrows[0].rX, 0);
    EXPECT_EQ(arrows[1].rX, 2);
}

TEST(CommentPlacementTest, TheHintIsALetteredListOfThreeTexts)
{
    // The tables must be filled first, as both the expected text and the hint are looked up in
    // them.
    test::FillTextTablesFromCatalogue();
    const WideString expected = u"A. " + UITexts.GetItem(0x100281) + u"\r\nB. "
                                + UITexts.GetItem(0x100279) + u"\r\nC. "
                                + UITexts.GetItem(0x10027E);
    EXPECT_EQ(CommentHint(), expected);
}

std::string Doubles(std::initializer_list<double> values)
{
    std::string bytes;
    for (const double v : values) {
        // Bytes are taken from the bit pattern, lowest first, so the expected data does not depend
        // on the byte order of the machine running the test.
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) {
            bytes += static_cast<char>(bits >> (8 * i));
        }
    }
    return bytes;
}

TEST(CommentChunksTest, AnchorAndArrowsAreDoublesInSixteenBytesEach)
{
    TOpenIFF file(Riff("COMM", ""));
    PChunkItem group = file.IFF->Root()->pDeeper;
    ASSERT_NE(group, nullptr);
    WriteCommentAnchor(file.IFF, group, {0.25, 0.5});
    // The second write replaces the first: the size below stays 16 and the later values are read.
    WriteCommentAnchor(file.IFF, group, {0.125, 0.75});
    const TFloatPoint targets[] = {{0.1, 0.2}, {0.3, 0.4}};
    WriteCommentArrows(file.IFF, group, targets);
    TIFFHelper fields(file.IFF, group);
    EXPECT_EQ(fields.GetSize(ID("FCOO")), 16U);
    EXPECT_EQ(fields.GetSize(ID("FCLI")), 32U);
    EXPECT_EQ(ReadCommentAnchor(file.IFF, group), (TFloatPoint{0.125, 0.75}));
    EXPECT_EQ(ReadCommentArrows(file.IFF, group),
              (std::vector<TFloatPoint>{{0.1, 0.2}, {0.3, 0.4}}));
    // The tree kept in memory must agree with one parsed afresh from the bytes, also after a chunk
    // was rewritten.
    EXPECT_TRUE(file.TreeMatchesReopened());
    // A comment without arrows has no "FCLI".
    WriteCommentArrows(file.IFF, group, {});
    EXPECT_FALSE(fields.Contains(ID("FCLI")));
    EXPECT_TRUE(ReadCommentArrows(file.IFF, group).empty());
}

TEST(CommentChunksTest, ReadingTakesWholePointsAndSkipsThoseThatAreNoNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase
    {
        const char *Name;
        std::string Content;
        std::optional<TFloatPoint> Anchor;
        std::vector<TFloatPoint> Arrows;
    };
    // Arrows and anchor treat odd sizes differently. The arrow list uses whole 16-byte points and
    // drops the rest, so 40 bytes give two; an anchor must be exactly 16 bytes, so 18 count as
    // missing. One NaN or infinite coordinate discards its whole point, but not the points after
    // it.
    const TCase cases[] = {
        {"40 bytes make two arrows",
         Chunk("FCLI", Doubles({0.1, 0.2, 0.3, 0.4}) + std::string(8, '\x7f')),
         std::nullopt,
         {{0.1, 0.2}, {0.3, 0.4}}},
        {"a point that is no number is skipped, the next one read",
         Chunk("FCLI", Doubles({nan, 0.2, 0.3, inf, 0.5, 0.6})),
         std::nullopt,
         {{0.5, 0.6}}},
        {"an anchor of 16 bytes", Chunk("FCOO", Doubles({0.5, 0.25})), TFloatPoint{0.5, 0.25}, {}},
        {"an anchor of another size counts as missing",
         Chunk("FCOO", Doubles({0.5, 0.25}) + "xx"),
         std::nullopt,
         {}},
        {"an anchor that is no number counts as missing",
         Chunk("FCOO", Doubles({0.5, -inf})),
         std::nullopt,
         {}},
        {"less than a point", Chunk("FCLI", "short"), std::nullopt, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenIFF file(Riff("COMM", c.Content));
        PChunkItem group = file.IFF->Root()->pDeeper;
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(ReadCommentAnchor(file.IFF, group), c.Anchor);
        EXPECT_EQ(ReadCommentArrows(file.IFF, group), c.Arrows);
    }
}

} // namespace
} // namespace kelvara
