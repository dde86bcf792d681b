/*
 * Tests CalculateDrawArray, which reduces a block of samples to a lowest and a highest pixel row
 * for each column, over draw styles, axes, sample types and awkward views. TBlock keeps the
 * samples next to their description, FullView makes settings that show them whole, and Draw runs
 * the calculation and hands back the newest array. Small cases spell out the expected rows by
 * hand; the last test compares random geometry with the reference loops on each supported scan
 * path. Rows count downwards, so a higher value has a smaller row number.
 */
#include "display/lines/kernels/LineColumns.h"

#include "common/SampleRoutines.h"
#include "display/lines/kernels/LineColumnScan.h"
#include "display/lines/kernels/LineColumnsReference.h"
#include "support/RobustnessRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <vector>

namespace kelvara {
namespace {

// A block of samples of any element type, kept as bytes.
struct TBlock
{
    std::vector<std::uint64_t> Storage; // 8-byte aligned for every element type
    // Info.Data points into Storage. Moving a block keeps that pointer good, because a moved
    // vector hands over its buffer, but a copy still points at the storage of the block it was
    // copied from. That block must then outlive the copy, or Data must be set again.
    TLineSourceInfo Info;

    // T must be the type the code stands for, since only the bytes and the code travel on.
    // DataSize counts samples, not bytes.
    template <class T>
    static TBlock Of(std::uint32_t code, const std::vector<T> &samples, double lo, double hi)
    {
        TBlock b;
        // The division rounds down and the extra word makes up for it: three floats are 12 bytes,
        // 12 / 8 + 1 = 2 words, 16 bytes. It also leaves one word for an empty block, so Data then
        // still points at real storage.
        b.Storage.resize(samples.size() * sizeof(T) / 8 + 1);
        if (!samples.empty()) {
            std::memcpy(b.Storage.data(), samples.data(), samples.size() * sizeof(T));
        }
        b.Info.Data = b.Storage.data();
        b.Info.DataSize = static_cast<std::int64_t>(samples.size());
        b.Info.DataTypeSI = static_cast<std::int32_t>(code);
        b.Info.MinVal = lo;
        b.Info.MaxVal = hi;
        b.Info.SampleFrequency = 1;
        b.Info.Domain = 0;
        return b;
    }
};

// The whole data on a time graph: X scale 0..N, Y scale yLow..yHigh.
TLineDrawSettings FullView(const TLineSourceInfo &info, double yLow, double yHigh, TDrawStyle style)
{
    TLineDrawSettings s;
    s.DrawStyle = style;
    s.HasXScale = true;
    s.XMinVal = 0;
    s.XMaxVal = static_cast<double>(info.DataSize);
    s.HasYScale = true;
    s.YMinVal = yLow;
    s.YMaxVal = yHigh;
    return s;
}

// Runs one calculation on a pair of arrays filled with different marks. Afterwards the array of
// nines, which was the newest, must stand first and the result second. A column the calculation
// failed to write would show up as a leftover mark in the caller's comparison.
TDrawArray Draw(const TLineSourceInfo &info, const TLineDrawSettings &s, int w, int h)
{
    TDrawList list{TDrawArray(w, TMinMax{7, 7}), TDrawArray(w, TMinMax{9, 9})};
    CalculateDrawArray(list, h, info, s);
    EXPECT_EQ(list[1].size(), static_cast<std::size_t>(w));
    EXPECT_EQ(list[0], TDrawArray(w, TMinMax{9, 9})) << "the arrays are swapped";
    return list[1];
}

// Takes the two rows in either order, so callers can pass the previous row and the current one
// without knowing whether the signal rises or falls.
TMinMax Span(int a, int b)
{
    return {static_cast<std::int16_t>(std::min(a, b)), static_cast<std::int16_t>(std::max(a, b))};
}

// Ten samples 0..9 on 500 columns, rows 100 - 10 v.
TEST(LineColumnsTest, TenSamplesOnFiveHundredColumnsInEachStyle)
{
    // The values rise, fall and repeat, so steps in both directions and a step of no height occur.
    // Row 100 is value 0 and each unit is 10 rows, because 101 rows show the range 0 to 10.
    std::vector<double> v{3, 7, 7, 1, 0, 9, 4, 4, 8, 2};
    const TBlock b = TBlock::Of(dtFloat64, v, 0, 10);
    const auto row = [&](std::size_t i) { return static_cast<int>(100 - 10 * v[i]); };

    TDrawArray steps(500);
    for (std::size_t i = 0; i < 10; ++i) {
        for (std::size_t c = 50 * i; c < 50 * i + 50; ++c) {
            steps[c] = Span(row(i), row(i));
        }
        // The first column of a step also holds the vertical stroke from the sample before. Sample
        // 1 has value 7 and row 30 and follows value 3 at row 70, so column 50 spans rows 30 to 70
        // and columns 51 to 99 hold row 30 alone. Sample 0 has no predecessor and joins to itself.
        steps[50 * i] = Span(row(i == 0 ? 0 : i - 1), row(i));
    }
    EXPECT_EQ(Draw(b.Info, FullView(b.Info, 0, 10, dsNoInterpolation), 500, 101), steps);

    // Each dot sits in the last column of its sample's 50 columns: 49, 99 and so on up to 449. The
    // loop stops before sample 9, so column 499 is expected to be empty.
    TDrawArray dots(500, EmptyColumn);
    for (std::size_t i = 0; i < 9; ++i) {
        dots[50 * i + 49] = Span(row(i), row(i));
    }
    EXPECT_EQ(Draw(b.Info, FullView(b.Info, 0, 10, dsDot), 500, 101), dots);

    const TDrawArray linear =
        Draw(b.Info, FullView(b.Info, 0, 10, dsLinearInterpolation), 500, 101);
    // Nine segments join ten samples, so the line fills columns 0 to 449.
    for (std::size_t c = 0; c < 450; ++c) {
        SCOPED_TRACE(c);
        ASSERT_LE(linear[c].Min, linear[c].Max);
        if (c > 0) {
            // Two spans share a row when the larger minimum does not exceed the smaller maximum:
            // {30,40} and {38,50} give 38 <= 40. Without this the drawn line would show gaps
            // between columns.
            EXPECT_LE(std::max(linear[c].Min, linear[c - 1].Min),
                      std::min(linear[c].Max, linear[c - 1].Max))
                << "neighbouring columns share a row";
        }
    }
    // Sample i ends its segment in the column before its position 50 i.
    for (std::size_t i = 0; i < 10; ++i) {
        // Sample 0 is looked up in column 0, because 50 * 0 - 1 would wrap around in the unsigned
        // index.
        const TMinMax at = linear[i == 0 ? 0 : 50 * i - 1];
        EXPECT_TRUE(at.Min <= row(i) && row(i) <= at.Max) << i;
    }
    EXPECT_EQ(linear[450], EmptyColumn) << "nothing beyond the last sample";
}

// Each column holds two samples and also reaches back to the last sample of the column before,
// which closes the gap between them. Column 3 holds values 6 and 7 and reaches back to 5, so with
// one row per unit below row 1000 it spans rows 993 to 995. Column 0 has nothing to reach back to,
// hence the limit at 0.
TEST(LineColumnsTest, RampOfTwoSamplesPerColumnGivesTouchingSpans)
{
    std::vector<float> v(1000);
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = static_cast<float>(i);
    }
    const TBlock b = TBlock::Of(dtFloat32, v, 0, 1000);
    const TDrawArray got = Draw(b.Info, FullView(b.Info, 0, 1000, dsNoInterpolation), 500, 1001);
    for (int c = 0; c < 500; ++c) {
        EXPECT_EQ(got[c], Span(1000 - (2 * c + 1), 1000 - std::max(2 * c - 1, 0))) << c;
    }
}

// The lowest and highest stored code of every integer type stand for the ends of the
// source range: rows H - 1 and 0 when the Y scale shows that range.
TEST(LineColumnsTest, IntegerCodesSpreadTheSourceRangeOverTheirType)
{
    const auto check = [](TBlock b) {
        SCOPED_TRACE(b.Info.DataTypeSI);
        const TDrawArray got = Draw(b.Info, FullView(b.Info, 0, 10, dsNoInterpolation), 2, 51);
        // The second column joins the highest code to the lowest one before it, so it covers the
        // full height from row 0 to row 50.
        EXPECT_EQ(got, (TDrawArray{Span(50, 50), Span(0, 50)}));
    };
    check(TBlock::Of<std::uint8_t>(dtUInt8, {0, 255}, 0, 10));
    check(TBlock::Of<std::uint16_t>(dtUInt16, {0, 65535}, 0, 10));
    check(TBlock::Of<std::uint32_t>(dtUInt32, {0, 4294967295U}, 0, 10));
    check(TBlock::Of<std::int8_t>(dtInt8, {-128, 127}, 0, 10));
    check(TBlock::Of<std::int16_t>(dtInt16, {-32768, 32767}, 0, 10));
    check(TBlock::Of<std::int32_t>(
        dtInt32, {std::numeric_limits<std::int32_t>::min(), 2147483647}, 0, 10));
    check(TBlock::Of<std::int64_t>(
        dtInt64,
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()},
        0,
        10));
}

