#include "processing/workers/TWorkerAverage.h"

#include "RecordTestData.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataQueries.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using test::ConstantRecord;
using test::NumericRecord;
using test::ValuesOf;

class TWorkerAverageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Worker = NewWorker<TWorkerAverage>();
        Worker->FOnPropertyChanged = TOnPropertyChanged(this, &TWorkerAverageTest::Changed);
    }
    void TearDown() override { Worker->Free(); }

    void Changed(TObject *, std::string_view name) { Changes.emplace_back(name); }

    TComPtr<IJXData> Run(IJXData *input)
    {
        TComPtr<IJXData> result;
        Worker->Process(result, input);
        return result;
    }
    // The first value of the result for a constant record, nothing for no result.
    std::optional<double> RunConstant(double value)
    {
        const TComPtr<IJXData> result = Run(ConstantRecord(value).Get());
        if (!result) {
            return std::nullopt;
        }
        const std::vector<double> values = ValuesOf(result.Get());
        EXPECT_EQ(values, std::vector<double>(4, values.at(0)));
        return values.at(0);
    }

    TComPtr<TWorkerAverage> Worker;
    std::vector<std::string> Changes;
};

TEST_F(TWorkerAverageTest, DefaultsAndSettersThatNotifyOnChange)
{
    EXPECT_EQ(Worker->GetCount(), 8u);
    EXPECT_TRUE(Worker->GetRunningAverage());
    EXPECT_FALSE(Worker->GetStopAfterCount());
    EXPECT_FALSE(Worker->GetOnlyExpand());
    Worker->SetCount(8);
    Worker->SetCount(4);
    Worker->SetRunningAverage(false);
    Worker->SetStopAfterCount(true);
    Worker->SetOnlyExpand(true);
    Worker->SetOnlyExpand(true);
    EXPECT_EQ(
        Changes,
        (std::vector<std::string>{"Count", "RunningAverage", "StopAfterCount", "OnlyExpand"}));
    Worker->SetCount(0);
    EXPECT_EQ(Worker->GetCount(), 1u);
    Worker->SetCount(1000000);
    EXPECT_EQ(Worker->GetCount(), 100000u);
    Worker->SetCount(3);
    Worker->SetCurrentCount(7);
    EXPECT_EQ(Worker->GetCurrentCount(), 3u);

    const TComPtr<IJXData> empty = Worker->GetEmptyResult();
    EXPECT_EQ(empty->GetArray()->GetElementType(), vtFloat32);
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_EQ(Query<IJXDataNumeric>(empty)->GetUnit(), u"?");
}

