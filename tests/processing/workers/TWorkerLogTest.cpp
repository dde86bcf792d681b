/*
 * Checks that TWorkerLog turns each positive value into gain times its logarithm in the chosen
 * base, and each other value into -1000. Most tests send records through the fixture's worker with
 * Run, while the table of bases calls the static Perform, which takes gain and base as arguments
 * and needs no worker settings. Besides values, the tests pin down the result's unit, element
 * type, flags and range, and which setter calls are reported in Changes.
 */
#include "processing/workers/TWorkerLog.h"

#include "RecordTestData.h"
#include "common/SeriesRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "support/CatalogueTexts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using test::NumericRecord;
using test::ValuesOf;

class TWorkerLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        Worker = NewWorker<TWorkerLog>();
        // Connected once the worker exists and bound to this fixture, so the fixture has to
        // outlive any notification.
        Worker->FOnPropertyChanged = TOnPropertyChanged(this, &TWorkerLogTest::Changed);
    }
    void TearDown() override
    {
        // Comes before DoneUnitTexts, the reverse of the order in SetUp, so the worker is released
        // while the unit texts are still set up.
        Worker->Free();
        DoneUnitTexts();
    }
    void Changed(TObject *, std::string_view name) { Changes.emplace_back(name); }

    TComPtr<IJXData> Run(IJXData *input)
    {
        // Starts out null and stays so when Process yields nothing, which the test with
        // non-numeric input relies on.
        TComPtr<IJXData> result;
        Worker->Process(result, input);
        return result;
    }

    TComPtr<TWorkerLog> Worker;
    std::vector<std::string> Changes;
};

TEST_F(TWorkerLogTest, DefaultsGiveDecibelsOfAmplitudes)
{
    EXPECT_EQ(Worker->GetBase(), 10);
    EXPECT_EQ(Worker->GetGain(), 20);
    const TComPtr<IJXData> input = NumericRecord<double>({1, 10, 0.1, 0, -5});
    const TComPtr<IJXData> result = Run(input.Get());
    ASSERT_TRUE(result);
    // With gain 20 and base 10, 0.1 gives 20 * -1 = -20. Zero and -5 have no logarithm and get the
    // fixed floor of -1000.
    EXPECT_EQ(ValuesOf(result.Get()), (std::vector<double>{0, 20, -20, -1000, -1000}));
    EXPECT_EQ(static_cast<int>(result->GetArray()->GetElementType()), static_cast<int>(vtFloat64));
    // The gain of 20 shows up in the unit as a factor of 1/20 on the logarithmic unit of V.
    EXPECT_EQ(Query<IJXDataNumeric>(result)->GetUnit(),
              UnitWithFactor(1.0 / 20, UnitLogarithm(u"V", 10, true), true));
    // Compares pointers: the result shares the input's base object instead of holding an equal
    // one.
    EXPECT_EQ(result->GetBase().Get(), input->GetBase().Get());
    EXPECT_EQ(result->GetFlags(), 5u);
}

// Base and gain of every exact path, and element types of the result.
TEST_F(TWorkerLogTest, BasesGainsAndResultTypes)
{
    struct TCase
    {
        double Base;
        double Gain;
        double Value;
        double Expected;
    };
    // Each row expects Gain * log(Value) / log(Base), for example 2 * log3(81) = 2 * 4 = 8. A base
    // below 1 is valid and flips the sign: 0.5 to the power -2 is 4.
    const TCase cases[] = {
        {2, 1, 8, 3},
        {std::numbers::e, 1, std::exp(2.0), 2},
        {10, 10, 1000, 30},
        {3, 2, 81, 8},
        {0.5, 1, 4, -2},
    };
    for (const TCase &c : cases) {
        // Names the base in a failure message, since all rows share one assertion.
        SCOPED_TRACE(c.Base);
        EXPECT_NEAR(
            ValuesOf(
                TWorkerLog::Perform(NumericRecord<double>({c.Value}).Get(), c.Gain, c.Base).Get())
                .at(0),
            c.Expected,
            1e-12);
    }
    // Int16 through a view of gain 0.5 in base 2: log2(4) as Float32.
    const TComPtr<IJXData> view =
        test::ScaledView(NumericRecord<std::int16_t>({8, 0}).Get(), 0.5, 0, u"V");
    // Gain comes before base in Perform, so this is gain 1, base 2. The view scales 8 to 4, whose
    // log2 is 2; the zero gets -1000 whatever the gain.
    const TComPtr<IJXData> result = TWorkerLog::Perform(view.Get(), 1, 2);
    EXPECT_EQ(ValuesOf(result.Get()), (std::vector<double>{2, -1000}));
    EXPECT_EQ(static_cast<int>(result->GetArray()->GetElementType()), static_cast<int>(vtFloat32));
    // Unsigned 64-bit values give Float64.
    const TComPtr<IJXData> wide = Run(NumericRecord<std::uint64_t>({100}).Get());
    EXPECT_EQ(ValuesOf(wide.Get()), std::vector<double>{40});
    EXPECT_EQ(static_cast<int>(wide->GetArray()->GetElementType()), static_cast<int>(vtFloat64));
}

