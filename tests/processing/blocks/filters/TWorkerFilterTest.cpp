/*
 * Runs sample blocks through the filter worker and checks its output against a hand-written
 * difference equation, against one long block, or against a run from rest. Block builds an input
 * with flags and a sample spacing, Run sends it through the fixture's worker, and the worker
 * filters it with the coefficients of the attached Design. The tests never set a sample duration
 * on Design; the spacing of the input decides it. The worker keeps filter state between blocks of
 * a stream, so the order of Run calls matters, and InvalidateCache drops that state.
 */
#include "processing/blocks/filters/TWorkerFilter.h"

#include "common/UnitTexts.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataRoutines.h"
#include "processing/blocks/filters/TFilterDesigns.h"
#include "processing/workers/RecordTestData.h"
#include "support/CatalogueTexts.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using test::NumericRecord;
using test::ValuesOf;

// The four positions of a block in a stream. Continues means that earlier samples precede the
// block, Ends that none follow; a block with Ends but not Continues is a whole signal of its own.
constexpr std::uint32_t SingleBlock = DataFlagContinuous | DataFlagEnds;
constexpr std::uint32_t StreamStart = DataFlagContinuous;
constexpr std::uint32_t StreamNext = DataFlagContinuous | DataFlagContinues;
constexpr std::uint32_t StreamEnd = DataFlagContinuous | DataFlagContinues | DataFlagEnds;

// Takes the samples and time base of a numeric record into a new data object on which unit and
// flags can be set. The default delta of 1e-3 means 1000 Hz, so the fixture's 15 Hz cut-off lies
// well below Nyquist.
template <class T>
TComPtr<IJXData> Block(const std::vector<T> &values, std::uint32_t flags, double delta = 1e-3)
{
    const TComPtr<IJXData> record = NumericRecord<T>(values, delta);
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(record->GetArray());
    data->SetBase(record->GetBase());
    data->SetUnit(u"V");
    data->SetFlags(flags);
    return data;
}

// A sine plus a ramp that falls from 1.5 back to 0 every seventh sample, so filter state lost at a
// block border shows up in the output.
std::vector<double> Signal(std::size_t n)
{
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = std::sin(0.3 * static_cast<double>(i)) + 0.25 * static_cast<double>(i % 7);
    }
    return values;
}

// The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-12 for an expected
// 0.01, 5e-12 for an expected 5.
void ExpectClose(const std::vector<double> &actual, const std::vector<double> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-12 * std::max(1.0, std::fabs(expected[i])))
            << "sample " << i;
    }
}

class TWorkerFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        // The test keeps its own reference, so it can change the design while the worker is using
        // it. The order stays at its initial 1 unless a test sets it.
        Design = new TFCLowPassRC;
        Design->SetCutoffFrequency(15);
        Worker = NewWorker<TWorkerFilter>();
        Worker->SetFilterCoefficients(Design.Get());
    }
    void TearDown() override
    {
        Worker->Free();
        DoneUnitTexts();
    }

    // Returns null when the worker delivers nothing, as it does without a design.
    TComPtr<IJXData> Run(IJXData *input)
    {
        TComPtr<IJXData> result;
        Worker->Process(result, input);
        return result;
    }

    // The output of blocks of `sizes` samples of values, sent as one stream.
    std::vector<double> Streamed(const std::vector<double> &values,
                                 const std::vector<std::size_t> &sizes)
    {
        std::vector<double> out;
        std::size_t at = 0;
        for (std::size_t b = 0; b < sizes.size(); ++b) {
            const std::vector<double> part(values.begin() + static_cast<std::ptrdiff_t>(at),
                                           values.begin()
                                               + static_cast<std::ptrdiff_t>(at + sizes[b]));
            at += sizes[b];
            // The first block opens the stream even if it is the only one, so sizes needs at least
            // two entries for the stream to be closed. The sizes must not add up to more than the
            // number of values.
            const std::uint32_t flags = b == 0                  ? StreamStart
                                        : b + 1 == sizes.size() ? StreamEnd
                                                                : StreamNext;
            const std::vector<double> got = ValuesOf(Run(Block(part, flags).Get()).Get());
            out.insert(out.end(), got.begin(), got.end());
        }
        return out;
    }

    TComPtr<TFCLowPassRC> Design;
    TComPtr<TWorkerFilter> Worker;
};