// Running, restarting and frozen averages over constant records.
TEST_F(TWorkerAverageTest, RunningRestartingAndStoppedMeans)
{
    struct TCase
    {
        const char *Name;
        std::uint32_t Count;
        bool Running;
        bool StopAfterCount;
        std::vector<double> Records;
        std::vector<std::optional<double>> Outputs;
    };
    const std::vector<TCase> cases{
        {"running", 4, true, false, {1, 2, 3, 4, 8}, {1, 1.5, 2, 2.5, 3.875}},
        {"restarting", 2, false, false, {2, 4, 10}, {2, 3, 10}},
        {"stopped", 2, true, true, {2, 4, 10, 12}, {2, 3, std::nullopt, std::nullopt}},
        {"one record", 1, true, false, {2, 4, 10}, {2, 4, 10}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Worker->Clear();
        Worker->SetCount(c.Count);
        Worker->SetRunningAverage(c.Running);
        Worker->SetStopAfterCount(c.StopAfterCount);
        for (std::size_t i = 0; i < c.Records.size(); ++i) {
            EXPECT_EQ(RunConstant(c.Records[i]), c.Outputs[i]) << i;
        }
    }
}

TEST_F(TWorkerAverageTest, FirstRecordPassesThroughAndMeansAreFloat64WholeBlocks)
{
    Worker->SetCount(4);
    const TComPtr<IJXData> first = NumericRecord<std::int16_t>({2, 4});
    EXPECT_EQ(Run(first.Get()).Get(), first.Get());
    const TComPtr<IJXData> mean = Run(NumericRecord<std::int16_t>({4, 8}).Get());
    EXPECT_EQ(ValuesOf(mean.Get()), (std::vector<double>{3, 6}));
    EXPECT_EQ(mean->GetArray()->GetElementType(), vtFloat64);
    EXPECT_EQ(mean->GetFlags(), 5u);
    EXPECT_EQ(Query<IJXDataNumeric>(mean)->GetUnit(), u"V");
}

// Records behind a scaled view count with their physical values; the unit is the view's.
TEST_F(TWorkerAverageTest, ScaledRecordsAverageTheirPhysicalValues)
{
    Worker->SetCount(2);
    const TComPtr<IJXData> raw = NumericRecord<std::int16_t>({10, 20});
    Run(test::ScaledView(raw.Get(), 0.5, 1, u"mV").Get());
    const TComPtr<IJXData> mean = Run(test::ScaledView(raw.Get(), 0.1, 0, u"mV").Get());
    EXPECT_EQ(ValuesOf(mean.Get()), (std::vector<double>{3.5, 6.5}));
    EXPECT_EQ(Query<IJXDataNumeric>(mean)->GetUnit(), u"mV");
}

// Another axis step or start, or another length, restarts the mean: the record passes
// through and the next one averages with it alone.
TEST_F(TWorkerAverageTest, ARecordThatDoesNotFitRestarts)
{
    Worker->SetCount(4);
    Run(ConstantRecord(2).Get());
    Run(ConstantRecord(4).Get());
    const TComPtr<IJXData> otherStep = ConstantRecord(10, 4, 0.5);
    EXPECT_EQ(Run(otherStep.Get()).Get(), otherStep.Get());
    EXPECT_EQ(Worker->GetCurrentCount(), 1u);
    EXPECT_EQ(ValuesOf(Run(ConstantRecord(20, 4, 0.5).Get()).Get()).at(0), 15);
    const TComPtr<IJXData> shorter = ConstantRecord(1, 3, 0.5);
    EXPECT_EQ(Run(shorter.Get()).Get(), shorter.Get());
    const TComPtr<IJXData> moved = NumericRecord<double>({1, 1, 1}, 0.5, 7);
    EXPECT_EQ(Run(moved.Get()).Get(), moved.Get());
}

// A longer record extends the kept mean: the new tail holds the record's own values.
TEST_F(TWorkerAverageTest, OnlyExpandSeedsTheNewTailWithTheRecord)
{
    Worker->SetCount(4);
    Worker->SetOnlyExpand(true);
    Run(NumericRecord<double>({2, 2}).Get());
    const TComPtr<IJXData> longer = Run(NumericRecord<double>({4, 4, 6, 8}).Get());
    EXPECT_EQ(ValuesOf(longer.Get()), (std::vector<double>{3, 3, 6, 8}));
    // A shorter record averages into the front of the kept mean.
    const TComPtr<IJXData> shorter = Run(NumericRecord<double>({6}).Get());
    EXPECT_EQ(ValuesOf(shorter.Get()), (std::vector<double>{4, 3, 6, 8}));
}

// The range of ranged records widens over the kept result; one unranged record makes the
// result unranged until Clear.
TEST_F(TWorkerAverageTest, RangesWidenUntilAnUnrangedRecord)
{
    Worker->SetCount(4);
    Run(test::WithRange(ConstantRecord(1).Get(), -1, 1).Get());
    const TComPtr<IJXDataRanged> ranged =
        Query<IJXDataRanged>(Run(test::WithRange(ConstantRecord(2).Get(), -3, 0.5).Get()));
    ASSERT_TRUE(ranged);
    EXPECT_EQ(ranged->GetMin(), -3);
    EXPECT_EQ(ranged->GetMax(), 1);
    EXPECT_FALSE(Query<IJXDataRanged>(Run(ConstantRecord(3).Get())));
    EXPECT_FALSE(Query<IJXDataRanged>(Run(test::WithRange(ConstantRecord(4).Get(), -1, 1).Get())));
    Worker->Clear();
    EXPECT_TRUE(Query<IJXDataRanged>(Run(test::WithRange(ConstantRecord(4).Get(), -1, 1).Get())));
}

// The whole unsigned range reads as unsigned; records that are not numbers raise, and the
// kept mean stays.
TEST_F(TWorkerAverageTest, UnsignedValuesAndUnsupportedRecords)
{
    Worker->SetCount(2);
    Run(NumericRecord<std::uint64_t>({0x8000000000000000u}).Get());
    const TComPtr<IJXData> mean = Run(NumericRecord<std::uint64_t>({0}).Get());
    EXPECT_EQ(ValuesOf(mean.Get()).at(0), 4611686018427387904.0);

    Worker->Clear();
    Worker->SetCount(4);
    Run(ConstantRecord(2, 1).Get());
    Run(ConstantRecord(4, 1).Get());
    TComPtr<TJXDataNumeric> flags = NewData<TJXDataNumeric>();
    flags->SetArray(TJXArray::Create(vtBool8, 1, 0));
    flags->SetBase(Query<IJXData>(ConstantRecord(0, 1)->GetBase()));
    TComPtr<IJXData> result;
    EXPECT_THROW(Worker->Process(result, flags.Get()), EJXDUnsupportedInputDataType);
    EXPECT_FALSE(result);
    // The refused record counted; the kept mean 3 stays and takes the next with weight 1/4.
    EXPECT_EQ(ValuesOf(Run(ConstantRecord(6, 1).Get()).Get()).at(0), 3.75);
}

// Input without array or linear base gives no result and keeps the mean.
TEST_F(TWorkerAverageTest, InputWithoutArrayOrAxisGivesNothing)
{
    Worker->SetCount(4);
    Run(ConstantRecord(2).Get());
    TComPtr<TJXDataNumeric> noAxis = NewData<TJXDataNumeric>();
    noAxis->SetArray(TJXArray::Create(vtFloat64, 4, 0));
    EXPECT_FALSE(Run(noAxis.Get()));
    EXPECT_EQ(ValuesOf(Run(ConstantRecord(4).Get()).Get()).at(0), 3);
}

} // namespace
} // namespace kelvara
