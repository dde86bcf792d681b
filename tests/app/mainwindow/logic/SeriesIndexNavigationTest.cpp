/*
 * Checks how a tag and the current view turn into a move through a series: go to a position,
 * close, ask for a file number, or nothing. The functions only compute the move.
 */
#include "app/mainwindow/logic/SeriesIndexNavigation.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

// From position 2.5, tags -2 and -3 step by 1 and tags -6 and -7 by 4. The steps aren't limited to
// the range: 2.5 - 4 gives -1.5, and 2.5 + 4 gives 6.5, beyond the end at 6.
TEST(SeriesIndexNavigationTest, MovesByTag)
{
    using enum TSeriesMoveKind;
    const TSeriesView view{2.5, 4, 1, 6, 1};
    struct TCase
    {
        std::int32_t Tag;
        TSeriesMoveKind Kind;
        double Position;
    };
    const TCase cases[] = {
        {-1, smGoTo, 0},
        {-2, smGoTo, 1.5},
        {-3, smGoTo, 3.5},
        {-4, smGoTo, 6},
        {-5, smClose, 0},
        {-6, smGoTo, -1.5},
        {-7, smGoTo, 6.5},
        {-9, smNone, 0},
        {0, smNone, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Tag);
        const TSeriesMove move = SeriesIndexMove(c.Tag, view);
        EXPECT_EQ(move.Kind, c.Kind);
        EXPECT_DOUBLE_EQ(move.Position, c.Position);
    }
}

// File numbers count from 1. For the view that starts at 3.9 and ends at 7 with 2 per file, the
// start is 3.9 / 2 = 1.95, cut to 1, plus 1 = 2. Without a positive last value there is nothing to
// divide by and no question.
TEST(SeriesIndexNavigationTest, FileNumberQuestion)
{
    using enum TSeriesMoveKind;
    struct TCase
    {
        TSeriesView View;
        TSeriesMoveKind Kind;
        std::int64_t Max;
        std::int64_t Start;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TCase cases[] = {
        {{2.5, 4, 1, 6, 1}, smAskFileNumber, 7, 3},
        // Halves round to even: 5 / 2 = 2.5 gives 2, 7 / 2 = 3.5 gives 4.
        {{0, 4, 2, 5, 2}, smAskFileNumber, 3, 1},
        {{3.9, 4, 2, 7, 2}, smAskFileNumber, 5, 2},
        {{2.5, 4, 1, 6, 0}, smNone, 0, 0},
        {{2.5, 4, 1, 6, -1}, smNone, 0, 0},
        {{2.5, 4, 1, 6, nan}, smNone, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const TSeriesMove move = SeriesIndexMove(-8, cases[i].View);
        EXPECT_EQ(move.Kind, cases[i].Kind);
        if (move.Kind == smAskFileNumber) {
            EXPECT_EQ(move.Min, 1);
            EXPECT_EQ(move.Max, cases[i].Max);
            EXPECT_EQ(move.Start, cases[i].Start);
        }
    }
    // The way back from number to position: (3 - 1) * 1.5 = 3.
    EXPECT_DOUBLE_EQ(SeriesFilePosition(3, 1.5), 3.0);
    // File numbers beyond 64 bits raise instead of wrapping.
    EXPECT_THROW((void)SeriesIndexMove(-8, {0, 1, 1, 1e300, 1e-10}), Exception);
}

} // namespace
} // namespace kelvara