// Rows of one sample drawn across 4 columns (degenerate single sample per column view).
TEST(LineColumnsTest, ExtremeAndNonFiniteSamples)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase
    {
        double Value;
        TMinMax Expected;
    };
    // With 101 rows for the range 0 to 1 the row is 100 - 100 v. Rows too far out for 16 bits stop
    // at the ends of that type, and a large value gives the negative end because rows count
    // downwards. The two halves belong together: rounding halves up would turn 98.5 into 99, and
    // rounding them down would turn 99.5 into 99.
    const TCase cases[] = {
        {1e12, Span(-32768, -32768)},
        {-1e12, Span(32767, 32767)},
        {inf, Span(-32768, -32768)},
        {-inf, Span(32767, 32767)},
        {nan, EmptyColumn},
        {0.5, Span(50, 50)},     // 50.0 exactly
        {0.25, Span(75, 75)},    // 75.0
        {0.005, Span(100, 100)}, // 99.5 rounds to the even 100
        {0.015, Span(98, 98)},   // 98.5 rounds to the even 98
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        // Equal samples make the join to a neighbour add no rows, so one expected span serves all
        // three styles.
        std::vector<double> v(8, c.Value);
        const TBlock b = TBlock::Of(dtFloat64, v, 0, 1);
        for (TDrawStyle style : {dsNoInterpolation, dsLinearInterpolation, dsDot}) {
            SCOPED_TRACE(int(style));
            // Two samples per column: minimum and maximum of each column.
            EXPECT_EQ(Draw(b.Info, FullView(b.Info, 0, 1, style), 4, 101)[1], c.Expected);
        }
        // Half a sample per column: steps.
        EXPECT_EQ(Draw(b.Info, FullView(b.Info, 0, 1, dsNoInterpolation), 16, 101)[5], c.Expected);
    }
}

