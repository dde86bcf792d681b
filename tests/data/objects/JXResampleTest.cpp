/*
 * Tests two ways of turning irregularly placed data into evenly indexed samples.
 * ResampleToLinearBase spreads values that sit on index or section positions over a grid with one
 * cell per index, and BuildGeneratorData and FillGeneratorSamples convert data to a requested
 * element type or copy a window of it into a buffer. The helpers build values over positions,
 * optionally over a linear axis, and GridOf reads a result back as a first index plus values. Many
 * cases compare object identity, because input that needs no work has to come back as the same
 * object.
 */
#include "DataTestSupport.h"
#include "NestedDataTestSupport.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXResample.h"
#include "data/objects/TJXDataScaler.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using data_test::Axis;
using data_test::Make;
using data_test::Nested;
using data_test::Numeric;
using data_test::On;

// Wraps an index or section array as data that can serve as the base of values. With the default
// null base nothing lies below the positions, which is the unbased case that roKeepUnbased has to
// permit.
TComPtr<TJXCustomData> Positions(TComPtr<IArrayNew> array, TComPtr<IJXData> base = nullptr)
{
    auto data = NewData<TJXCustomData>();
    data->SetArray(std::move(array));
    data->SetBase(std::move(base));
    return data;
}

// The grid's first index and its values read through data's numeric interface.
struct TGrid
{
    std::int64_t First = 0;
    std::vector<double> Values;
    // Compares the first index as well as the values, so a grid with the right values at shifted
    // indices still fails.
    friend bool operator==(const TGrid &, const TGrid &) = default;
};

// Reads from the low to the high index inclusive through the numeric interface, so a scaled result
// shows its scaled values. The data must have an array and support IJXDataNumeric, as neither is
// checked here.
TGrid GridOf(IJXData *data)
{
    TGrid grid;
    auto array = data->GetArray();
    grid.First = array->GetLow();
    auto numeric = Query<IJXDataNumeric>(data);
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        grid.Values.push_back(numeric->GetValue(i));
    }
    return grid;
}

// GoogleTest finds this operator by argument-dependent lookup and uses it to print both grids when
// a comparison fails.
std::ostream &operator<<(std::ostream &out, const TGrid &grid)
{
    out << grid.First << ":";
    for (double v : grid.Values) {
        out << " " << v;
    }
    return out;
}

// Places the values 1, 2, 3 at positions 10, 12 and 15 with no base below. Flag bit 1 decides
// whether a value holds until the next position or fills just its own cell.
TComPtr<TJXDataNumeric> IndexedValues(std::uint32_t flags)
{
    auto data = On(Numeric(Make<double>({1, 2, 3})), Positions(Make<TIndex32>({{10}, {12}, {15}})));
    data->SetFlags(flags);
    return data;
}

TEST(ResampleTest, LinearAndUnbasedDataStay)
{
    auto axis = Axis(0, 1, u"s");
    auto onAxis = On(Numeric(Make<double>({1})), axis);
    EXPECT_EQ(ResampleToLinearBase(onAxis.Get(), 0, {roPlace}), TComPtr<IJXData>(onAxis));
    // One section over a linear axis, with five values for its indices 5 to 9, already counts as
    // evenly spaced and is returned unchanged.
    auto section = Positions(Make<TSection32>({{5, 9}}), axis);
    auto onSection = On(Numeric(Make<double>({1, 2, 3, 4, 5})), section);
    EXPECT_EQ(ResampleToLinearBase(onSection.Get(), 0, {roPlace}), TComPtr<IJXData>(onSection));
    auto unbased = Numeric(Make<double>({1}));
    EXPECT_EQ(ResampleToLinearBase(unbased.Get(), 0, {roPlace, roKeepUnbased}),
              TComPtr<IJXData>(unbased));
    // Without roKeepUnbased, data that has no axis gives null instead of being passed through.
    EXPECT_EQ(ResampleToLinearBase(unbased.Get(), 0, {roPlace}), nullptr);
    // Index data without a linear axis below it is placed only when unbased data may stay.
    EXPECT_EQ(ResampleToLinearBase(IndexedValues(1).Get(), 0, {roPlace}), nullptr);
}

