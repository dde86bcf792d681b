#include "common/SampleRoutines.h"
#include "display/lines/kernels/LineColumns.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// Float samples on a time graph showing all of them (X 0..N at one sample per unit) and
// the Y range yLow..yHigh on h rows below the top one.
TDrawArray Columns(const std::vector<double> &samples,
                   std::int32_t w,
                   std::int32_t h,
                   double yLow,
                   double yHigh,
                   TDrawStyle style)
{
    TLineSourceInfo info;
    info.Data = samples.data();
    info.DataSize = static_cast<std::int64_t>(samples.size());
    info.DataTypeSI = static_cast<std::int32_t>(dtFloat64);
    info.SampleFrequency = 1;
    TLineDrawSettings s;
    s.DrawStyle = style;
    s.HasXScale = true;
    s.XMaxVal = static_cast<double>(samples.size());
    s.HasYScale = true;
    s.YMinVal = yLow;
    s.YMaxVal = yHigh;
    TDrawList list{TDrawArray(w, EmptyColumn), TDrawArray(w, EmptyColumn)};
    CalculateDrawArray(list, h, info, s);
    return list[1];
}

TEST(ColumnRuleCases, ExtremesPerColumnStaircaseAndSaturatedRows)
{
    struct TCase
    {
        const char *name;
        std::vector<double> samples;
        std::int32_t w;
        std::int32_t h;
        double yLow, yHigh;
        TDrawArray expected;
    };
    // row(v) = 7 - v on h = 8; row(v) = 50 - 50 v on h = 101 over -1..1.
    const TCase cases[] = {
        {"eight samples on two columns join at the shared sample",
         {0, 1, 2, 3, 4, 5, 6, 7},
         2,
         8,
         0,
         7,
         {{4, 7}, {0, 4}}},
        {"three samples on six columns step once at each change",
         {0, 2, 1},
         6,
         8,
         0,
         7,
         {{7, 7}, {7, 7}, {5, 7}, {5, 5}, {5, 6}, {6, 6}}},
        {"rows beyond 16 bits saturate by their sign",
         {1e12, 700, -700},
         3,
         101,
         -1,
         1,
         // The last column steps from the row of 700 to the row of -700.
         {{-32768, -32768}, {-32768, -32768}, {-32768, 32767}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Columns(c.samples, c.w, c.h, c.yLow, c.yHigh, dsNoInterpolation), c.expected);
    }
}

} // namespace
} // namespace kelvara