// Bases that have no logarithm are ignored: not positive, 1, not finite.
TEST_F(TWorkerLogTest, BasesWithoutLogarithmAreIgnored)
{
    // NaN needs its own entry because it compares false with everything, so a plain test for base
    // <= 0 would let it through.
    for (double base : {0.0, -3.0, 1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        Worker->SetBase(base);
    }
    EXPECT_EQ(Worker->GetBase(), 10);
    EXPECT_TRUE(Changes.empty());
    Worker->SetBase(2);
    // Repeating a value is silent, so each name appears once.
    Worker->SetBase(2);
    Worker->SetGain(1);
    Worker->SetGain(1);
    EXPECT_EQ(Changes, (std::vector<std::string>{"Base", "Gain"}));
}

// A ranged input gets the logarithm of its range, widened to nice divisions; without a
// positive minimum the minimum is 16 times below the smallest resolvable step.
TEST_F(TWorkerLogTest, RangesOfRangedInput)
{
    const TComPtr<IJXData> input = test::WithRange(NumericRecord<float>({1, 2}).Get(), -8, 8);
    const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(Run(input.Get()));
    ASSERT_TRUE(ranged);
    // The range reaches below zero, so the low end comes from the maximum: 8 / 2^28 is 16 times
    // below 8 / 2^24. That is about -150.5 before widening, against about 18.1 at the top.
    double low = 20 * std::log10(8.0 / std::exp2(28));
    double high = 20 * std::log10(8.0);
    // Widens both ends in place. The worker must use the same routine for the exact comparisons
    // below to hold.
    NiceSpanForDivisions(low, high);
    EXPECT_EQ(ranged->GetMin(), low);
    EXPECT_EQ(ranged->GetMax(), high);

    // A range entirely below zero has no logarithm: the result has none.
    EXPECT_FALSE(
        Query<IJXDataRanged>(Run(test::WithRange(NumericRecord<double>({1}).Get(), -8, -1).Get())));
    // A scaled view's range counts in its scaled values.
    const TComPtr<IJXData> scaled = test::ScaledView(
        test::WithRange(NumericRecord<double>({1}).Get(), 1, 10).Get(), 10, 0, u"V");
    const TComPtr<IJXDataRanged> scaledRange = Query<IJXDataRanged>(Run(scaled.Get()));
    ASSERT_TRUE(scaledRange);
    // The gain of 10 turns the range 1 to 10 into 10 to 100, so its logarithms run from 20 to 40.
    low = 20;
    high = 40;
    NiceSpanForDivisions(low, high);
    EXPECT_EQ(scaledRange->GetMin(), low);
    EXPECT_EQ(scaledRange->GetMax(), high);
}

TEST_F(TWorkerLogTest, InputThatIsNotNumbersGivesNothing)
{
    TComPtr<TJXDataNumeric> flags = NewData<TJXDataNumeric>();
    flags->SetArray(TJXArray::Create(vtBool8, 2, 0));
    EXPECT_FALSE(Run(flags.Get()));
    // A numeric record without an array also gives a null result, whereas GetEmptyResult returns
    // an object that merely has no array.
    EXPECT_FALSE(Run(NewData<TJXDataNumeric>().Get()));
    const TComPtr<IJXData> empty = Worker->GetEmptyResult();
    EXPECT_FALSE(empty->GetArray());
    EXPECT_EQ(Query<IJXDataNumeric>(empty)->GetUnit(), u"?");
}

// Long records go through the piecewise path: every value matches the scalar logarithm.
TEST_F(TWorkerLogTest, LongRecordsMatchTheScalarLogarithm)
{
    std::vector<double> values(5000);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Runs from -1 up to about 24 and crosses zero near i = 1000, so one record mixes floor
        // values with real logarithms.
        values[i] = 1e-6 * static_cast<double>(i * i) - 1;
    }
    const std::vector<double> result = ValuesOf(Run(NumericRecord(values).Get()).Get());
    // Stops here on a length mismatch, because the loop indexes result by the size of values.
    ASSERT_EQ(result.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double expected = values[i] > 0 ? 20 * std::log10(values[i]) : -1000;
        // The tolerance is relative for large results but never under 1e-12, as logarithms near
        // zero, from values near 1, would otherwise allow almost no error.
        ASSERT_NEAR(result[i], expected, 1e-12 * std::max(1.0, std::abs(expected))) << i;
    }
}

} // namespace
} // namespace kelvara
