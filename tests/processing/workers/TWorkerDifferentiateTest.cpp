/*
 * Feeds small sampled records to the differentiating worker and compares the element type, values,
 * unit and range of what comes back. The helpers build a record without a base or on stored
 * positions, and Run passes it through Process on the fixture's worker. That worker remembers the
 * last sample between calls, so the order of Run calls within a test matters. The flags steer
 * this: in these tests 5 marks a record on its own, 0 opens a stream, 2 continues it and 6
 * continues and ends it.
 */
#include "processing/workers/TWorkerDifferentiate.h"

#include "RecordTestData.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "support/CatalogueTexts.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using test::NumericRecord;
using test::RawType;
using test::ScaledView;
using test::ValuesOf;

// Values of element type T without a base, with the given flags.
template <class T>
TComPtr<IJXData> Plain(const std::vector<T> &values, std::uint32_t flags = 5)
{
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(TJXArray::CreateOfRaw(
        JXVarTypeOf<T>, values.data(), static_cast<std::int32_t>(values.size()), 0));
    data->SetUnit(u"V");
    data->SetFlags(flags);
    return data;
}

// Values on an index base of stored positions (Index32 or Index64).
template <class T>
TComPtr<IJXData> OnPositions(const std::vector<T> &values,
                             const std::vector<std::int64_t> &positions,
                             bool b64,
                             std::uint32_t flags = 5)
{
    // The count comes from values alone, so positions must hold at least as many entries.
    const auto n = static_cast<std::int32_t>(values.size());
    TComPtr<TJXCustomData> index = NewData<TJXCustomData>();
    if (b64) {
        index->SetArray(TJXArray::CreateOfRaw(vtIndex64, positions.data(), n, 0));
    } else {
        // The range constructor converts each position to 32 bits, so callers passing b64 as false
        // must use positions that fit.
        const std::vector<std::int32_t> narrow(positions.begin(), positions.end());
        index->SetArray(TJXArray::CreateOfRaw(vtIndex32, narrow.data(), n, 0));
    }
    index->SetFlags(flags);
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(TJXArray::CreateOfRaw(JXVarTypeOf<T>, values.data(), n, 0));
    data->SetBase(index);
    data->SetUnit(u"V");
    data->SetFlags(flags);
    return data;
}

class TWorkerDifferentiateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        // GoogleTest builds a new fixture for each test, so a sample carried in one test cannot
        // reach another.
        Worker = NewWorker<TWorkerDifferentiate>();
    }
    void TearDown() override
    {
        Worker->Free();
        DoneUnitTexts();
    }

    // The worker outlives the call, so a second Run in the same test sees the state that the first
    // one left.
    TComPtr<IJXData> Run(IJXData *input)
    {
        TComPtr<IJXData> result;
        Worker->Process(result, input);
        return result;
    }

    TComPtr<TWorkerDifferentiate> Worker;
};

// Two Int8 values can lie up to 255 apart, which Int8 cannot hold, hence the Int16 result. Four
// samples give three differences, and the array starts at index 1 because the first difference
// belongs to the second sample.
TEST_F(TWorkerDifferentiateTest, SmallIntegersGiveExactDifferencesOneSizeWider)
{
    const TComPtr<IJXData> result = Run(Plain<std::int8_t>({0, 1, 4, 9}).Get());
    ASSERT_TRUE(result);
    EXPECT_EQ(RawType(result.Get()), vtInt16);
    EXPECT_EQ(result->GetArray()->GetLow(), 1);
    EXPECT_EQ(ValuesOf(result.Get()), (std::vector<double>{1, 3, 5}));
}