// The difference equation of the first-order low pass by hand.
TEST_F(TWorkerFilterTest, FirstOrderFollowsTheDifferenceEquation)
{
    const std::vector<double> x{1, 1, 1, 0, -2};
    const std::vector<double> got = ValuesOf(Run(Block(x, SingleBlock).Get()).Get());
    const double b = 0.04503500591;
    const double a1 = -0.9099299882;
    // Past input and output count as 0 before the first sample. With x = 1, 1 the first outputs
    // are 0.045035 and 2 · 0.045035 + 0.90993 · 0.045035 = 0.131049.
    std::vector<double> y(x.size());
    double xPrev = 0;
    double yPrev = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        y[i] = b * x[i] + b * xPrev - a1 * yPrev;
        xPrev = x[i];
        yPrev = y[i];
    }
    ASSERT_EQ(got.size(), y.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        EXPECT_NEAR(got[i], y[i], 1e-9);
    }
}

// Streams of any block sizes, orders 1 and 3, give the output of one long block.
TEST_F(TWorkerFilterTest, StreamsEqualOneLongBlock)
{
    const std::vector<double> x = Signal(40);
    for (std::int32_t order : {1, 3}) {
        SCOPED_TRACE(order);
        Design->SetOrder(order);
        const std::vector<double> whole = ValuesOf(Run(Block(x, SingleBlock).Get()).Get());
        // Each split adds up to 40 samples. Blocks of one sample are shorter than the history of
        // order 3, so state must build up across several blocks, and the empty block in the last
        // split must leave it untouched.
        ExpectClose(Streamed(x, {17, 23}), whole);
        ExpectClose(Streamed(x, std::vector<std::size_t>(40, 1)), whole);
        ExpectClose(Streamed(x, {2, 1, 0, 30, 7}), whole);
    }
}

TEST_F(TWorkerFilterTest, SingleBlocksStartFromRest)
{
    const std::vector<double> x = Signal(10);
    const std::vector<double> first = ValuesOf(Run(Block(x, SingleBlock).Get()).Get());
    const std::vector<double> second = ValuesOf(Run(Block(x, SingleBlock).Get()).Get());
    EXPECT_EQ(first, second);
    // A continuing block that reaches a worker outside a stream is a stream start.
    const TComPtr<IJXData> orphan = Run(Block(x, StreamNext).Get());
    EXPECT_EQ(ValuesOf(orphan.Get()), first);
    EXPECT_EQ(orphan->GetFlags(), StreamStart);
    // The orphan block has opened a stream, which would make the next block a real continuation.
    // Dropping it puts the worker outside a stream again, where an ending block loses Continues
    // but keeps Ends and so becomes a single block.
    Worker->InvalidateCache();
    EXPECT_EQ(Run(Block(x, StreamEnd).Get())->GetFlags(), SingleBlock);
}

TEST_F(TWorkerFilterTest, ResultTypeFollowsTheInput)
{
    auto typeOf = [&](const TComPtr<IJXData> &input) {
        return Run(input.Get())->GetArray()->GetElementType();
    };
    // 8-bit and 16-bit integers fit exactly into the 24-bit significand of a float, so single
    // precision is enough for them. The 32-bit and 64-bit inputs give doubles, and unsigned 64-bit
    // is refused.
    EXPECT_EQ(typeOf(Block<std::int16_t>({1, 2}, SingleBlock)), vtFloat32);
    EXPECT_EQ(typeOf(Block<std::uint8_t>({1, 2}, SingleBlock)), vtFloat32);
    EXPECT_EQ(typeOf(Block<float>({1, 2}, SingleBlock)), vtFloat32);
    EXPECT_EQ(typeOf(Block<std::int32_t>({1, 2}, SingleBlock)), vtFloat64);
    EXPECT_EQ(typeOf(Block<std::uint32_t>({1, 2}, SingleBlock)), vtFloat64);
    EXPECT_EQ(typeOf(Block<std::int64_t>({1, 2}, SingleBlock)), vtFloat64);
    TComPtr<IJXData> result;
    EXPECT_THROW(Worker->Process(result, Block<std::uint64_t>({1, 2}, SingleBlock).Get()),
                 EJXDUnsupportedInputDataType);
    EXPECT_FALSE(result);
}

