/*
 * Tests how marked boxes of pixels turn into rectangles of whole tiles to redraw. Each case sizes
 * the tiles with Reset, marks its boxes, compares Rects and then checks that Clear forgets the
 * marks.
 */
#include "display/lines/kernels/TDrawnTiles.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

constexpr std::int32_t W = TDrawnTiles::TileWidth;
constexpr std::int32_t H = TDrawnTiles::TileHeight;

// A picture of 3.5 × 2.5 tiles: boxes mark the tiles they touch, cut to the picture, and
// marked neighbours in a row of tiles come out as one rectangle.
TEST(TDrawnTilesTest, MarkedTilesComeOutAsRectangles)
{
    // The largest value and -Big - 1, the smallest, show that extreme corners are cut without
    // overflowing.
    constexpr std::int32_t Big = std::numeric_limits<std::int32_t>::max();
    struct TBox
    {
        std::int32_t X0, Y0, X1, Y1;
    };
    const struct
    {
        const char *Name;
        std::vector<TBox> Marks;
        std::vector<TRect> Expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"a pixel", {{W + 3, H, W + 3, H}}, {{W, H, 2 * W, 2 * H}}},
        {"corners in any order", {{W, H - 1, W - 1, H}}, {{0, 0, 2 * W, H}, {0, H, 2 * W, 2 * H}}},
        {"the picture's edge tiles are cut",
         {{3 * W + 5, 2 * H + 1, 3 * W + 5, 2 * H + 1}},
         {{3 * W, 2 * H, 3 * W + W / 2, 2 * H + H / 2}}},
        {"beyond the picture",
         {{-Big, -Big, -1, 5}, {4 * W, 0, Big, Big}, {-Big - 1, -5, Big, -5}},
         {}},
        {"across the picture", {{-Big - 1, H, Big, H}}, {{0, H, 3 * W + W / 2, 2 * H}}},
        {"gaps split a row",
         {{0, 0, 0, 0}, {2 * W, 0, 3 * W, 0}},
         {{0, 0, W, H}, {2 * W, 0, 3 * W + W / 2, H}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDrawnTiles tiles;
        tiles.Reset(3 * W + W / 2, 2 * H + H / 2);
        for (const TBox &b : c.Marks) {
            tiles.Mark(b.X0, b.Y0, b.X1, b.Y1);
        }
        EXPECT_EQ(tiles.Rects(), c.Expected);
        tiles.Clear();
        EXPECT_TRUE(tiles.Rects().empty());
    }
    // Without Reset there is no picture, so marking has no effect.
    TDrawnTiles empty;
    empty.Mark(0, 0, 5, 5);
    EXPECT_TRUE(empty.Rects().empty());
}

} // namespace
} // namespace kelvara
