/*
 * Drives a worker with one input through Process and checks the result, the order of its steps and
 * whether it still counts itself inside a stream. The test worker doubles its input and logs
 * "before", "work", "after" and "invalidate", so a whole run can be compared as one list. Flags on
 * the data decide when a stream starts and ends. Nested input is worked element by element and
 * rebuilt in the same shape, unless the worker packs the results or takes the container itself.
 */
#include "DataWorkerTestSupport.h"
#include "data/objects/JXDataQueries.h"

#include <gtest/gtest.h>

namespace kelvara::worker_test {
namespace {

using TLog = std::vector<std::string>;

class DataWorkerSISOTest : public ::testing::Test
{
protected:
    TComPtr<TGainWorker> Worker = NewWorker<TGainWorker>();

    // Starts with a result of {-1}, so a Process that leaves its result variable untouched shows
    // up as a stale value and not as a correct null.
    TComPtr<IJXData> Run(IJXData *input)
    {
        TComPtr<IJXData> result = Values({-1});
        Worker->Process(result, input);
        return result;
    }
};

// Without flag 2 a block starts a stream and the cache is invalidated before the work. With flag 4
// it ends one and the cache is invalidated afterwards. Flag 4 alone therefore invalidates twice,
// and DataFlagContinuous changes nothing.
TEST_F(DataWorkerSISOTest, StreamFlagsDriveCacheResets)
{
    const struct
    {
        std::uint32_t Flags;
        bool InStreamBefore;
        TLog Log;
        bool InStreamAfter;
    } cases[] = {
        {0, true, {"invalidate", "before", "work", "after"}, true},
        {0 | DataFlagContinuous, true, {"invalidate", "before", "work", "after"}, true},
        {2, false, {"before", "work", "after"}, true},
        {2, true, {"before", "work", "after"}, true},
        {6, true, {"before", "work", "after", "invalidate"}, false},
        {4, true, {"invalidate", "before", "work", "after", "invalidate"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "flags " << c.Flags << ", in stream " << c.InStreamBefore);
        Worker = NewWorker<TGainWorker>();
        // A continuing block puts the new worker into a stream; its own steps are then removed
        // from the log.
        if (c.InStreamBefore) {
            Run(Values({0}, DataFlagContinues).Get());
            Worker->Log.clear();
        }
        TComPtr<IJXData> result = Run(Values({1, 2}, c.Flags).Get());
        EXPECT_EQ(Worker->Log, c.Log);
        EXPECT_EQ(Worker->InStream(), c.InStreamAfter);
        ASSERT_TRUE(result);
        EXPECT_EQ(ValuesOf(result.Get()), (std::vector<double>{2, 4}));
    }
}

// The result is null either way, even though Run filled it beforehand. What differs is whether the
// three steps take place.
TEST_F(DataWorkerSISOTest, NilInputRunsTheWorkOnlyWhenTheWorkerHandlesIt)
{
    for (bool handles : {false, true}) {
        SCOPED_TRACE(handles);
        Worker = NewWorker<TGainWorker>();
        Worker->FWorkHandlesEmptyInput = handles;
        Run(Values({0}, DataFlagContinues).Get());
        Worker->Log.clear();

        EXPECT_FALSE(Run(nullptr));
        EXPECT_EQ(Worker->Log, (handles ? TLog{"before", "work", "after"} : TLog{}));
        EXPECT_TRUE(Worker->InStream()) << "the stream state stays";
    }
}

// One variable is both the result and the sole owner of the input. Clearing the result before the
// input is secured would destroy the data still to be read; done properly, 3 becomes 6.
TEST_F(DataWorkerSISOTest, InputHeldInTheResultVariableSurvivesTheCall)
{
    TComPtr<IJXData> data = Values({3});
    Worker->Process(data, data.Get());
    ASSERT_TRUE(data);
    EXPECT_EQ(ValuesOf(data.Get()), std::vector<double>{6});
}

// The container is marked as ending and its elements as continuing, so an "invalidate" in the log
// would show that the container's flags had been used.
TEST_F(DataWorkerSISOTest, NestedInputGivesOneResultPerElementOfTheSameShape)
{
    auto container = NewData<TJXDataNumeric>();
    container->SetUnit(u"A");
    container->SetFlags(DataFlagEnds);
    container->SetArray(Make<TComPtr<IJXData>>(
        {Values({1, 2}, DataFlagContinues), nullptr, Values({}, DataFlagContinues)}, 5));

    TComPtr<IJXData> result = Run(container.Get());

    ASSERT_TRUE(IsNestedData(result.Get()));
    EXPECT_TRUE(IsNumericData(result.Get())) << "the kind of the input";
    EXPECT_EQ(GetDataUnit(result.Get()), u"A");
    auto array = result->GetArray();
    EXPECT_EQ(array->GetLow(), 5);
    ASSERT_EQ(array->GetLength(), 3);
    // NestedElementAt counts from 0, although the array itself starts at 5.
    EXPECT_EQ(ValuesOf(NestedElementAt(array.Get(), 0).Get()), (std::vector<double>{2, 4}));
    EXPECT_FALSE(NestedElementAt(array.Get(), 1)) << "nil element";
    EXPECT_FALSE(NestedElementAt(array.Get(), 2)) << "work gave nothing";
    // Two rounds for three elements: the null element is skipped, while the empty one is worked
    // and gives no result.
    EXPECT_EQ(Worker->Log, (TLog{"before", "work", "after", "before", "work", "after"}))
        << "the elements drive the stream, not the container";
    EXPECT_TRUE(Worker->InStream());
}

// The scaled view applies factor 10 and offset 1 before the gain: 1 becomes 11 and then 22.
// Doubling first would give 21.
TEST_F(DataWorkerSISOTest, NestedShapesAndScaledViews)
{
    const struct
    {
        const char *Name;
        TComPtr<IJXData> Input;
        // Values of the result's elements; an empty entry is not compared.
        std::vector<std::vector<double>> Elements;
        std::int64_t Low;
    } cases[] = {
        {"scaled view",
         ScaleData(Nested({Values({1}), Values({2, 3})}, -2).Get(), 10, 1, u"mV"),
         {{22}, {42, 62}},
         -2},
        {"two levels", Nested({Nested({Values({1})}), Values({2})}), {{}, {4}}, 0},
        {"no elements", Nested({}, 7), {}, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TComPtr<IJXData> result = Run(c.Input.Get());
        ASSERT_TRUE(IsNestedData(result.Get()));
        auto array = result->GetArray();
        EXPECT_EQ(array->GetLow(), c.Low);
        ASSERT_EQ(array->GetLength(), std::int32_t(c.Elements.size()));
        for (std::size_t i = 0; i < c.Elements.size(); ++i) {
            TComPtr<IJXData> element = NestedElementAt(array.Get(), std::int64_t(i));
            ASSERT_TRUE(element);
            // Skips the inner container of the two-level case, which has no values of its own here
            // and is opened separately below.
            if (!c.Elements[i].empty()) {
                EXPECT_EQ(ValuesOf(element.Get()), c.Elements[i]);
            }
        }
    }
    EXPECT_EQ(GetDataUnit(Run(cases[0].Input.Get()).Get()), u"mV") << "elements in the view's unit";
    TComPtr<IJXData> inner = NestedElementAt(Run(cases[1].Input.Get())->GetArray().Get(), 0);
    ASSERT_TRUE(IsNestedData(inner.Get()));
    EXPECT_EQ(ValuesOf(NestedElementAt(inner->GetArray().Get(), 0).Get()), std::vector<double>{2});

    // The runs above left entries in the log, which would hide that an empty container causes no
    // work.
    Worker->Log.clear();
    Run(cases[2].Input.Get());
    EXPECT_TRUE(Worker->Log.empty()) << "no elements, no work";
}

// The three results are joined into one plain array that keeps the container's lower bound.
TEST_F(DataWorkerSISOTest, PackedNestedResultIsOneDataObject)
{
    Worker->FPackNested = true;
    Worker->FPackElementType = vtFloat64;

    TComPtr<IJXData> result = Run(Nested({Values({1}), Values({2}), Values({3})}, 4).Get());
    ASSERT_TRUE(result);
    EXPECT_FALSE(IsNestedData(result.Get()));
    EXPECT_EQ(result->GetArray()->GetElementType(), vtFloat64);
    EXPECT_EQ(result->GetArray()->GetLow(), 4);
    EXPECT_EQ(ValuesOf(result.Get()), (std::vector<double>{2, 4, 6}));

    // With no elements there is no result to take a type from, so FPackElementType decides it; the
    // lower bound 3 survives as well.
    TComPtr<IJXData> empty = Run(Nested({}, 3).Get());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetArray()->GetElementType(), vtFloat64);
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_EQ(empty->GetArray()->GetLow(), 3);
}

// Two elements but one round in the log: the worker gets the container as a whole, and here the
// container's own flags drive the stream.
TEST_F(DataWorkerSISOTest, WorkThatHandlesNestingGetsTheContainer)
{
    Worker->FCanHandleNesting = true;
    TComPtr<IJXData> input = Nested({Values({1}), Values({2})}); // flags 0: a stream starts

    EXPECT_EQ(Run(input.Get()), input);
    EXPECT_EQ(Worker->Log, (TLog{"invalidate", "before", "work", "after"}));
    EXPECT_TRUE(Worker->InStream());
}

// Process passes the exception on but must first drop the old {-1}, along with results of elements
// already worked.
TEST_F(DataWorkerSISOTest, ExceptionLeavesTheResultNil)
{
    Worker->Raise = true;
    const struct
    {
        const char *Name;
        TComPtr<IJXData> Input;
    } cases[] = {
        {"plain", Values({1})},
        {"nested", Nested({Values({1}), Values({2})})},
        {"packed", Nested({Values({1})})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one worker, so the switch is set in each round and not left over from
        // the one before.
        Worker->FPackNested = std::string(c.Name) == "packed";
        TComPtr<IJXData> result = Values({-1});
        EXPECT_THROW(Worker->Process(result, c.Input.Get()), EJXDInvalidData);
        EXPECT_FALSE(result);
    }
}

// GetEmptyResult raises an abstract error in a class that offers none, so callers have to ask
// HasEmptyResult first.
TEST_F(DataWorkerSISOTest, EmptyResultOnlyWhereTheClassOffersOne)
{
    class TWithEmpty : public TGainWorker
    {
    public:
        bool HasEmptyResult() override { return true; }
        TComPtr<IJXData> GetEmptyResult() override { return Values({}); }
    };
    EXPECT_FALSE(Worker->HasEmptyResult());
    EXPECT_THROW(Worker->GetEmptyResult(), EAbstractError);

    // Held through the base class, so the calls below reach the overrides the way a user of any
    // worker would.
    TComPtr<TJXDataWorkerSISO> offering = NewWorker<TWithEmpty, TJXDataWorkerSISO>();
    EXPECT_TRUE(offering->HasEmptyResult());
    ASSERT_TRUE(offering->GetEmptyResult());
    EXPECT_EQ(offering->GetEmptyResult()->GetArray()->GetLength(), 0);
}

} // namespace
} // namespace kelvara::worker_test