// A NaN must neither widen the span of its column nor be bridged by an earlier sample. In the
// first check column 0 keeps row 50 from its one valid sample, and column 2 spans rows 25 to 75
// without reaching back over the NaNs to 0.5.
TEST(LineColumnsTest, NanSamplesAreLeftOutOfTheirColumn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> v{0.5, nan, nan, nan, 0.25, 0.75, nan, nan};
    const TBlock b = TBlock::Of(dtFloat64, v, 0, 1);
    // The last column's samples are all NaN: it does not take on the sample before it.
    EXPECT_EQ(Draw(b.Info, FullView(b.Info, 0, 1, dsNoInterpolation), 4, 101),
              (TDrawArray{Span(50, 50), EmptyColumn, Span(25, 75), EmptyColumn}));

    // The last two samples are NaN: the columns they cover stay empty, with several samples
    // per column and with several columns per sample, in every style and float type.
    const std::vector<float> single(v.begin(), v.end());
    // The copy of b in this array still reads the storage of b, which lives until the end of the
    // test. The extended block is returned from the lambda with its buffer, and its samples stay
    // 8-byte doubles under the extended code.
    const TBlock blocks[] = {TBlock::Of(dtFloat32, single, 0, 1), b, [&] {
                                 TBlock extended = TBlock::Of(dtFloat64, v, 0, 1);
                                 extended.Info.DataTypeSI = dtFloat80;
                                 return extended;
                             }()};
    for (const TBlock &block : blocks) {
        for (TDrawStyle style : {dsNoInterpolation, dsLinearInterpolation, dsDot}) {
            for (int w : {4, 16}) {
                SCOPED_TRACE(::testing::Message() << "code " << block.Info.DataTypeSI << " style "
                                                << int(style) << " w " << w);
                const TDrawArray got = Draw(block.Info, FullView(block.Info, 0, 1, style), w, 101);
                // Guards the next check, which a drawing that is empty throughout would pass too.
                EXPECT_NE(std::count(got.begin(), got.end(), EmptyColumn), w) << "draws something";
                // Samples 6 and 7 of eight cover the last quarter of the view: column 3 of 4, or
                // columns 12 to 15 of 16.
                EXPECT_EQ(TDrawArray(got.begin() + 3 * w / 4, got.end()),
                          TDrawArray(w / 4, EmptyColumn));
            }
        }
    }
}