// The result type of every supported input, with and without an index base, and values that
// would overflow the input type.
TEST_F(TWorkerDifferentiateTest, ResultTypesOfTheTable)
{
    struct TCase
    {
        TComPtr<IJXData> Input;
        TJXVarType Expected;
        std::vector<double> Values;
    };
    // Without a base, integers up to 32 bits go one size wider: 32767 − (−32768) = 65535 needs
    // Int32. Int64 has no wider integer and goes to Float64. On an index base the difference is
    // divided by the distance of the positions, so integers become floating point too: (4 − 0)/(2
    // − 0) = 2 and (6 − 4)/(3 − 2) = 2. Positions 10, 12, 13 give the same values as 0, 2, 3,
    // since just their distances count.
    const TCase cases[] = {
        {Plain<std::uint8_t>({255, 0}), vtInt16, {-255}},
        {Plain<std::int16_t>({-32768, 32767}), vtInt32, {65535}},
        {Plain<std::uint16_t>({65535, 0}), vtInt32, {-65535}},
        {Plain<std::int32_t>({std::numeric_limits<std::int32_t>::min(), 2147483647}),
         vtInt64,
         {4294967295.0}},
        {Plain<std::uint32_t>({10, 5}), vtInt64, {-5}},
        {Plain<std::int64_t>({1, -2}), vtFloat64, {-3}},
        {Plain<float>({0.5F, 2}), vtFloat32, {1.5}},
        {Plain<double>({0.25, -1}), vtFloat64, {-1.25}},
        {OnPositions<std::int8_t>({0, 4, 6}, {0, 2, 3}, false), vtFloat32, {2, 2}},
        {OnPositions<std::uint32_t>({0, 4, 6}, {0, 2, 3}, true), vtFloat64, {2, 2}},
        {OnPositions<std::int64_t>({0, 4, 6}, {10, 12, 13}, true), vtFloat64, {2, 2}},
        {OnPositions<double>({0, 4, 6}, {0, 2, 3}, false), vtFloat64, {2, 2}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Expected));
        // One worker serves all the cases, so whatever it kept from the previous element type is
        // dropped first.
        Worker->InvalidateCache();
        const TComPtr<IJXData> result = Run(c.Input.Get());
        ASSERT_TRUE(result);
        EXPECT_EQ(RawType(result.Get()), c.Expected);
        EXPECT_EQ(ValuesOf(result.Get()), c.Values);
    }
}

TEST_F(TWorkerDifferentiateTest, StreamBlocksContinueFromTheCarriedSample)
{
    // Int8 keeps its integer carry; Float64 and Index64 positions carry too.
    const TComPtr<IJXData> first = Run(Plain<std::int8_t>({0, 1}, 0).Get());
    ASSERT_TRUE(first);
    EXPECT_EQ(ValuesOf(first.Get()), (std::vector<double>{1}));
    // The carried 1 gives 4 − 1 = 3, then 9 − 4 = 5. With a predecessor for its first sample the
    // block yields as many values as it has samples, and its array starts at 0 instead of 1.
    const TComPtr<IJXData> second = Run(Plain<std::int8_t>({4, 9}, 6).Get());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetArray()->GetLow(), 0);
    EXPECT_EQ(ValuesOf(second.Get()), (std::vector<double>{3, 5}));
    // The stream ended: the next one starts afresh.
    const TComPtr<IJXData> fresh = Run(Plain<std::int8_t>({7, 8}, 0).Get());
    // A leftover carry would show here as an extra first value, 7 − 9 = −2.
    EXPECT_EQ(ValuesOf(fresh.Get()), (std::vector<double>{1}));

    // The Int8 stream opened just above has not ended, so its carry must go before values of
    // another type and base arrive.
    Worker->InvalidateCache();
    Run(OnPositions<double>({0, 4}, {0, 2}, true, 0).Get());
    // Value and position are both carried over the seam: (6 − 4)/(3 − 2) = 2, then (10 − 6)/(7 −
    // 3) = 1.
    const TComPtr<IJXData> indexed = Run(OnPositions<double>({6, 10}, {3, 7}, true, 2).Get());
    EXPECT_EQ(ValuesOf(indexed.Get()), (std::vector<double>{2, 1}));
}

// One sample has no predecessor, so the result is an empty array and not a null pointer. The
// sample still counts: the next block starts with 7 − 5 = 2.
TEST_F(TWorkerDifferentiateTest, SingleSampleFirstBlockGivesNothingAndIsCarried)
{
    const TComPtr<IJXData> first = Run(Plain<std::int16_t>({5}, 0).Get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetArray()->GetLength(), 0);
    const TComPtr<IJXData> second = Run(Plain<std::int16_t>({7}, 2).Get());
    EXPECT_EQ(ValuesOf(second.Get()), (std::vector<double>{2}));
}

// Each difference is divided by the step: 0.5/0.001 = 500, −0.25/0.001 = −250, 0.75/0.001 = 750.
// The tolerance is there because 0.001 has no exact binary form.
TEST_F(TWorkerDifferentiateTest, LinearAxisGivesUnitPerSecond)
{
    const TComPtr<IJXData> input =
        NumericRecord<double>({0, 0.5, 0.25, 1}, 0.001, 0, u"V", UnitTime);
    const TComPtr<IJXData> result = Run(input.Get());
    ASSERT_TRUE(result);
    const std::vector<double> values = ValuesOf(result.Get());
    const std::vector<double> expected{500, -250, 750};
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_NEAR(values[i], expected[i], 1e-9);
    }
    EXPECT_EQ(Query<IJXDataNumeric>(result)->GetUnit(), UnitDivide(u"V", UnitTime, true));
}

