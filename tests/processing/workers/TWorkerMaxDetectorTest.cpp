#include "processing/workers/TWorkerMaxDetector.h"

#include "RecordTestData.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/KernelLevel.h"
#include "data/objects/JXDataQueries.h"
#include "processing/workers/TWorkerAverage.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using test::NumericRecord;
using test::ValuesOf;

// The raw bytes of an array's elements.
std::vector<std::byte> Bytes(IArrayNew *array)
{
    const TComPtr<IArrayNewAccessor> accessor = array->GetAccessor();
    const auto *first = static_cast<const std::byte *>(accessor->GetDataPointer());
    return {first,
            first
                + static_cast<std::size_t>(array->GetLength())
                      * static_cast<std::size_t>(array->GetElementSize())};
}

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

// The keepers update their kept array where it lies only while nobody else holds it, its
// memory or a slice of it: the values are the same as from a fresh copy per record, and a
// result, slice or raw access that someone keeps stays as it was. Records are Float64,
// Float64 behind a scaled view, and Int16 codes behind one scaling (kept as codes).
TEST(KeptResultInPlaceTest, OnlyAResultNobodyElseHoldsChangesInPlace)
{
    enum TKeeper { Running3, Blocks2, Maximum, MaximumFallingOff };
    enum THold { Nothing, Result, ItsSlice, ItsMemory };
    enum TRecords { Plain, ScaledPlain, ScaledCodes };
    auto makeKeeper = [](TKeeper keeper) -> TComPtr<TCustomWorkerSaverSISO> {
        if (keeper == Running3 || keeper == Blocks2) {
            TComPtr<TWorkerAverage> average = NewWorker<TWorkerAverage>();
            average->SetCount(keeper == Running3 ? 3 : 2);
            average->SetRunningAverage(keeper == Running3);
            return average;
        }
        TComPtr<TWorkerMaxDetector> maximum = NewWorker<TWorkerMaxDetector>();
        maximum->SetFallOffFactor(keeper == Maximum ? 0 : 0.5);
        return maximum;
    };
    auto record = [](TRecords kind, int r) -> TComPtr<IJXData> {
        std::vector<std::int16_t> codes;
        for (int i = 0; i < 5; ++i) {
            codes.push_back(static_cast<std::int16_t>(((r * 7 + i * 13) % 11) - 5));
        }
        if (kind == ScaledCodes) {
            return test::ScaledView(NumericRecord(codes).Get(), 0.25, -1, u"V");
        }
        const std::vector<double> values(codes.begin(), codes.end());
        return kind == ScaledPlain ? test::ScaledView(NumericRecord(values).Get(), -0.5, 3, u"V")
                                   : NumericRecord(values);
    };
    for (const TKeeper keeper : {Running3, Blocks2, Maximum, MaximumFallingOff}) {
        for (const TRecords kind : {Plain, ScaledPlain, ScaledCodes}) {
            std::vector<std::vector<double>> reference;
            for (const THold hold : {Result, Nothing, ItsSlice, ItsMemory}) {
                SCOPED_TRACE(::testing::Message()
                             << "keeper " << keeper << " records " << kind << " hold " << hold);
                TComPtr<TCustomWorkerSaverSISO> worker = makeKeeper(keeper);
                std::vector<TComPtr<IJXData>> results;
                // What is held of each result's array, and its bytes when it was made.
                std::vector<std::pair<TComPtr<IArrayNew>, std::vector<std::byte>>> held;
                // Raw access that is held, and the bytes it showed when it was taken.
                std::vector<std::pair<TComPtr<IArrayNewAccessor>, std::vector<std::byte>>> memory;
                std::vector<std::vector<double>> values;
                int sameArrayAsBefore = 0;
                IArrayNew *previous = nullptr;
                for (int r = 0; r < 7; ++r) {
                    TComPtr<IJXData> result;
                    worker->Process(result, record(kind, r).Get());
                    ASSERT_TRUE(result);
                    values.push_back(ValuesOf(result.Get()));
                    const TComPtr<IArrayNew> array = GetUnscaledData(result.Get())->GetArray();
                    sameArrayAsBefore += array.Get() == previous ? 1 : 0;
                    previous = array.Get();
                    if (hold == Result) {
                        results.push_back(result);
                    } else if (hold == ItsSlice) {
                        TComPtr<IArrayNew> slice = array->Slice(array->GetLow() + 1, 3);
                        held.emplace_back(slice, Bytes(slice.Get()));
                    } else if (hold == ItsMemory) {
                        memory.emplace_back(array->GetAccessor(), Bytes(array.Get()));
                    }
                }
                if (hold == Result) {
                    reference = values;
                    for (std::size_t r = 0; r < results.size(); ++r) {
                        EXPECT_EQ(ValuesOf(results[r].Get()), values[r]) << r;
                    }
                } else {
                    EXPECT_EQ(values, reference);
                }
                for (std::size_t r = 0; r < held.size(); ++r) {
                    EXPECT_EQ(Bytes(held[r].first.Get()), held[r].second) << r;
                }
                for (std::size_t r = 0; r < memory.size(); ++r) {
                    const auto *now =
                        static_cast<const std::byte *>(memory[r].first->GetDataPointer());
                    EXPECT_EQ(std::vector<std::byte>(now, now + memory[r].second.size()),
                              memory[r].second)
                        << r;
                }
                // Without anyone else holding it, the kept array is updated where it lies
                // (the block average restarts every other record from the record itself).
                if (hold == Nothing && keeper != Blocks2) {
                    EXPECT_GT(sameArrayAsBefore, 0);
                } else if (hold != Nothing) {
                    EXPECT_EQ(sameArrayAsBefore, 0);
                }
                worker->Free();
            }
        }
    }
}

