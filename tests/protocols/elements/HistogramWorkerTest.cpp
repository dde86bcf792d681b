/*
 * Feeds small numeric blocks to a histogram worker and compares the bins, count types and
 * announced settings with values worked out by hand. NumericValues and RangedValues build the
 * input, Run passes it through the worker, and ReadBins turns the result back into plain numbers.
 * The fixture creates one worker per test. That worker keeps its settings, window and counts
 * between Run calls, so the order of the blocks and their flags within a test decides the expected
 * numbers.
 */
#include "ElementTestData.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataRanged.h"
#include "protocols/elements/TWorkerHistogram.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

using testing::ArrayOf;

// The block declares no range, so the window has to come from the values themselves. With the
// default flag the block is complete; pass 0 to open a stream and DataFlagContinues to carry it
// on.
template <class T>
TComPtr<IJXData> NumericValues(const std::vector<T> &values,
                               std::uint32_t flags = DataFlagEnds,
                               std::u16string_view unit = u"V")
{
    const TComPtr<TJXDataNumeric> data = CreateNumericData(unit);
    data->SetArray(ArrayOf(values));
    data->SetFlags(flags);
    return TComPtr<IJXData>(data.Get());
}

// Unlike NumericValues, this block carries a declared range from min to max.
template <class T>
TComPtr<IJXData> RangedValues(const std::vector<T> &values, double min, double max)
{
    const TComPtr<TJXDataRanged> data = CreateRangedData(vtUndefined, min, max, u"", 0);
    data->SetArray(ArrayOf(values));
    data->SetFlags(DataFlagEnds);
    return TComPtr<IJXData>(data.Get());
}

// A result's bins: first bin number and counts, read as values (through a normalising
// scaling where there is one).
struct TBins
{
    std::int64_t First = 0;
    std::vector<double> Counts;
    TJXVarType CountType = vtUndefined;
};

// Counts[k] belongs to bin First + k, because the array is numbered by bin and need not start at
// 0. EXPECT is used since the ASSERT macros only work in functions returning void.
TBins ReadBins(const TComPtr<IJXData> &data)
{
    IJXData *result = data.Get();
    TBins bins;
    TComPtr<IJXDataNumeric> numeric;
    EXPECT_TRUE(Supports<IJXDataNumeric>(result, numeric));
    const TComPtr<IArrayNew> array = result->GetArray();
    bins.First = array->GetLow();
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        bins.Counts.push_back(numeric->GetValue(i));
    }
    // The type is taken below any scaling: normalised counts are still stored as integers, with a
    // gain on top.
    bins.CountType = GetUnscaledData(result)->GetArray()->GetElementType();
    return bins;
}

class HistogramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FWorker->FOnPropertyChanged = TOnPropertyChanged(this, &HistogramTest::Changed);
    }
    void TearDown() override { FWorker->Free(); }

    // The name is copied into a string of its own, since a view need not outlive the call.
    void Changed(TObject * /*sender*/, std::string_view sName) { FChanges.emplace_back(sName); }

    // Fixes the bin width and lets the number of bins follow the range. By default the bin width
    // is automatic, so both modes are on for a moment between the first two calls; that does no
    // harm, because the combination is only checked when a block is processed.
    void ModeA(double binWidth)
    {
        FWorker->SetAutoDataSize(true);
        FWorker->SetAutoBinWidth(false);
        FWorker->SetBinWidth(binWidth);
    }

    TComPtr<IJXData> Run(IJXData *input)
    {
        TComPtr<IJXData> result;
        FWorker->Process(result, input);
        return result;
    }

    TComPtr<TWorkerHistogram> FWorker = NewWorker<TWorkerHistogram>();
    std::vector<std::string> FChanges;
};

