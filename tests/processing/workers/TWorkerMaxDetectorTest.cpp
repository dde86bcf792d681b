#include "processing/workers/TWorkerMaxDetector.h"

#include "RecordTestData.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataQueries.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using test::NumericRecord;
using test::ValuesOf;

class TWorkerMaxDetectorTest : public ::testing::Test
{
protected:
    void SetUp() override { Worker = NewWorker<TWorkerMaxDetector>(); }
    void TearDown() override { Worker->Free(); }

    TComPtr<IJXData> Run(IJXData *input)
    {
        TComPtr<IJXData> result;
        Worker->Process(result, input);
        return result;
    }

    TComPtr<TWorkerMaxDetector> Worker;
};

TEST_F(TWorkerMaxDetectorTest, FallOffIsAClampedFraction)
{
    std::vector<std::string> changes;
    struct TListener
    {
        std::vector<std::string> &Changes;
        void Changed(TObject *, std::string_view name) { Changes.emplace_back(name); }
    } listener{changes};
    Worker->FOnPropertyChanged = TOnPropertyChanged(&listener, &TListener::Changed);
    EXPECT_EQ(Worker->GetFallOffFactor(), 0);
    Worker->SetFallOffFactor(1.5);
    EXPECT_EQ(Worker->GetFallOffFactor(), 1);
    Worker->SetFallOffFactor(2);
    Worker->SetFallOffFactor(-1);
    EXPECT_EQ(Worker->GetFallOffFactor(), 0);
    EXPECT_EQ(changes, (std::vector<std::string>{"FallOffFactor", "FallOffFactor"}));
}

// Held maxima, falling off by the fraction of the distance to each lower value.
TEST_F(TWorkerMaxDetectorTest, HoldsMaximaAndFallsOff)
{
    struct TCase
    {
        double FallOff;
        std::vector<std::vector<double>> Records;
        std::vector<std::vector<double>> Outputs;
    };
    const std::vector<TCase> cases{
        {0.5, {{4}, {2}, {2}}, {{4}, {3}, {2.5}}},
        {0, {{4, 1}, {2, 3}, {5, 0}}, {{4, 1}, {4, 3}, {5, 3}}},
        {1, {{4}, {2}, {3}}, {{4}, {2}, {3}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.FallOff);
        Worker->Clear();
        Worker->SetFallOffFactor(c.FallOff);
        for (std::size_t i = 0; i < c.Records.size(); ++i) {
            EXPECT_EQ(ValuesOf(Run(NumericRecord(c.Records[i]).Get()).Get()), c.Outputs[i]) << i;
        }
    }
}

// The counter stops at Count and never restarts: the maximum holds beyond Count records.
TEST_F(TWorkerMaxDetectorTest, HoldsBeyondCount)
{
    Worker->SetCount(2);
    for (double v : {5.0, 1.0, 2.0, 3.0}) {
        Run(NumericRecord<double>({v}).Get());
    }
    EXPECT_EQ(Worker->GetCurrentCount(), 2u);
    EXPECT_EQ(ValuesOf(Run(NumericRecord<double>({4}).Get()).Get()), std::vector<double>{5});
}

// Integer records of one scaling keep their raw type; another scaling switches to Float64
// physical values.
TEST_F(TWorkerMaxDetectorTest, IntegerRecordsKeepTheirRawType)
{
    const TComPtr<IJXData> a = NumericRecord<std::int16_t>({100, -5});
    const TComPtr<IJXData> b = NumericRecord<std::int16_t>({50, 20});
    Run(test::ScaledView(a.Get(), 0.01, 0, u"V").Get());
    const TComPtr<IJXData> held = Run(test::ScaledView(b.Get(), 0.01, 0, u"V").Get());
    const std::vector<double> values = ValuesOf(held.Get());
    EXPECT_DOUBLE_EQ(values.at(0), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(values.at(1)), 0.2f);
    EXPECT_EQ(static_cast<int>(GetUnscaledData(held.Get())->GetArray()->GetElementType()),
              static_cast<int>(vtInt16));
    EXPECT_EQ(Query<IJXDataNumeric>(held)->GetUnit(), u"V");

    const TComPtr<IJXData> rescaled = Run(test::ScaledView(b.Get(), 0.1, 0, u"V").Get());
    EXPECT_EQ(static_cast<int>(rescaled->GetArray()->GetElementType()),
              static_cast<int>(vtFloat64));
    EXPECT_DOUBLE_EQ(ValuesOf(rescaled.Get()).at(0), 5);
    EXPECT_DOUBLE_EQ(ValuesOf(rescaled.Get()).at(1), 2);
}

// Float64 records behind a scaled view compare physical values with the kept ones.
TEST_F(TWorkerMaxDetectorTest, ScaledFloatRecordsComparePhysicalValues)
{
    const TComPtr<IJXData> a = NumericRecord<double>({10, 1});
    Run(test::ScaledView(a.Get(), 0.5, 0, u"V").Get());
    const TComPtr<IJXData> held = Run(NumericRecord<double>({6, 0}).Get());
    EXPECT_EQ(ValuesOf(held.Get()), (std::vector<double>{6, 0.5}));
}

// A longer record extends the held values with its own, also negative ones.
TEST_F(TWorkerMaxDetectorTest, OnlyExpandTakesTheRecordsTail)
{
    Worker->SetOnlyExpand(true);
    Run(NumericRecord<double>({1}).Get());
    EXPECT_EQ(ValuesOf(Run(NumericRecord<double>({0, -3, -4}).Get()).Get()),
              (std::vector<double>{1, -3, -4}));
    Worker->Clear();
    Worker->SetFallOffFactor(0.5);
    Run(NumericRecord<std::int16_t>({4}).Get());
    EXPECT_EQ(ValuesOf(Run(NumericRecord<std::int16_t>({2, -6}).Get()).Get()),
              (std::vector<double>{3, -6}));
}

TEST_F(TWorkerMaxDetectorTest, UnsupportedKeptAndPairedTypesRaise)
{
    Run(NumericRecord<std::uint64_t>({1}).Get());
    TComPtr<IJXData> result;
    try {
        Worker->Process(result, NumericRecord<std::uint64_t>({2}).Get());
        ADD_FAILURE() << "no exception";
    } catch (const EJXDUnsupportedOutputDataType &e) {
        EXPECT_EQ(e.Message().rfind(u"Unsupported output data type: ", 0), 0u);
    }
    EXPECT_FALSE(result);

    Worker->Clear();
    Run(NumericRecord<double>({1}).Get());
    EXPECT_THROW(Worker->Process(result, NumericRecord<std::uint64_t>({2}).Get()),
                 EJXDUnsupportedInputOutputDataTypeCombination);
    // The kept values stay.
    EXPECT_EQ(ValuesOf(Run(NumericRecord<double>({0.5}).Get()).Get()), std::vector<double>{1});
}

} // namespace
} // namespace kelvara