TEST(LineColumnsTest, GraphTypeAndCodeChooseTheKernel)
{
    std::vector<double> v(1000);
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = std::sin(0.05 * double(i));
    }
    const TBlock f64 = TBlock::Of(dtFloat64, v, -1, 1);
    TBlock f80 = f64;
    // The copied description still points at the storage of f64, so it is set to the block's own
    // copy of the samples.
    f80.Info.Data = f80.Storage.data();
    f80.Info.DataTypeSI = dtFloat80;
    TLineDrawSettings dots = FullView(f64.Info, -1, 1, dsDot);
    const TDrawArray timeDots = Draw(f64.Info, dots, 300, 200);
    const TDrawArray minMax =
        Draw(f64.Info, FullView(f64.Info, -1, 1, dsNoInterpolation), 300, 200);
    // Without this difference the comparisons below could not tell whether the dot style was
    // ignored or drawn.
    EXPECT_NE(timeDots, minMax);
    dots.GraphType = gtFrequency;
    EXPECT_EQ(Draw(f64.Info, dots, 300, 200), minMax) << "a frequency graph draws no dots";
    EXPECT_EQ(Draw(f80.Info, dots, 300, 200), minMax) << "extended samples are 8-byte doubles";

    // On a logarithmic X axis only 64-bit floats are drawn; data start 1..1001 Hz.
    std::vector<float> single(v.begin(), v.end());
    TBlock f32 = TBlock::Of(dtFloat32, single, -1, 1);
    TLineDrawSettings log = FullView(f32.Info, -1, 1, dsNoInterpolation);
    log.XAxisType = TAxisType::atLog;
    // FullView starts the scale at 0, which has no logarithm, so the axis is moved to start at 1,
    // where the data start as well.
    log.XMinVal = 1;
    for (TBlock *b : {&f32, const_cast<TBlock *>(&f64)}) {
        b->Info.Domain = 1;
        b->Info.BinsPerHz = 1;
        b->Info.StartVal = 1;
    }
    EXPECT_EQ(Draw(f32.Info, log, 300, 200), TDrawArray(300, EmptyColumn));
    const TDrawArray logged = Draw(f64.Info, log, 300, 200);
    for (std::size_t c = 0; c < logged.size(); ++c) {
        ASSERT_LE(logged[c].Min, logged[c].Max) << c;
    }
}