TEST_F(HistogramTest, BinsOfAFixedWidthCoverTheRangeButItsTopBin)
{
    ModeA(1);
    const TBins bins = ReadBins(
        Run(RangedValues<std::uint32_t>({0, 5, 5, 262141, 262142, 262143}, 0, 262143).Get()));
    // The window ends one bin width below the highest value: 262143 - 1 = 262142, which gives
    // 262142 bins numbered 0 … 262141. The values 262142 and 262143 therefore land in no bin.
    EXPECT_EQ(FWorker->GetRangeMin(), 0);
    EXPECT_EQ(FWorker->GetRangeMax(), 262142);
    EXPECT_EQ(FWorker->GetDataSize(), 262142);
    EXPECT_EQ(bins.First, 0);
    ASSERT_EQ(bins.Counts.size(), 262142u);
    EXPECT_EQ(bins.Counts[0], 1);
    EXPECT_EQ(bins.Counts[5], 2);
    EXPECT_EQ(bins.Counts[262141], 1);
    EXPECT_EQ(FWorker->GetCount(), 0) << "a single block starts and ends the counting";

    // Half-width bins over unranged values: 1.0 and 1.2 round to bin 2 (the value 1.0);
    // 1.3 and 2.0 fall into bins 3 and 4 beyond the window.
    ModeA(0.5);
    const TComPtr<IJXData> result = Run(NumericValues<double>({1.0, 1.2, 1.3, 2.0}).Get());
    EXPECT_EQ(FWorker->GetRangeMin(), 1.0);
    // Highest value 2.0 less one width of 0.5 gives 1.5, and (1.5 - 1.0) / 0.5 leaves a single
    // bin.
    EXPECT_EQ(FWorker->GetRangeMax(), 1.5);
    EXPECT_EQ(FWorker->GetDataSize(), 1);
    const TBins half = ReadBins(result);
    EXPECT_EQ(half.First, 2);
    EXPECT_EQ(half.Counts, std::vector<double>{2});
    TComPtr<IJXDataNumeric> base;
    ASSERT_TRUE(Supports<IJXDataNumeric>(result->GetBase().Get(), base));
    // The base translates bin numbers into values: bin 2 times width 0.5 is 1.0.
    EXPECT_EQ(base->GetValue(2), 1.0);
    EXPECT_EQ(base->GetUnit(), u"V");
    EXPECT_EQ(result->GetFlags(), DataFlagContinuous | DataFlagEnds);
}

TEST_F(HistogramTest, FixedNumberOfBinsFollowsTheValues)
{
    FWorker->SetDataSize(4);
    const TComPtr<IJXData> result = Run(NumericValues<std::int16_t>({0, 1, 2, 3, 4}).Get());
    // Width is the span divided by the number of bins: (4 - 0) / 4 = 1. The value 4 would be bin
    // 4, just past the last one, so only four of the five values show up.
    EXPECT_EQ(FWorker->GetBinWidth(), 1);
    EXPECT_EQ(FWorker->GetRangeMax(), 4);
    const TBins bins = ReadBins(result);
    EXPECT_EQ(bins.First, 0);
    EXPECT_EQ(bins.Counts, (std::vector<double>{1, 1, 1, 1}));
}

TEST_F(HistogramTest, CountTypeHoldsTheLargestPossibleCount)
{
    ModeA(1);
    // Each step lies where the number of values no longer fits the smaller type. The fullest bin
    // is irrelevant: 65536 values spread over 200 numbers put at most 328 in one bin, yet the
    // counts are 32 bits wide.
    const std::pair<std::size_t, TJXVarType> cases[] = {
        {255, vtUInt8}, {300, vtUInt16}, {65536, vtUInt32}};
    for (const auto &[count, type] : cases) {
        SCOPED_TRACE(count);
        std::vector<float> values(count);
        for (std::size_t i = 0; i < count; ++i) {
            values[i] = static_cast<float>(i % 200);
        }
        EXPECT_EQ(ReadBins(Run(NumericValues(values).Get())).CountType, type);
    }
}

