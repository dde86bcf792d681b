/*
 * Tests how data workers with several inputs line up index ranges, walk nested data, clear their
 * result slots and answer interface queries. Process leads to DoWork of the logging base, which
 * calls Produce; that records the ranges of the current inputs in Seen and hands over to Deliver,
 * where one worker sums its inputs and the other passes them through. Seen thus tells whether, how
 * often and on which ranges the work ran. With FSyncInputs set, blocks stay in the worker between
 * calls, so the calls in those tests depend on the ones before.
 */
#include "DataWorkerTestSupport.h"
#include "signals/TJXDataWorkerMIMO.h"
#include "signals/TJXDataWorkerMISO.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara::worker_test {
namespace {

using TRanges = std::vector<std::string>;

// "[low..high]" of data's array, "nested" for nested data, "nil" for none.
std::string RangeText(IJXData *data)
{
    if (!data) {
        return "nil";
    }
    // Nested data is answered first, so only plain data reaches GetArray, and it must have an
    // array. Both bounds are inclusive: four values from index 4 give "[4..7]".
    if (IsNestedData(data)) {
        return "nested";
    }
    auto array = data->GetArray();
    return "[" + std::to_string(array->GetLow()) + ".." + std::to_string(array->GetHigh()) + "]";
}

// The ranges of the current inputs of a worker's work.
template <class Kind>
class TRangeLoggingWorker : public TLoggingWorker<Kind>
{
public:
    using Kind::FCanHandleNesting;
    using Kind::FSyncInputCountMax;
    using Kind::FSyncInputCountMin;
    using Kind::FSyncInputs;
    std::vector<TRanges> Seen;

protected:
    void Produce() override
    {
        // The ranges are stored before Deliver runs, so a run that raises there is still counted.
        TRanges ranges;
        for (std::int32_t i = 0; i < this->FInputCount; ++i) {
            ranges.push_back(RangeText(this->GetInput(i).Get()));
        }
        Seen.push_back(ranges);
        Deliver();
    }
    virtual void Deliver() = 0;
};

// The sum of its inputs' values (nil and nested inputs left out), on the first input's
// indices, with its flags. Raises in run RaiseOnRun (counted from 1).
class TRangeSumWorker : public TRangeLoggingWorker<TJXDataWorkerMISO>
{
public:
    int RaiseOnRun = 0;

protected:
    void Deliver() override
    {
        // Seen already holds the current run, so its size is the run's number. It is at least 1
        // here, which keeps the default of 0 from raising.
        if (static_cast<int>(Seen.size()) == RaiseOnRun) {
            throw EJXDInvalidData();
        }
        TComPtr<IJXData> first;
        std::vector<double> sum;
        for (std::int32_t i = 0; i < FInputCount; ++i) {
            TComPtr<IJXData> input = GetInput(i);
            if (!input || IsNestedData(input.Get())) {
                continue;
            }
            const std::vector<double> values = ValuesOf(input.Get());
            // The first plain input fixes the length of the sum. Later ones are added by position,
            // not by index, so values beyond that length are ignored and a shorter input changes
            // only the front.
            if (!first) {
                first = input;
                sum.assign(values.size(), 0.0);
            }
            for (std::size_t k = 0; k < values.size() && k < sum.size(); ++k) {
                sum[k] += values[k];
            }
        }
        if (first) {
            *GetOutput(0) = Values(sum, first->GetFlags(), first->GetArray()->GetLow());
        }
    }
};

// Result i is input i.
class TPassWorker : public TRangeLoggingWorker<TJXDataWorkerMIMO>
{
public:
    // The ranges waiting for the next calls, one per input synchronised so far.
    TRanges Pending() const
    {
        TRanges ranges;
        for (const TSyncInputCache &entry : FSyncInputCache) {
            ranges.push_back(RangeText(entry.Data.Get()));
        }
        return ranges;
    }

protected:
    void Deliver() override
    {
        // Stops at the smaller count, so a result without an input behind it is not written; a
        // null slot is skipped.
        for (std::int32_t i = 0; i < FOutputCount && i < FInputCount; ++i) {
            if (PIJXData slot = GetOutput(i)) {
                *slot = GetInput(i);
            }
        }
    }
};

// The axis is built once and shared, so blocks made by separate calls have the same base and can
// be joined.
const TComPtr<IJXData> &Time()
{
    static const TComPtr<IJXData> axis = data_test::Axis(0, 1e-3, u"s");
    return axis;
}

// A stream block over [low..high] whose value at index k is offset + k.
TComPtr<IJXData>
Block(std::int64_t low, std::int64_t high, double offset, const TComPtr<IJXData> &base = Time())
{
    std::vector<double> values;
    for (std::int64_t k = low; k <= high; ++k) {
        values.push_back(offset + double(k));
    }
    auto data = Numeric(Make<double>(values, low));
    data->SetBase(base);
    // A block from index 0 opens the stream, while a later one such as [10..19] is marked as its
    // continuation.
    data->SetFlags(low == 0 ? 0 : DataFlagContinues);
    return data;
}

// The offsets lie far enough apart for a value to tell its input as well as its index: 149 is
// index 149 of A, 1149 the same index of B.
constexpr double OffsetA = 0;
constexpr double OffsetB = 1000;

TComPtr<TPassWorker> SyncingPassWorker()
{
    auto worker = NewWorker<TPassWorker>();
    worker->FSyncInputs = true;
    return worker;
}

// Two inputs through worker; the ranges of both results, each checked to hold its input's
// values, or none when the work did not run.
TRanges PassTwo(TPassWorker *worker, TComPtr<IJXData> a, TComPtr<IJXData> b)
{
    const std::size_t runs = worker->Seen.size();
    // Both variables start out filled, so a call that does no work must set them to nil to pass
    // the check below.
    TComPtr<IJXData> resultA = Values({-1});
    TComPtr<IJXData> resultB = Values({-1});
    const PIJXData slots[] = {&resultA, &resultB};
    const TComPtr<IJXData> inputs[] = {a, b};
    worker->Process(inputs, slots);
    if (worker->Seen.size() == runs) {
        EXPECT_FALSE(resultA || resultB) << "no work, no results";
        return {};
    }
    TRanges ranges;
    const std::pair<IJXData *, double> results[] = {{resultA.Get(), OffsetA},
                                                    {resultB.Get(), OffsetB}};
    for (const auto &[result, offset] : results) {
        ranges.push_back(RangeText(result));
        if (!result) {
            continue;
        }
        const std::vector<double> values = ValuesOf(result);
        // Each value is checked against its own index, which catches a range cut or joined at the
        // wrong sample: for B handed out as [100..149] the first value must be 1100.
        for (std::size_t k = 0; k < values.size(); ++k) {
            EXPECT_EQ(values[k], offset + double(result->GetArray()->GetLow()) + double(k));
        }
    }
    return ranges;
}

// Each step builds on what the earlier ones left waiting. The input that reaches further keeps its
// rest together with the last sample handed out: A [0..99] and B [0..149] run on [0..99], and B
// waits as [99..149]. That extra sample is not handed out twice, as the next run starts at 100.
// When both end at the same index, nothing waits. Blocks of A arriving without B are joined, so
// [200..209] and [210..219] wait as [200..219].
TEST(DataWorkerMultiInputTest, SynchronisingHandsOutTheCommonRangeAndKeepsTheRest)
{
    const struct
    {
        TComPtr<IJXData> A;
        TComPtr<IJXData> B;
        TRanges Expected;
        TRanges Pending;
    } steps[] = {
        {Block(0, 99, OffsetA),
         Block(0, 149, OffsetB),
         {"[0..99]", "[0..99]"},
         {"nil", "[99..149]"}},
        {Block(100, 199, OffsetA), nullptr, {"[100..149]", "[100..149]"}, {"[149..199]", "nil"}},
        {nullptr, Block(150, 199, OffsetB), {"[150..199]", "[150..199]"}, {"nil", "nil"}},
        {Block(200, 209, OffsetA), nullptr, {}, {"[200..209]", "nil"}},
        {Block(210, 219, OffsetA), nullptr, {}, {"[200..219]", "nil"}},
        {nullptr, Block(200, 214, OffsetB), {"[200..214]", "[200..214]"}, {"[214..219]", "nil"}},
        {nullptr, Block(215, 230, OffsetB), {"[215..219]", "[215..219]"}, {"nil", "[219..230]"}},
    };
    auto worker = SyncingPassWorker();
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PassTwo(worker.Get(), steps[i].A, steps[i].B), steps[i].Expected);
        EXPECT_EQ(worker->Pending(), steps[i].Pending);
    }
}

