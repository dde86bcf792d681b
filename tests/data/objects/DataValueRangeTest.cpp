/*
 * Checks the smallest and largest value reported for a data object, whether they come from
 * declared limits, through a gain and offset, from nested parts or from stored values. With the
 * correction on, a top that stops one code short of full scale is raised to it. One loop runs a
 * table of cases and, for ranged data without scaling, compares the answer with that of the plain
 * function. A second test repeats ranges to catch corrections mixed up between calls.
 */
#include "data/objects/DataValueRange.h"

#include "NestedDataTestSupport.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataRangedScaled.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using data_test::Make;
using data_test::Nested;
using data_test::Numeric;

// No values are put in, so a reported range has to come from the declared limits.
TComPtr<IJXData> RangeOnly(double min, double max)
{
    return TComPtr<IJXData>(CreateRangedData(vtUInt16, min, max, u"V", 0));
}

// A code reads as code * gain + offset: codes 0 to 4095 with gain 0.01 and offset -20 reach 20.95,
// or 20.96 once the top counts as 4096.
TComPtr<IJXData> View(TComPtr<IJXData> plain, double gain, double offset)
{
    return NewData<TJXDataRangedScaled>(std::move(plain), gain, offset, u"V");
}

// 0.9921875 is 127/128 and is raised to 1, while 0.99 is left alone. Nested parts with declared
// limits give those of the first part, -1 to 1, but nested values are merged: 3, 4 and -6 give -6
// to 4.
TEST(DataValueRangeTest, RangesAndTheirFullScaleCorrections)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char *Name;
        TComPtr<IJXData> Data;
        bool Correct;
        double Min;
        double Max;
    } cases[] = {
        {"ranged as is", RangeOnly(-1, 0.9921875), false, -1, 0.9921875},
        {"8-bit scale", RangeOnly(-1, 0.9921875), true, -1, 1},
        {"two digits stay", RangeOnly(-1, 0.99), true, -1, 0.99},
        {"no two-digit scale", RangeOnly(0, 1.2345), true, 0, 1.2345},
        {"12-bit codes", View(RangeOnly(0, 4095), 0.01, -20), true, -20, 4096 * 0.01 - 20},
        {"12-bit codes uncorrected",
         View(RangeOnly(0, 4095), 0.01, -20),
         false,
         -20,
         4095 * 0.01 - 20},
        {"falling gain", View(RangeOnly(0, 4095), -0.01, 20), true, 4096 * -0.01 + 20, 20},
        // A top code of 1 is no code range, and 1.5 has two digits.
        {"one-bit top", View(RangeOnly(0, 1), 1.5, 0), true, 0, 1.5},
        {"not from zero", View(RangeOnly(1, 4095), 0.01, -20), true, -19.99, 4095 * 0.01 - 20},
        {"nested", Nested({RangeOnly(-1, 0.9921875), RangeOnly(-5, 5)}), true, -1, 1},
        {"values", Numeric(Make<double>({3, -2, 7})), false, -2, 7},
        {"scaled values",
         ScaleData(Numeric(Make<std::int16_t>({3, -2, 7})).Get(), -2, 1, u"A"),
         true,
         -13,
         5},
        {"nested values",
         Nested({Numeric(Make<double>({3, 4})), Numeric(Make<float>({-6})), nullptr}),
         false,
         -6,
         4},
        {"NaN", Numeric(Make<double>({1, nan})), false, nan, nan},
        {"no values", Numeric(Make<double>({})), false, nan, nan},
        {"not numeric", TComPtr<IJXData>(CreateCustomData(vtFloat64, 0)), false, nan, nan},
        {"sections", Numeric(Make<TSection32>({{1, 2}})), false, nan, nan},
        {"nil", nullptr, false, nan, nan},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        double min = 0;
        double max = 0;
        // NaN as the expected minimum marks a row whose call must return false; NaN equals
        // nothing, so it could not be compared as a result.
        const bool known = !std::isnan(c.Min);
        ASSERT_EQ(GetDataValueRange(c.Data.Get(), min, max, c.Correct), known);
        if (known) {
            EXPECT_DOUBLE_EQ(min, c.Min);
            EXPECT_DOUBLE_EQ(max, c.Max);
        }
        // Ranged data that is no scaled view reads the same through the shorter way.
        const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(c.Data);
        if (ranged && !Supports<IJXDataScaled>(c.Data.Get())) {
            double plainMin = 0;
            double plainMax = 0;
            ASSERT_TRUE(GetPlainRangedDataValueRange(ranged.Get(), plainMin, plainMax, c.Correct));
            // Both ways must agree to the last bit, while the table values above may differ by a
            // few rounding steps.
            EXPECT_EQ(plainMin, min);
            EXPECT_EQ(plainMax, max);
        }
    }
}

// The corrected full scales are remembered for a few ranges: ranges that come back, more of
// them than are remembered and in turn, still get each its own correction.
TEST(DataValueRangeTest, RepeatedRangesKeepTheirCorrections)
{
    // Three rows share the minimum -1, so a remembered correction has to be matched by both
    // limits. The last top lies 2^-40 above 127/128 and must not receive the first row's 1.
    const struct
    {
        double Min;
        double Max;
        double Corrected;
    } ranges[] = {
        {-1, 0.9921875, 1},
        {0, 1.2345, 1.2345},
        {-1, 0.99, 0.99},
        {-5, 4.998779296875, 5},
        {0, 0.99609375, 1},
        {-1, 0.9921875 + 0x1p-40, 0.9921875 + 0x1p-40},
    };
    for (int round = 0; round < 3; ++round) {
        for (const auto &r : ranges) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", top " << r.Max);
            double min = 0;
            double max = 0;
            ASSERT_TRUE(GetDataValueRange(RangeOnly(r.Min, r.Max).Get(), min, max, true));
            EXPECT_EQ(min, r.Min);
            EXPECT_DOUBLE_EQ(max, r.Corrected);
        }
    }
}

} // namespace
} // namespace kelvara