TEST_F(HistogramTest, StreamAccumulatesAndEarlierResultsKeepTheirCounts)
{
    ModeA(1);
    // The window runs from 0 to 9 - 1 = 8, so there are eight bins and the 9 falls into none of
    // them.
    const std::vector<std::int32_t> block{0, 1, 1, 2, 3, 9};
    const TComPtr<IJXData> first = Run(NumericValues(block, 0).Get());
    Run(NumericValues(block, DataFlagContinues).Get());
    // The third block widens the window downwards; the old counts keep their bins.
    const TComPtr<IJXData> third =
        Run(NumericValues<std::int32_t>({-2, 1}, DataFlagContinues).Get());
    // 6 + 6 + 2 values; the two nines are included although no bin holds them.
    EXPECT_EQ(FWorker->GetCount(), 14);
    const TBins sums = ReadBins(third);
    EXPECT_EQ(sums.First, -2);
    // Bins -2 … 7. Bin 1 holds two from each of the first two blocks and one from the third, hence
    // 5.
    EXPECT_EQ(sums.Counts, (std::vector<double>{1, 0, 2, 5, 2, 2, 0, 0, 0, 0}));
    // Read only after two more blocks were counted, so a result sharing its array with the running
    // counts would fail here.
    EXPECT_EQ(ReadBins(first).Counts, (std::vector<double>{1, 2, 1, 1, 0, 0, 0, 0}));
    // A single block starts from zero.
    EXPECT_EQ(ReadBins(Run(NumericValues(block).Get())).Counts,
              (std::vector<double>{1, 2, 1, 1, 0, 0, 0, 0}));
    // A new unit within a stream restarts the counts too.
    Run(NumericValues(block, 0).Get());
    // Had the unit been ignored, the counts would have doubled to 2, 4, 2, 2.
    EXPECT_EQ(ReadBins(Run(NumericValues(block, DataFlagContinues, u"A").Get())).Counts,
              (std::vector<double>{1, 2, 1, 1, 0, 0, 0, 0}));
}

TEST_F(HistogramTest, NormalizedCountsAreShares)
{
    ModeA(1);
    FWorker->SetNormalize(true);
    // Ten values including the NAN, which still counts in the divisor: four ones give 4 / 10 =
    // 0.4, where leaving it out would give 4 / 9.
    const TBins bins = ReadBins(Run(NumericValues<double>({0, 1, 1, 1, 1, 2, 3, 4, 5, NAN}).Get()));
    EXPECT_NEAR(bins.Counts[1], 0.4, 1e-6);
    EXPECT_NEAR(bins.Counts[0], 0.1, 1e-6);
    // Nothing counted yet: the counts as they are instead of a division by zero.
    const TComPtr<IJXData> empty = Run(NumericValues<double>({}).Get());
    ASSERT_TRUE(empty);
    TComPtr<IJXDataScaled> scaling;
    GetUnscaledData(empty.Get(), scaling);
    EXPECT_FALSE(scaling);
}

TEST_F(HistogramTest, RefusedSettingsStayAndAreNotAnnounced)
{
    // Refused values raise nothing; the setters simply leave the defaults of 256 bins and width 1
    // in place.
    FWorker->SetDataSize(0);
    FWorker->SetDataSize(2000000);
    for (double width : {0.0, -1.0, double(INFINITY), double(NAN)}) {
        FWorker->SetBinWidth(width);
    }
    EXPECT_EQ(FWorker->GetDataSize(), 256);
    EXPECT_EQ(FWorker->GetBinWidth(), 1);
    EXPECT_TRUE(FChanges.empty());
    FWorker->SetBinWidth(2);
    EXPECT_EQ(FChanges, std::vector<std::string>{"BinWidth"});
}

TEST_F(HistogramTest, UnusableSettingsAndInputRaiseBeforeCounting)
{
    const TComPtr<IJXData> values = NumericValues<double>({1, 2});
    // Both automatic modes, and neither.
    FWorker->SetAutoDataSize(true);
    EXPECT_THROW(Run(values.Get()), EJXDInvalidSettings);
    FWorker->SetAutoDataSize(false);
    FWorker->SetAutoBinWidth(false);
    EXPECT_THROW(Run(values.Get()), EJXDInvalidSettings);

    // One outlier at bin width 1 would need a billion bins.
    ModeA(1);
    // Flag 0 leaves the stream open, so its single value stays counted for the check after the
    // failure.
    Run(NumericValues<double>({3}, 0).Get());
    EXPECT_THROW(Run(NumericValues<double>({0, 1e9}, DataFlagContinues).Get()),
                 EJXDInvalidSettings);
    // The refused block neither added its two values nor reset the stream.
    EXPECT_EQ(FWorker->GetCount(), 1);

    try {
        Run(RangedValues<std::uint64_t>({1}, 0, 10).Get());
        FAIL() << "UInt64 values have no counting kernel";
    } catch (const EJXDUnsupportedInputDataType &e) {
        EXPECT_EQ(e.Message(), u"Unsupported data.");
    }
    // Data without numeric values raises a different exception from a numeric type that cannot be
    // counted.
    EXPECT_THROW(Run(CreateCustomData(vtFloat64, 0).Get()), EJXDUnsupportedInputData);
    // A nil input leaves everything as it was.
    EXPECT_FALSE(Run(nullptr));
}

} // namespace
} // namespace kelvara