TEST_F(TWorkerDifferentiateTest, ScaledIntegersKeepTheirTypeUnderTheFactor)
{
    // Raw Int16 under gain 0.5 on an axis of step 0.1: (x[k] − x[k−1])·0.5/0.1.
    const TComPtr<IJXData> raw = NumericRecord<std::int16_t>({0, 2, 8}, 0.1, 0, u"", UnitTime);
    const TComPtr<IJXData> result = Run(ScaledView(raw.Get(), 0.5, 3, u"A").Get());
    ASSERT_TRUE(result);
    // The stored differences stay the integers 2 and 6, and the factor 0.5/0.1 = 5 turns them into
    // 10 and 30. The 3 given to ScaledView leaves no trace, as an added constant cancels in a
    // difference.
    EXPECT_EQ(RawType(result.Get()), vtInt32);
    const std::vector<double> values = ValuesOf(result.Get());
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 10, 1e-9);
    EXPECT_NEAR(values[1], 30, 1e-9);
    EXPECT_EQ(Query<IJXDataNumeric>(result)->GetUnit(), UnitDivide(u"A", UnitTime, true));
}

TEST_F(TWorkerDifferentiateTest, RangedInputGivesASymmetricRange)
{
    const TComPtr<IJXData> input =
        test::WithRange(NumericRecord<double>({0, 1, 3}, 0.5).Get(), -10, 10);
    const TComPtr<IJXData> result = Run(input.Get());
    const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(result);
    ASSERT_TRUE(ranged);
    // The 2 is the reciprocal of the step 0.5. The range is no bound on the values, which reach (3
    // − 1)/0.5 = 4 here.
    EXPECT_DOUBLE_EQ(ranged->GetMax(), 0.4 * 2);
    EXPECT_DOUBLE_EQ(ranged->GetMin(), -0.4 * 2);
}

TEST_F(TWorkerDifferentiateTest, RefusedInputs)
{
    try {
        Run(Plain<std::uint64_t>({1, 2}).Get());
        ADD_FAILURE() << "UInt64 accepted";
    } catch (const EJXDUnsupportedInputDataType &e) {
        // The first 29 characters are the fixed part of the message; what follows is left
        // unchecked.
        EXPECT_EQ(e.Message().substr(0, 29), u"Unsupported input data type: ");
    }
    // The elements are plain Float64, but the object holding them is not a numeric one, so the
    // exception is the one for the data and not for the element type.
    TComPtr<TJXCustomData> notNumeric = NewData<TJXCustomData>();
    const std::vector<double> values{1, 2};
    notNumeric->SetArray(TJXArray::CreateOfRaw(vtFloat64, values.data(), 2, 0));
    EXPECT_THROW(Run(notNumeric.Get()), EJXDUnsupportedInputData);
    const TComPtr<IJXData> empty = Worker->GetEmptyResult();
    EXPECT_EQ(Query<IJXDataNumeric>(empty)->GetUnit(), u"?");
    EXPECT_EQ(empty->GetArray()->GetElementType(), vtFloat32);
}

// Differences of Int64 values near both ends overflow the type: they must equal the exact
// differences, also across a block seam.
TEST_F(TWorkerDifferentiateTest, Int64ExtremesGiveExactDifferences)
{
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    const std::vector<std::int64_t> values{Min, Max, Min + 1, -1, Max, Min};
    // Iterators do not convert to Int64, so the braces pick the vector's range constructor and not
    // a list of two elements.
    const TComPtr<IJXData> first =
        Run(Plain<std::int64_t>({values.begin(), values.begin() + 3}, 0).Get());
    // The first difference of this block, −1 − (Min + 1) = 2^63 − 2, spans the seam and needs the
    // carried sample in full precision.
    const TComPtr<IJXData> second =
        Run(Plain<std::int64_t>({values.begin() + 3, values.end()}, 6).Get());
    std::vector<double> got = ValuesOf(first.Get());
    const std::vector<double> more = ValuesOf(second.Get());
    got.insert(got.end(), more.begin(), more.end());
    std::vector<double> expected;
    for (std::size_t k = 1; k < values.size(); ++k) {
        // Subtracting in Int64 would overflow, which is undefined for signed types. Where long
        // double has a 64-bit significand, both operands and a difference as large as Max − Min =
        // 2^64 − 1 are exact, so the cast to double rounds just once.
        expected.push_back(static_cast<double>(static_cast<long double>(values[k])
                                               - static_cast<long double>(values[k - 1])));
    }
    EXPECT_EQ(got, expected);
}

} // namespace
} // namespace kelvara