TEST(ResampleTest, IndexAndSectionBases)
{
    auto sections =
        On(Numeric(Make<double>({7, 9})), Positions(Make<TSection32>({{100, 102}, {105, 106}})));
    struct Case
    {
        const char *Name;
        TComPtr<IJXData> Data;
        double Fill;
        bool Place;
        TGrid Expected;
    };
    // In the first row value 1 covers 10 and 11, value 2 covers 12 to 14 and value 3 covers 15;
    // with flags 0 the cells 11, 13 and 14 take the fill value. Sections fill their own ranges, so
    // 103 and 104 become -1. Without roPlace the grid keeps its extent of 10 to 15, but its cells
    // are zero and the fill value 5 is not used.
    const Case cases[] = {
        {"continuous holds", IndexedValues(1), 0, true, {10, {1, 1, 2, 2, 2, 3}}},
        {"isolated values", IndexedValues(0), 0, true, {10, {1, 0, 2, 0, 0, 3}}},
        {"sections", sections, -1, true, {100, {7, 7, 7, -1, -1, 9, 9}}},
        {"not placed", IndexedValues(1), 5, false, {10, {0, 0, 0, 0, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto result = ResampleToLinearBase(c.Data.Get(),
                                           c.Fill,
                                           c.Place ? TResampleOptions{roPlace, roKeepUnbased}
                                                   : TResampleOptions{roKeepUnbased});
        ASSERT_TRUE(result);
        EXPECT_EQ(GridOf(result.Get()), c.Expected);
    }
}

TEST(ResampleTest, GridOfTheValuesUsed)
{
    // Values that end before their base: the grid reaches up to the next position.
    auto part = On(Numeric(Make<double>({1, 2})), Positions(Make<TIndex64>({{4}, {6}, {9}})));
    // The values sit at 4 and 6, and the unused third position 9 ends the grid at 8. That makes
    // five cells, 4 to 8, with the fill value in 5, 7 and 8.
    EXPECT_EQ(GridOf(ResampleToLinearBase(part.Get(), -1, {roPlace, roKeepUnbased}).Get()),
              (TGrid{4, {1, -1, 2, -1, -1}}));
    // Fractional positions are widened to whole cells.
    auto fractional =
        On(Numeric(Make<double>({1, 2})), Positions(Make<TIndexFloat64>({{2.5}, {4.2}})));
    fractional->SetFlags(1);
    // The grid runs from 2, below 2.5, to 5, above 4.2. Value 2 takes over at cell 4, the cell
    // that contains 4.2.
    EXPECT_EQ(GridOf(ResampleToLinearBase(fractional.Get(), 0, {roPlace, roKeepUnbased}).Get()),
              (TGrid{2, {1, 1, 2, 2}}));
}

// The base below the sections decides the extent of the grid. roKeepUnbased is not passed in
// either half, since a linear axis lies under the sections.
TEST(ResampleTest, WholeRangeOfAFiniteBaseAndTheUnboundedAxis)
{
    auto axis = Axis(0, 1, u"s");
    auto finite = NewData<TJXDataLinear>(true);
    // Slicing the axis array gives a base of 12 indices, 98 to 109, which is wider than the
    // sections.
    finite->SetArray(axis->GetArray()->SliceFromTo(98, 109));
    auto sectionsOnFinite = On(Numeric(Make<double>({7, 9})),
                               Positions(Make<TSection32>({{100, 102}, {105, 106}}), finite));
    auto result = ResampleToLinearBase(sectionsOnFinite.Get(), -1, {roPlace});
    ASSERT_TRUE(result);
    // The grid covers the whole base: two fill cells before 100, two between the sections at 103
    // and 104, and three after 106. The result then sits directly on the finite base, no longer on
    // the sections.
    EXPECT_EQ(GridOf(result.Get()), (TGrid{98, {-1, -1, 7, 7, 7, -1, -1, 9, 9, -1, -1, -1}}));
    EXPECT_EQ(result->GetBase(), TComPtr<IJXData>(finite));

    // The unbounded axis has no length: the grid spans the positions used.
    auto sectionsOnAxis = On(Numeric(Make<double>({7, 9})),
                             Positions(Make<TSection32>({{100, 102}, {105, 106}}), axis));
    auto onAxis = ResampleToLinearBase(sectionsOnAxis.Get(), -1, {roPlace});
    ASSERT_TRUE(onAxis);
    EXPECT_EQ(GridOf(onAxis.Get()), (TGrid{100, {7, 7, 7, -1, -1, 9, 9}}));
    EXPECT_EQ(onAxis->GetBase(), axis);
}

// A fill value outside the range of the element type goes to the nearest limit instead of
// wrapping: 1000 becomes 127 in int8 and -1 becomes 0 in uint16. In each clamped case the one
// value is at position 0 and the next position ends the grid, so the cells after 0 show the fill.
TEST(ResampleTest, FillValueIsClampedToTheElementType)
{
    auto int8 = On(Numeric(Make<std::int8_t>({1})), Positions(Make<TIndex32>({{0}, {3}})));
    EXPECT_EQ(GridOf(ResampleToLinearBase(int8.Get(), 1000, {roPlace, roKeepUnbased}).Get()),
              (TGrid{0, {1, 127, 127}}));
    auto words = On(Numeric(Make<std::uint16_t>({1})), Positions(Make<TIndex32>({{0}, {3}})));
    EXPECT_EQ(GridOf(ResampleToLinearBase(words.Get(), -1, {roPlace, roKeepUnbased}).Get()),
              (TGrid{0, {1, 0, 0}}));
    auto int64 = On(Numeric(Make<std::int64_t>({1})), Positions(Make<TIndex32>({{0}, {2}})));
    auto big = ResampleToLinearBase(int64.Get(), 1e300, {roPlace, roKeepUnbased});
    // Read as a raw int64, because a double cannot tell INT64_MAX from 2^63.
    EXPECT_EQ(Query<IArrayNewOf<std::int64_t>>(big->GetArray())->GetItem(1), INT64_MAX);
    // Boolean elements are refused with null, even though the fill value 0 would fit.
    auto flags = On(Numeric(Make<ByteBool>({ByteBoolTrue})), Positions(Make<TIndex32>({{0}})));
    EXPECT_EQ(ResampleToLinearBase(flags.Get(), 0, {roPlace, roKeepUnbased}), nullptr);
}

TEST(ResampleTest, ScalingComesBackOverTheGrid)
{
    auto plain = On(Numeric(Make<double>({3})), Positions(Make<TIndex32>({{0}, {2}})));
    // The view shows raw * 2 + 1, so the raw 3 reads as 7.
    auto view = NewData<TJXDataScaler>(plain, 2.0, 1.0, WideString(u"mV"));
    auto result = ResampleToLinearBase(view.Get(), 5, {roPlace, roKeepUnbased});
    ASSERT_TRUE(result);
    // The fill value goes in as the plain value 2, the grid comes back scaled.
    auto gainOffset = Query<IArrayNewGainOffset>(result->GetArray());
    ASSERT_TRUE(gainOffset);
    EXPECT_EQ(gainOffset->GetGain(), 2);
    EXPECT_EQ(gainOffset->GetOffset(), 1);
    // The fill value 5 is given in the view's units and stored as (5 - 1) / 2 = 2. Storing 5
    // itself would make cell 1 read 11.
    auto raw = Query<IArrayNewOf<double>>(gainOffset->GetSource());
    EXPECT_EQ(raw->GetItem(1), 2);
    EXPECT_EQ(GridOf(result.Get()), (TGrid{0, {7, 5}}));
    EXPECT_EQ(Query<IJXDataNumeric>(result)->GetUnit(), u"mV");
}

TEST(ResampleTest, ValuesBeyondTheirBaseAreRefused)
{
    // Three values over two positions leave the third without a place, so the call gives null
    // instead of a shortened grid.
    auto beyond = On(Numeric(Make<double>({1, 2, 3})), Positions(Make<TIndex32>({{0}, {1}})));
    EXPECT_EQ(ResampleToLinearBase(beyond.Get(), 0, {roPlace, roKeepUnbased}), nullptr);
}

TEST(GeneratorDataTest, ConvertsWithTheViewsScaling)
{
    auto values = Numeric(Make<double>({0.0014, -0.002, 0.0025}));
    auto view = NewData<TJXDataScaler>(values, 1000.0, 0.0, WideString(u"mV"));
    // The gain has to be applied before narrowing to int16: 0.0014 * 1000 = 1.4 becomes 1, while
    // the raw 0.0014 would become 0. The value 2.5 must become 2, which rules out rounding halves
    // up.
    auto built = BuildGeneratorData(view.Get(), vtInt16);
    ASSERT_TRUE(built);
    auto samples = Query<IArrayNewOf<std::int16_t>>(built->GetArray());
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->GetItem(0), 1);
    EXPECT_EQ(samples->GetItem(1), -2);
    EXPECT_EQ(samples->GetItem(2), 2);
    // The samples already contain the gain, so a result that was still a scaled view would apply
    // it a second time.
    EXPECT_FALSE(Query<IJXDataScaled>(built));

    // Data that already has the requested type and no scaling is returned as the same object, and
    // so is data without an array.
    EXPECT_EQ(BuildGeneratorData(values.Get(), vtFloat64), TComPtr<IJXData>(values));
    auto noArray = Numeric(nullptr);
    EXPECT_EQ(BuildGeneratorData(noArray.Get(), vtInt16), TComPtr<IJXData>(noArray));
}

// Index data has positions but no sample values. Each of the two positions becomes one true
// marker, and the index data itself serves as the base, so the markers keep its low index 5.
TEST(GeneratorDataTest, IndexDataBecomesMarkers)
{
    auto indices = Positions(Make<TIndex32>({{3}, {8}}, 5));
    auto markers = BuildGeneratorData(indices.Get(), vtBool16);
    ASSERT_TRUE(markers);
    EXPECT_EQ(markers->GetBase(), TComPtr<IJXData>(indices));
    auto words = Query<IArrayNewOf<WordBool>>(markers->GetArray());
    ASSERT_TRUE(words);
    EXPECT_EQ(markers->GetArray()->GetLow(), 5);
    // True is stored with all 16 bits set, hence 65535 and not 1.
    EXPECT_EQ(std::uint16_t(words->GetItem(5)), 65535);
    EXPECT_EQ(std::uint16_t(words->GetItem(6)), 65535);
}

TEST(GeneratorDataTest, NestedDataIsPackedOverItsIndexRange)
{
    // Both parts and the outer section share this one axis object. The packed result is expected
    // to sit on it directly, without the sections in between.
    auto axis = Axis(0, 1, u"s");
    auto a = On(Numeric(Make<double>({1, 2}, 0)), Positions(Make<TSection32>({{0, 1}}), axis));
    auto b = On(Numeric(Make<double>({3, 4, 5}, 2)), Positions(Make<TSection32>({{2, 4}}), axis));
    // The parts cover indices 0 to 1 and 2 to 4 and together fill the outer section 0 to 4, so
    // packing leaves no gap.
    auto nested = On(Nested({a, b}), Positions(Make<TSection32>({{0, 4}}), axis));
    auto view = NewData<TJXDataScaler>(nested, 10.0, 0.0, WideString(u"V"));
    auto built = BuildGeneratorData(view.Get(), vtInt32);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->GetBase(), axis);
    auto samples = Query<IArrayNewOf<std::int32_t>>(built->GetArray());
    ASSERT_TRUE(samples);
    std::vector<std::int32_t> values;
    for (std::int64_t i = 0; i <= built->GetArray()->GetHigh(); ++i) {
        values.push_back(samples->GetItem(i));
    }
    // Scaled once: the samples carry the view's gain, the result no view.
    EXPECT_EQ(values, (std::vector<std::int32_t>{10, 20, 30, 40, 50}));
    EXPECT_EQ(GridOf(built.Get()).Values, (std::vector<double>{10, 20, 30, 40, 50}));
}

// The arguments after the buffer are the element type, the number of samples wanted, the first
// index and the fill value. The return value counts the samples written, including fill before the
// data but nothing past its end.
TEST(GeneratorDataTest, FillSamplesInAWindow)
{
    auto data = Numeric(Make<double>({1, 2, 3}, 10));
    std::vector<double> out(6, -9);
    // The window 8 to 13 meets data at 10 to 12. Two fill samples and three values are written,
    // the call returns 5, and the sixth slot keeps its -9.
    EXPECT_EQ(FillGeneratorSamples(data.Get(), out.data(), vtFloat64, 6, 8, 0.5), 5);
    EXPECT_EQ(out, (std::vector<double>{0.5, 0.5, 1, 2, 3, -9}));
    std::fill(out.begin(), out.end(), -9);
    // NoFirstIndex starts the window at the data's own low index, here 10.
    EXPECT_EQ(FillGeneratorSamples(data.Get(), out.data(), vtFloat64, 2, NoFirstIndex, 0), 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    // Index 13 is one past the last sample, so nothing is written and the result is 0, just as for
    // a count of 0.
    EXPECT_EQ(FillGeneratorSamples(data.Get(), out.data(), vtFloat64, 2, 13, 0), 0);
    EXPECT_EQ(FillGeneratorSamples(data.Get(), out.data(), vtFloat64, 0, 10, 0), 0);

    // A window far before the data holds only the fill value.
    EXPECT_EQ(FillGeneratorSamples(data.Get(),
                                   out.data(),
                                   vtFloat64,
                                   2,
                                   std::numeric_limits<std::int64_t>::min() + 1,
                                   0.25),
              2);
    // The distance from that first index to 10 is 2^63 + 9, more than a signed 64-bit integer
    // holds, so a plain subtraction would overflow here.
    EXPECT_EQ(out[0], 0.25);
    EXPECT_EQ(out[1], 0.25);

    auto indices = Positions(Make<TIndex32>({{1}}));
    // Unlike the resampling calls, which answer null, this one throws, with different exceptions
    // for index data and for empty data.
    EXPECT_THROW(FillGeneratorSamples(indices.Get(), out.data(), vtFloat64, 1, NoFirstIndex, 0),
                 EJXDUnsupportedInputDataType);
    auto empty = CreateEmptyData();
    EXPECT_THROW(FillGeneratorSamples(empty.Get(), out.data(), vtFloat64, 1, NoFirstIndex, 0),
                 EJXDMissingInputRangeSection);
}

} // namespace
} // namespace kelvara