// A scaled int16 input is filtered in physical units, keeps its unit and range, and a scaled
// float view continues without a step at the seam of a stream.
TEST_F(TWorkerFilterTest, ScaledInputIsFilteredInPhysicalUnits)
{
    // The offset shows where scaling takes place. Raw 100 is 53 in physical units, and from rest
    // the first output is 0.045035 · 53 = 2.387; filtering the raw value first and scaling
    // afterwards would give 5.252.
    const std::vector<std::int16_t> raw{100, 120, -40, 0, 300, 10};
    std::vector<double> physical;
    for (std::int16_t v : raw) {
        physical.push_back(0.5 * v + 3);
    }
    const TComPtr<IJXData> scaled = test::WithRange(
        test::ScaledView(Block(raw, SingleBlock).Get(), 0.5, 3, u"bar").Get(), -10, 200);
    const TComPtr<IJXData> result = Run(scaled.Get());
    EXPECT_EQ(GetDataUnit(result.Get()), u"bar");
    const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(result);
    ASSERT_TRUE(ranged);
    // The range is carried over from the input, not recomputed from the filtered samples.
    EXPECT_EQ(ranged->GetMin(), -10);
    EXPECT_EQ(ranged->GetMax(), 200);
    const std::vector<double> expected = ValuesOf(Run(Block(physical, SingleBlock).Get()).Get());
    // The first result is read only after the worker has run again, so it must keep its own
    // samples. The wider tolerance below allows for its single precision against the double
    // precision of the expected run.
    const std::vector<double> got = ValuesOf(result.Get());
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-4);
    }

    const std::vector<float> values{1, 5, -3, 8, 2, 2, 7, 0};
    // Samples from up to, but not including, to, seen as 2 · v − 1. The split at 3 puts the seam
    // between −7 and 15, where the stored past input must be in the same units as the new block.
    auto view = [&](std::size_t from, std::size_t to, std::uint32_t flags) {
        return test::ScaledView(
            Block(std::vector<float>(values.begin() + static_cast<std::ptrdiff_t>(from),
                                     values.begin() + static_cast<std::ptrdiff_t>(to)),
                  flags)
                .Get(),
            2,
            -1,
            u"V");
    };
    const std::vector<double> whole = ValuesOf(Run(view(0, 8, SingleBlock).Get()).Get());
    std::vector<double> parts = ValuesOf(Run(view(0, 3, StreamStart).Get()).Get());
    const std::vector<double> rest = ValuesOf(Run(view(3, 8, StreamEnd).Get()).Get());
    parts.insert(parts.end(), rest.begin(), rest.end());
    EXPECT_EQ(parts, whole);
}

TEST_F(TWorkerFilterTest, ChangingTheDesignRestartsFromRest)
{
    const std::vector<double> x = Signal(12);
    // Only the state left behind matters here. The next block is flagged as a continuation, yet
    // the new cut-off makes its output equal to that of a single block.
    Run(Block(x, StreamStart).Get());
    Design->SetCutoffFrequency(20);
    const std::vector<double> continued = ValuesOf(Run(Block(x, StreamNext).Get()).Get());
    Worker->InvalidateCache();
    EXPECT_EQ(continued, ValuesOf(Run(Block(x, SingleBlock).Get()).Get()));
}

TEST_F(TWorkerFilterTest, WithoutCoefficientsOrDesign)
{
    // At 1 Hz sampling the cut-off of 15 Hz lies above Nyquist.
    TComPtr<IJXData> result;
    EXPECT_THROW(Worker->Process(result, Block<double>({1, 2}, SingleBlock, 1.0).Get()),
                 EJXDInvalidFilterCoefficients);
    // EXPECT_THROW does not hand over the exception, so a second run catches it to read the text.
    // Catching the settings error also shows that the coefficient error can be handled as one.
    try {
        Worker->Process(result, Block<double>({1, 2}, SingleBlock, 1.0).Get());
    } catch (const EJXDInvalidSettings &e) {
        EXPECT_STREQ(e.what(), "Invalid coefficients!");
    }
    // A missing design is no error, unlike unusable coefficients: Process returns without a
    // result.
    Worker->SetFilterCoefficients(nullptr);
    EXPECT_FALSE(Run(Block<double>({1, 2}, SingleBlock).Get()));
    EXPECT_EQ(GetDataUnit(Worker->GetEmptyResult().Get()), u"?");
}

} // namespace
} // namespace kelvara