// An owner that makes a record's values itself hands them to a keeper piece by piece when
// the keeper takes the record in place: the results, counts and kept values equal Process
// on the whole record bit for bit, although the record's own array holds only NaN. Records
// the keeper does not take in place (the first ones, another length, Int16 codes, a result
// someone holds, a mean that restarts) go through Process as before.
TEST(KeptResultInPlaceTest, RecordsCombinedInPiecesKeepAsProcess)
{
    enum TKeeper { Running3, Blocks2, Stopped2, Maximum, MaximumFallingOff };
    enum TRecords { Plain, ScaledPlain, ScaledCodes };
    auto makeKeeper = [](TKeeper keeper) -> TComPtr<TCustomWorkerSaverSISO> {
        if (keeper == Maximum || keeper == MaximumFallingOff) {
            TComPtr<TWorkerMaxDetector> maximum = NewWorker<TWorkerMaxDetector>();
            maximum->SetFallOffFactor(keeper == Maximum ? 0 : 0.5);
            return maximum;
        }
        TComPtr<TWorkerAverage> average = NewWorker<TWorkerAverage>();
        average->SetCount(keeper == Running3 ? 3 : 2);
        average->SetRunningAverage(keeper == Running3);
        average->SetStopAfterCount(keeper == Stopped2);
        return average;
    };
    // Record r: its raw values, and the same record over NaN.
    auto record = [](TRecords kind, int r, bool nan) -> TComPtr<IJXData> {
        const int n = r == 5 ? 6 : 9;
        std::vector<double> values;
        for (int i = 0; i < n; ++i) {
            values.push_back(nan ? std::numeric_limits<double>::quiet_NaN()
                                 : ((r * 7 + i * 13) % 11) - 5.5);
        }
        if (kind == ScaledCodes) {
            const std::vector<std::int16_t> codes(values.begin(), values.end());
            return test::ScaledView(NumericRecord(codes).Get(), 0.25, -1, u"V");
        }
        return kind == ScaledPlain ? test::ScaledView(NumericRecord(values).Get(), -0.5, 3, u"V")
                                   : NumericRecord(values);
    };
    for (const TKeeper keeper : {Running3, Blocks2, Stopped2, Maximum, MaximumFallingOff}) {
        for (const TRecords kind : {Plain, ScaledPlain, ScaledCodes}) {
            SCOPED_TRACE(::testing::Message() << "keeper " << keeper << " records " << kind);
            TComPtr<TCustomWorkerSaverSISO> whole = makeKeeper(keeper);
            TComPtr<TCustomWorkerSaverSISO> pieces = makeKeeper(keeper);
            int taken = 0;
            TComPtr<IJXData> heldResult;
            for (int r = 0; r < 12; ++r) {
                SCOPED_TRACE(r);
                TComPtr<IJXData> expected;
                whole->Process(expected, record(kind, r, false).Get());
                TComPtr<IJXData> result;
                const TComPtr<IJXData> overNaN = record(kind, r, true);
                if (pieces->TakesInPlace(overNaN.Get())) {
                    ++taken;
                    // The raw values, the last piece first.
                    const TComPtr<IJXData> real = record(kind, r, false);
                    const std::vector<double> raw = ValuesOf(GetUnscaledData(real.Get()).Get());
                    const auto n = static_cast<std::int32_t>(raw.size());
                    pieces->CombineInPlace(raw.data() + 4, 4, n - 4);
                    pieces->CombineInPlace(raw.data(), 0, 4);
                    pieces->ProcessCombined(result, overNaN.Get());
                } else {
                    pieces->Process(result, record(kind, r, false).Get());
                }
                // A mean that stopped answers nothing new.
                ASSERT_EQ(!result, !expected);
                const std::vector<double> got = ValuesOf(result.Get());
                const std::vector<double> want = ValuesOf(expected.Get());
                ASSERT_EQ(got.size(), want.size());
                for (std::size_t i = 0; i < got.size(); ++i) {
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i]),
                              std::bit_cast<std::uint64_t>(want[i]))
                        << i;
                }
                EXPECT_EQ(pieces->GetCurrentCount(), whole->GetCurrentCount());
                // Records 8 and 9 are answered while the result before is held.
                heldResult = r == 7 || r == 8 ? result : nullptr;
            }
            const bool takes = kind != ScaledCodes && keeper != Blocks2 && keeper != Stopped2;
            EXPECT_EQ(taken > 0, takes);
            EXPECT_THROW(pieces->CombineInPlace(nullptr, 0, 0), std::logic_error);
            TComPtr<IJXData> none;
            EXPECT_THROW(pieces->ProcessCombined(none, record(kind, 0, false).Get()),
                         std::logic_error);
            whole->Free();
            pieces->Free();
        }
    }
}