// Compares pointers, not values: when the common range is the whole of a block, the result is that
// very object and not a copy.
TEST(DataWorkerMultiInputTest, BlocksCoveringTheRangeExactlyAreHandedOnThemselves)
{
    auto worker = SyncingPassWorker();
    auto a = Block(0, 9, OffsetA);
    auto b = Block(0, 9, OffsetB);
    TComPtr<IJXData> resultA;
    TComPtr<IJXData> resultB;
    const PIJXData slots[] = {&resultA, &resultB};
    const TComPtr<IJXData> inputs[] = {a, b};
    worker->Process(inputs, slots);
    EXPECT_EQ(resultA, a);
    EXPECT_EQ(resultB, b);
    EXPECT_EQ(PassTwo(worker.Get(), Block(10, 19, OffsetA), nullptr), TRanges{})
        << "nothing of b is pending";
}

// The first block of A waits through calls that bring nothing usable. InvalidateCache drops it,
// which shows when B's [0..9] finds no partner; that block then waits in its turn until A's is
// sent again.
TEST(DataWorkerMultiInputTest, PendingBlocksWaitUntilDroppedByInvalidateCache)
{
    auto worker = SyncingPassWorker();
    EXPECT_EQ(PassTwo(worker.Get(), Block(0, 9, OffsetA), nullptr), TRanges{});
    EXPECT_EQ(PassTwo(worker.Get(), nullptr, nullptr), TRanges{});
    EXPECT_EQ(PassTwo(worker.Get(), nullptr, Numeric(nullptr)), TRanges{})
        << "data without array has no range to take part with";
    worker->InvalidateCache();
    EXPECT_EQ(PassTwo(worker.Get(), nullptr, Block(0, 9, OffsetB)), TRanges{});
    EXPECT_EQ(PassTwo(worker.Get(), Block(0, 9, OffsetA), nullptr), (TRanges{"[0..9]", "[0..9]"}));
}