// Views that show part or none of the data.
TEST(LineColumnsTest, ColumnsOutsideTheDataAreEmpty)
{
    // A constant value keeps each filled column at row 50 whatever samples it covers, so only the
    // column limits matter.
    std::vector<double> v(100, 0.5);
    const TBlock b = TBlock::Of(dtFloat64, v, 0, 1);
    struct TCase
    {
        const char *Name;
        double XMin, XMax;
        TAxisType Axis;
        int FirstFilled, LastFilled; // -1: none
    };
    // Columns follow from the share of the view the data take: 100 samples in a view 200 wide fill
    // columns 0 to 49 of 100. In the cases around 1e15 the view is one unit wide, so the data lie
    // about 1e17 columns away, far beyond a 32-bit column number.
    const TCase cases[] = {
        {"data ends at the middle", 0, 200, TAxisType::atLinear, 0, 49},
        {"data starts at the middle", -100, 100, TAxisType::atLinear, 50, 99},
        {"data wholly left", 200, 300, TAxisType::atLinear, -1, -1},
        {"data wholly right", -300, -200, TAxisType::atLinear, -1, -1},
        {"data ends just left of the view", 100.5, 300, TAxisType::atLinear, -1, -1},
        {"data many widths away", 1e15, 1e15 + 1, TAxisType::atLinear, -1, -1},
        {"data many widths away on the left", -1e15 - 1, -1e15, TAxisType::atLinear, -1, -1},
        {"log axis from 0 with data from 0", 0, 100, TAxisType::atLog, -1, -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TLineDrawSettings s = FullView(b.Info, 0, 1, dsNoInterpolation);
        s.XMinVal = c.XMin;
        s.XMaxVal = c.XMax;
        s.XAxisType = c.Axis;
        for (TDrawStyle style : {dsNoInterpolation, dsLinearInterpolation, dsDot}) {
            s.DrawStyle = style;
            const TDrawArray got = Draw(b.Info, s, 100, 101);
            for (int col = 0; col < 100; ++col) {
                // With both limits at -1 no column from 0 upwards passes, so the whole view has to
                // be empty.
                const bool filled = col >= c.FirstFilled && col <= c.LastFilled;
                if (!filled) {
                    EXPECT_EQ(got[col], EmptyColumn) << col << " style " << int(style);
                } else if (style != dsDot) {
                    // Dots leave columns between them empty, so for that style only the columns
                    // outside the data are checked.
                    EXPECT_EQ(got[col], Span(50, 50)) << col << " style " << int(style);
                }
            }
        }
    }
}

// Dots of a view that starts between samples stay inside the data and the array, and no
// column keeps what the array held before.
TEST(LineColumnsTest, DotsOfAFractionalStartStayInside)
{
    // Code 0 of a signed 16-bit type lies a tiny step above the middle of -1 to 1, which rounds to
    // row 5 of 11.
    std::vector<std::int16_t> v(40, 0);
    const TBlock b = TBlock::Of(dtInt16, v, -1, 1);
    TLineDrawSettings s = FullView(b.Info, -1, 1, dsDot);
    for (double start : {-0.3, 0.3, 10.7}) {
        SCOPED_TRACE(start);
        s.XMinVal = start;
        s.XMaxVal = start + 30;
        for (int w : {10, 60}) { // more and fewer samples than columns
            // The arrays are built here instead of through Draw, and both hold row 7. That is
            // neither the dot's row 5 nor an empty column, so a column left unwritten fails the
            // loop below.
            TDrawList list{TDrawArray(w, TMinMax{7, 7}), TDrawArray(w, TMinMax{7, 7})};
            CalculateDrawArray(list, 11, b.Info, s);
            for (const TMinMax &col : list[1]) {
                EXPECT_TRUE(col == EmptyColumn || col == Span(5, 5)) << w;
            }
            // Ten columns hold three samples each and the last one shows a dot. With 60 columns
            // each sample has two, and the last is expected empty, as column 499 is in the test
            // with ten samples.
            EXPECT_EQ(list[1].back(), w == 10 ? Span(5, 5) : EmptyColumn)
                << "the last data column gets the dot of its last sample";
        }
    }
}

// Floating types get NaN for picks 0 to 2, plus infinity for 3, minus infinity for 4, and
// otherwise a value from -1000 to 1000 in steps of 0.001. Integer types take the random bits cut
// to their width, so any code may come up.
template <class T>
std::vector<T> RandomSamples(test::TRandom &r, std::size_t n)
{
    std::vector<T> v(n);
    for (T &x : v) {
        if constexpr (std::is_floating_point_v<T>) {
            const int pick = r.Below(100);
            if (pick < 3) {
                x = std::numeric_limits<T>::quiet_NaN();
            } else if (pick < 5) {
                x = (pick == 3 ? 1 : -1) * std::numeric_limits<T>::infinity();
            } else {
                // The remainder becomes a double before the subtraction, so the result can go
                // below zero whatever integer type Bits returns.
                x = static_cast<T>((double(r.Bits() % 2000001) - 1000000) / 1000.0);
            }
        } else {
            x = static_cast<T>(r.Bits());
        }
    }
    return v;
}

// Makes a block whose element type fits the code. Integer codes get a random source range at least
// 1 wide, so it is never empty; floating types get the range their random values are drawn from.
// The default branch serves both 64-bit and extended floats, as the extended code is stored as
// doubles here too.
TBlock RandomBlock(test::TRandom &r, std::uint32_t code, std::size_t n)
{
    const double lo = double(r.Below(200)) - 100;
    const double hi = lo + 1 + r.Below(300);
    switch (code) {
    case dtInt8:
        return TBlock::Of(code, RandomSamples<std::int8_t>(r, n), lo, hi);
    case dtInt16:
        return TBlock::Of(code, RandomSamples<std::int16_t>(r, n), lo, hi);
    case dtInt32:
        return TBlock::Of(code, RandomSamples<std::int32_t>(r, n), lo, hi);
    case dtInt64:
        return TBlock::Of(code, RandomSamples<std::int64_t>(r, n), lo, hi);
    case dtUInt8:
        return TBlock::Of(code, RandomSamples<std::uint8_t>(r, n), lo, hi);
    case dtUInt16:
        return TBlock::Of(code, RandomSamples<std::uint16_t>(r, n), lo, hi);
    case dtUInt32:
        return TBlock::Of(code, RandomSamples<std::uint32_t>(r, n), lo, hi);
    case dtFloat32:
        return TBlock::Of(code, RandomSamples<float>(r, n), -1000, 1000);
    default:
        return TBlock::Of(code, RandomSamples<double>(r, n), -1000, 1000);
    }
}

// Every kernel against the plain loops on random geometry: all codes, styles, graph types
// and axes, views that cut the data anywhere, NaN and infinities.
TEST(LineColumnsTest, MatchesTheReferenceLoops)
{
    const std::vector<std::uint32_t> codes{dtInt8,
                                           dtInt16,
                                           dtInt32,
                                           dtInt64,
                                           dtUInt8,
                                           dtUInt16,
                                           dtUInt32,
                                           dtFloat32,
                                           dtFloat64,
                                           dtFloat80};
    for (std::uint32_t seed : {1U, 2U, 3U, 4U}) {
        // Each seed starts its own sequence, so the seed and round in the trace are enough to
        // repeat a failing case.
        test::TRandom r(seed);
        for (int round = 0; round < 400 * test::kScale; ++round) {
            const std::uint32_t code = r.Pick(codes);
            // Half of the rounds use fewer than 40 samples, down to none, which gives many columns
            // per sample; the others go up to 19999.
            const std::size_t n =
                r.Chance(50) ? std::size_t(r.Below(40)) : std::size_t(r.Below(20000));
            TBlock b = RandomBlock(r, code, n);
            const int w = 1 + r.Below(2000);
            const int h = 1 + r.Below(1000);
            TLineDrawSettings s;
            s.DrawStyle = static_cast<TDrawStyle>(r.Below(3));
            s.GraphType = r.Chance(70) ? gtTime : gtFrequency;
            b.Info.Domain = r.Below(10) == 0 ? 2 : r.Below(2);
            // A zero rate is tried now and then. The width computed from it below can then be
            // infinite, or NaN without samples, so views that are not finite are compared as well.
            b.Info.SampleFrequency = r.Chance(5) ? 0 : 0.5 + r.Below(100);
            b.Info.BinsPerHz = r.Chance(5) ? 0 : 0.01 * (1 + r.Below(100));
            b.Info.PreSamples = r.Below(100) - 20;
            b.Info.StartVal = double(r.Below(400)) / 7 - 20;
            s.HasXScale = r.Chance(90);
            s.XAxisType = r.Chance(30) ? TAxisType::atLog : TAxisType::atLinear;
            const double width =
                double(n) / (r.Chance(50) ? b.Info.SampleFrequency : 1 / b.Info.BinsPerHz);
            // The view starts between 0.7 widths before the data's start value and 1.3 after it,
            // and is 0.001 to 3 widths long. For a width of 9 the added 1 gives starts from -7 to
            // 12.99 and lengths from 0.01 to 30. The 1 also keeps the view from shrinking to
            // nothing when there are no samples.
            s.XMinVal = b.Info.StartVal + (double(r.Below(2000)) / 1000 - 0.7) * (width + 1);
            s.XMaxVal = s.XMinVal + (double(r.Below(3000)) / 1000 + 0.001) * (width + 1);
            if (r.Chance(10)) {
                s.XBounds = {0.25, 0.5};
            }
            s.HasYScale = r.Chance(80);
            s.YMinVal = double(r.Below(2000)) - 1000;
            // A few scales have equal ends, so a Y range of no height is compared too.
            s.YMaxVal = s.YMinVal + (r.Chance(3) ? 0 : 1 + r.Below(2000));
            if (r.Chance(10)) {
                s.YBounds = {0.1, 0.6};
            }
            SCOPED_TRACE(::testing::Message()
                         << "seed " << seed << " round " << round << " code " << code << " n " << n
                         << " w " << w << " style " << int(s.DrawStyle));
            // Both sides start from the same marks, so a difference in the result can only come
            // from the calculation.
            TDrawList want{TDrawArray(w, TMinMax{7, 7}), TDrawArray(w, TMinMax{7, 7})};
            reference::ReferenceDrawArray(want, h, b.Info, s);
            for (TColumnScanPath path : SupportedColumnScanPaths()) {
                SCOPED_TRACE(int(path));
                const TColumnScanPath before = UseColumnScanPath(path);
                TDrawList got{TDrawArray(w, TMinMax{7, 7}), TDrawArray(w, TMinMax{7, 7})};
                CalculateDrawArray(got, h, b.Info, s);
                // The former path is put back before the assertion, because a failing ASSERT_EQ
                // leaves the test at once and later tests would run on the forced path.
                UseColumnScanPath(before);
                ASSERT_EQ(got[1], want[1]);
            }
        }
    }
}

} // namespace
} // namespace kelvara
namespace kelvara {
// Columns in failure messages as {Min,Max}.
void PrintTo(const TMinMax &m, std::ostream *os);
// GoogleTest finds this by argument-dependent lookup in the namespace of the printed type, which
// does not look into the anonymous namespace, so it stands outside it.
void PrintTo(const TMinMax &m, std::ostream *os)
{
    *os << "{" << m.Min << "," << m.Max << "}";
}
} // namespace kelvara