// The vector kernels of the average's blend and of the maximum hold give the plain loops'
// bits over lengths around the vector widths and scaled records, kept arrays updated where
// they lie among them; NaN (for the maximum) never replaces a held value.
TEST(KeptResultInPlaceTest, VectorKernelsKeepAsThePlainLoops)
{
    const TKernelLevel saved = ActiveKernelLevel();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const bool maximum : {false, true}) {
        for (const int n : {1, 3, 4, 5, 8, 9, 13, 16, 17, 23}) {
            for (const double gain : {1.0, -0.37}) {
                SCOPED_TRACE(::testing::Message()
                             << (maximum ? "maximum " : "average ") << n << " gain " << gain);
                std::vector<std::vector<double>> keptAtLevel;
                for (const TKernelLevel level : KernelLevels) {
                    if (!SetActiveKernelLevel(level)) {
                        continue;
                    }
                    TComPtr<TCustomWorkerSaverSISO> worker;
                    if (maximum) {
                        worker = NewWorker<TWorkerMaxDetector>();
                    } else {
                        TComPtr<TWorkerAverage> average = NewWorker<TWorkerAverage>();
                        average->SetCount(5);
                        worker = average;
                    }
                    TComPtr<IJXData> result;
                    for (int r = 0; r < 4; ++r) {
                        std::vector<double> values;
                        for (int i = 0; i < n; ++i) {
                            values.push_back(maximum && (i + r) % 3 == 0
                                                 ? nan
                                                 : ((i * 5 + r * 3) % 7) / 3.0 - 1.1);
                        }
                        const TComPtr<IJXData> record =
                            test::ScaledView(NumericRecord(values).Get(), gain, 0.2, u"V");
                        worker->Process(result, record.Get());
                    }
                    keptAtLevel.push_back(ValuesOf(result.Get()));
                    worker->Free();
                }
                for (std::size_t k = 1; k < keptAtLevel.size(); ++k) {
                    ASSERT_EQ(keptAtLevel[k].size(), keptAtLevel[0].size());
                    for (std::size_t i = 0; i < keptAtLevel[0].size(); ++i) {
                        // NaN compares unequal to itself: compare the bits.
                        EXPECT_EQ(std::bit_cast<std::uint64_t>(keptAtLevel[k][i]),
                                  std::bit_cast<std::uint64_t>(keptAtLevel[0][i]))
                            << i;
                    }
                }
            }
        }
    }
    SetActiveKernelLevel(saved);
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