// A waits with [0..9], and the [10..19] that follows has no base or a different axis. Only the
// newcomer is lost: the waiting block still meets B's [0..19] on [0..9]. B's rest stays pending,
// so sending A's [10..19] again on the shared axis completes the range.
TEST(DataWorkerMultiInputTest, BlockThatDoesNotJoinThePendingOneIsDropped)
{
    const struct
    {
        const char *Name;
        TComPtr<IJXData> Base;
    } cases[] = {
        {"no linear base", nullptr},
        {"another axis", data_test::Axis(0, 2e-3, u"s")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto worker = SyncingPassWorker();
        EXPECT_EQ(PassTwo(worker.Get(), Block(0, 9, OffsetA), nullptr), TRanges{});
        EXPECT_EQ(PassTwo(worker.Get(), Block(10, 19, OffsetA, c.Base), Block(0, 19, OffsetB)),
                  (TRanges{"[0..9]", "[0..9]"}));
        EXPECT_EQ(PassTwo(worker.Get(), Block(10, 19, OffsetA), nullptr),
                  (TRanges{"[10..19]", "[10..19]"}));
    }
}

// The third input lies at [500..509], away from the others, so the work can run only if it is left
// out. A maximum of 0 sets no limit; with 2 the work sees two inputs, and Deliver does not reach
// the third result. A minimum of 4 holds back a call with three inputs.
TEST(DataWorkerMultiInputTest, CountLimitsChooseTheInputsSynchronised)
{
    const struct
    {
        const char *Name;
        std::int32_t Min;
        std::int32_t Max;
        std::vector<TRanges> Seen;
    } cases[] = {
        {"all three, which never meet", 0, 0, {}},
        {"the first two only", 0, 2, {{"[0..9]", "[0..9]"}}},
        {"too few inputs", 4, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto worker = SyncingPassWorker();
        worker->FSyncInputCountMin = c.Min;
        worker->FSyncInputCountMax = c.Max;
        const TComPtr<IJXData> inputs[] = {
            Block(0, 9, OffsetA), Block(0, 9, OffsetB), Block(500, 509, OffsetA)};
        TComPtr<IJXData> results[3];
        const PIJXData slots[] = {&results[0], &results[1], &results[2]};
        worker->Process(inputs, slots);
        EXPECT_EQ(worker->Seen, c.Seen);
        EXPECT_EQ(RangeText(results[2].Get()), "nil");
    }
    // The minimum holds back the work but not the caching: both blocks are kept, and once the
    // limit is 0 again a call with two nil inputs is enough to run on them.
    auto worker = SyncingPassWorker();
    worker->FSyncInputCountMin = 3;
    EXPECT_EQ(PassTwo(worker.Get(), Block(0, 9, OffsetA), Block(0, 9, OffsetB)), TRanges{});
    worker->FSyncInputCountMin = 0;
    EXPECT_EQ(PassTwo(worker.Get(), nullptr, nullptr), (TRanges{"[0..9]", "[0..9]"}))
        << "the blocks of a call with too few inputs wait";
}

TEST(DataWorkerMultiInputTest, OneResultWorkerRunsOnlyWithSomeInput)
{
    auto worker = NewWorker<TRangeSumWorker>();
    TComPtr<IJXData> result = Values({-1});
    worker->Process(result, {});
    const TComPtr<IJXData> nils[] = {nullptr, nullptr};
    worker->Process(result, nils);
    EXPECT_FALSE(result);
    EXPECT_TRUE(worker->Log.empty()) << "no input, no hooks";

    // A nil between two inputs keeps its place and does not stop the work: 1 + 10 and 2 + 20 make
    // 11 and 22.
    const TComPtr<IJXData> oneNil[] = {Values({1, 2}), nullptr, Values({10, 20})};
    worker->Process(result, oneNil);
    EXPECT_EQ(worker->Seen, (std::vector<TRanges>{{"[0..1]", "nil", "[0..1]"}}));
    ASSERT_TRUE(result);
    EXPECT_EQ(ValuesOf(result.Get()), (std::vector<double>{11, 22}));

    worker->FSyncInputs = true;
    const TComPtr<IJXData> onlyA[] = {Block(0, 9, OffsetA), nullptr};
    worker->Process(result, onlyA);
    EXPECT_FALSE(result) << "nothing in common yet";
    // B reaches only index 4, so the waiting A is cut to [0..4] and the sums go from 0 + 1000 to 4
    // + 1004.
    const TComPtr<IJXData> onlyB[] = {nullptr, Block(0, 4, OffsetB)};
    worker->Process(result, onlyB);
    ASSERT_TRUE(result);
    EXPECT_EQ(ValuesOf(result.Get()), (std::vector<double>{1000, 1002, 1004, 1006, 1008}));
}

// The logging base raises after Produce, when slots already hold finished results, so Process has
// to clear them again before the exception reaches the caller.
TEST(DataWorkerMultiInputTest, ExceptionLeavesEveryWantedResultNil)
{
    auto sum = NewWorker<TRangeSumWorker>();
    sum->Raise = true;
    TComPtr<IJXData> result = Values({-1});
    const TComPtr<IJXData> inputs[] = {Values({1}), Values({2})};
    EXPECT_THROW(sum->Process(result, inputs), EJXDInvalidData);
    EXPECT_FALSE(result);

    auto pass = NewWorker<TPassWorker>();
    pass->Raise = true;
    TComPtr<IJXData> first = Values({-1});
    TComPtr<IJXData> unwanted;
    const PIJXData slots[] = {&first, nullptr, &unwanted};
    EXPECT_THROW(pass->Process(inputs, slots), EJXDInvalidData);
    EXPECT_FALSE(first || unwanted);
}

// The logging base fails the test if a slot is not nil as the work starts. A slot that doubles as
// an input must therefore be cleared while the worker still holds that input's data.
TEST(DataWorkerMultiInputTest, ResultSlotMayBeTheVariableOfAnInput)
{
    auto sum = NewWorker<TRangeSumWorker>();
    TComPtr<IJXData> inputs[] = {Values({1}), Values({2})};
    sum->Process(inputs[0], inputs);
    ASSERT_TRUE(inputs[0]);
    EXPECT_EQ(ValuesOf(inputs[0].Get()), std::vector<double>{3});

    auto pass = NewWorker<TPassWorker>();
    // The slots are crossed: inputs now holds 3 and 2, result 0 goes to inputs[1] and result 1 to
    // inputs[0], so the values change places.
    const PIJXData slots[] = {&inputs[1], &inputs[0]};
    pass->Process(inputs, slots);
    EXPECT_EQ(ValuesOf(inputs[0].Get()), std::vector<double>{2});
    EXPECT_EQ(ValuesOf(inputs[1].Get()), std::vector<double>{3});
}

// Stream blocks of four values each from index low: 1, 2, 3, 4 + low.
TComPtr<IJXData> Part(std::int64_t low, std::uint32_t flags)
{
    return Values(
        {1.0 + double(low), 2.0 + double(low), 3.0 + double(low), 4.0 + double(low)}, flags, low);
}

// The inputs' leaves are walked in step, and a run's result is appended to the ones before if it
// carries DataFlagContinues, which the summing worker takes from its first plain input. In the
// first case the runs give 2, 4, 6, 8 and 10, 12, 14, 16, joined to eight values. An input that
// has run out of leaves is nil in the remaining runs, hence 5, 6, 7, 8 from A alone in the second
// case.
TEST(DataWorkerMultiInputTest, NestedInputsRunOncePerLeafAndTheResultsJoin)
{
    const struct
    {
        const char *Name;
        TComPtr<IJXData> A;
        TComPtr<IJXData> B;
        std::vector<TRanges> Seen;
        std::vector<double> Result;
    } cases[] = {
        {"continued results join",
         Nested({Part(0, 0), Part(4, DataFlagContinues | DataFlagEnds)}),
         Nested({Part(0, 0), Part(4, DataFlagContinues)}),
         {{"[0..3]", "[0..3]"}, {"[4..7]", "[4..7]"}},
         {2, 4, 6, 8, 10, 12, 14, 16}},
        {"a plain input is the first leaf only",
         Nested({Part(0, 0), Part(4, DataFlagContinues)}),
         Part(0, 0),
         {{"[0..3]", "[0..3]"}, {"[4..7]", "nil"}},
         {2, 4, 6, 8, 5, 6, 7, 8}},
        {"a result that starts a block replaces the ones before",
         Nested({Part(0, 0), Part(4, 0)}),
         nullptr,
         {{"[0..3]", "nil"}, {"[4..7]", "nil"}},
         {5, 6, 7, 8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto worker = NewWorker<TRangeSumWorker>();
        TComPtr<IJXData> result;
        const TComPtr<IJXData> inputs[] = {c.A, c.B};
        worker->Process(result, inputs);
        EXPECT_EQ(worker->Seen, c.Seen);
        ASSERT_TRUE(result);
        // The results end at index 7, so the start follows from the number of values: eight give 8
        // - 8 = 0, four give 8 - 4 = 4.
        EXPECT_EQ(RangeText(result.Get()), "[" + std::to_string(8 - c.Result.size()) + "..7]");
        EXPECT_EQ(ValuesOf(result.Get()), c.Result);
    }
}

TEST(DataWorkerMultiInputTest, WorkerThatSawNestedInputStaysInNestedMode)
{
    auto worker = NewWorker<TRangeSumWorker>();
    TComPtr<IJXData> result;
    const TComPtr<IJXData> nested[] = {Nested({Part(0, 0), Part(4, DataFlagContinues)})};
    worker->Process(result, nested);

    auto plainWorker = NewWorker<TRangeSumWorker>();
    TComPtr<IJXData> plainResult;
    const TComPtr<IJXData> plain[] = {Part(8, DataFlagContinues), Part(8, DataFlagContinues)};
    plainWorker->Process(plainResult, plain);
    // Drops the two runs of the nested call, so that Seen can be compared with a worker that has
    // run once.
    worker->Seen.clear();
    worker->Process(result, plain);
    EXPECT_EQ(worker->Seen, plainWorker->Seen) << "one pass";
    ASSERT_TRUE(result && plainResult);
    EXPECT_EQ(ValuesOf(result.Get()), ValuesOf(plainResult.Get()));
    EXPECT_EQ(result->GetFlags(), plainResult->GetFlags());

    // With FCanHandleNesting set, nested data reaches the work whole, in a single run. The summing
    // worker leaves it out, so only Seen is checked.
    auto nesting = NewWorker<TRangeSumWorker>();
    nesting->FCanHandleNesting = true;
    nesting->Process(result, nested);
    EXPECT_EQ(nesting->Seen, (std::vector<TRanges>{{"nested"}})) << "taken as it is";
}

TEST(DataWorkerMultiInputTest, ExceptionInNestedModeLeavesNoPartialResult)
{
    auto worker = NewWorker<TRangeSumWorker>();
    // The first leaf delivers its result and the second raises, so there is a partial result to
    // discard when the exception leaves Process.
    worker->RaiseOnRun = 2;
    TComPtr<IJXData> result = Values({-1});
    const TComPtr<IJXData> nested[] = {Nested({Part(0, 0), Part(4, DataFlagContinues)})};
    EXPECT_THROW(worker->Process(result, nested), EJXDInvalidData);
    EXPECT_FALSE(result) << "the first pass's result is not handed out";

    // This also restarts the run count: the next run is number 1, so RaiseOnRun does not fire
    // again.
    worker->Seen.clear();
    const TComPtr<IJXData> next[] = {Part(8, DataFlagContinues)};
    worker->Process(result, next);
    EXPECT_EQ(worker->Seen, (std::vector<TRanges>{{"[8..11]"}}))
        << "the failed call's inputs are not walked again";
    ASSERT_TRUE(result);
    EXPECT_EQ(ValuesOf(result.Get()), (std::vector<double>{9, 10, 11, 12}));
}

TEST(DataWorkerMultiInputTest, CreatorMakesWorkersAnsweringTheirKindsInterfaces)
{
    const TJXDataWorkerMISOClass makeMISO = &NewWorker<TRangeSumWorker, TJXDataWorkerMISO>;
    TComPtr<TJXDataWorkerMISO> miso = makeMISO();
    // A worker that defines no empty result reports that, and raises if it is asked for one all
    // the same.
    EXPECT_FALSE(miso->HasEmptyResult());
    EXPECT_THROW(miso->GetEmptyResult(), EAbstractError);
    const TComPtr<IInterface> misoSelf(miso->Self());
    EXPECT_TRUE(Supports<IJXDataWorkerMISO>(misoSelf.Get()));
    EXPECT_TRUE(Supports<IJXDataWorkerI>(misoSelf.Get()));
    EXPECT_FALSE(Supports<IJXDataWorkerMIMO>(misoSelf.Get()));

    auto mimo = NewWorker<TPassWorker>();
    const TComPtr<IInterface> mimoSelf(mimo->Self());
    EXPECT_TRUE(Supports<IJXDataWorkerMIMO>(mimoSelf.Get()));
    EXPECT_FALSE(Supports<IJXDataWorkerMISO>(mimoSelf.Get()));
    EXPECT_THROW(mimo->GetEmptyResult(0), EAbstractError);
}

} // namespace
} // namespace kelvara::worker_test
