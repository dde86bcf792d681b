/*
 * Checks the iterator that visits the leaves of nested data depth first in both directions, and
 * the deque of data items. Walk steps an iterator to its end and collects each leaf with its index
 * path, which ExpectSteps compares with the expected list. An iterator stands before the first
 * leaf, on a leaf, after the last, or is exhausted; Rewind, Wind and SetData bring it back to an
 * end. While it is inside a level it holds counted access to that level's array.
 */
#include "DataWorkerTestSupport.h"
#include "data/objects/TJXDataScaler.h"
#include "signals/TJXDataDeque.h"
#include "signals/TJXDataNestedIterator.h"

#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace kelvara::worker_test {
namespace {

using TStoredChildren = TArrayNew<TComPtr<IJXData>>;

// Wraps an array the caller made itself, so a test can keep a pointer to the array and watch its
// access count.
TComPtr<IJXData> NestedOver(TComPtr<IArrayNew> children)
{
    auto data = NewData<TJXCustomData>();
    data->SetArray(std::move(children));
    return data;
}

TComPtr<IJXDataIterator> NewIterator(IJXData *data)
{
    return TComPtr<IJXDataIterator>(new TJXDataNestedIterator(data));
}

// A leaf met by a walk and the path to it.
struct TStep
{
    // Not owned and used only to compare identity, so the leaf has to be kept alive by the test's
    // own data.
    IJXData *Leaf;
    TInt64DynArray Indices;
};

// Steps until the iterator gives False.
std::vector<TStep> Walk(IJXDataIterator *iterator, bool bForward)
{
    std::vector<TStep> steps;
    // The first False ends the walk and leaves the iterator exhausted, so it must be rewound or
    // wound before another walk.
    while (bForward ? iterator->Next() : iterator->Prior()) {
        steps.push_back({iterator->GetCurrent().Get(), iterator->GetCurrentIndices()});
    }
    return steps;
}

void ExpectSteps(const std::vector<TStep> &actual, const std::vector<TStep> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].Leaf, expected[i].Leaf);
        EXPECT_EQ(actual[i].Indices, expected[i].Indices);
    }
}

TEST(DataNestedIteratorTest, WalksTheLeavesDepthFirstInBothDirections)
{
    auto a1 = Values({1});
    auto a2 = Values({2});
    auto b = Values({3});
    auto c = Values({4});
    auto empty = Nested({});
    const struct
    {
        const char *Name;
        TComPtr<IJXData> Data;
        // The path has one index for each level: in [[A1, A2], B], A2 is {0, 1} and B is {1}. Data
        // that is not nested is its own single leaf with an empty path. Empty children give no
        // step but still count as positions.
        std::vector<TStep> Forward;
    } cases[] = {
        {"not nested", b, {{b.Get(), {}}}},
        {"nil", nullptr, {}},
        {"[[A1, A2], B]",
         Nested({Nested({a1, a2}), b}),
         {{a1.Get(), {0, 0}}, {a2.Get(), {0, 1}}, {b.Get(), {1}}}},
        {"empty children are passed over",
         Nested({empty, Nested({a1, empty}), Nested({}, 5), Nested({Nested({b}), c}, 3)}),
         {{a1.Get(), {1, 0}}, {b.Get(), {3, 0, 0}}, {c.Get(), {3, 1}}}},
        {"only empty children", Nested({empty, Nested({empty})}), {}},
        {"empty", empty, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto iterator = NewIterator(c.Data.Get());
        EXPECT_EQ(iterator->GetData(), c.Data);
        ExpectSteps(Walk(iterator.Get(), /*bForward=*/true), c.Forward);
        IJXData *last = c.Forward.empty() ? nullptr : c.Forward.back().Leaf;
        EXPECT_EQ(iterator->GetCurrent().Get(), last) << "an exhausted walk keeps its last leaf";
        EXPECT_TRUE(iterator->GetCurrentIndices().empty());
        EXPECT_FALSE(iterator->Next());
        EXPECT_FALSE(iterator->Prior()) << "exhausted until rewound or wound";
        // Exhausted is a state of its own: running out does not put the iterator at either end.
        EXPECT_FALSE(iterator->GetBeforeFirst() || iterator->GetAfterLast());

        iterator->Wind();
        EXPECT_EQ(iterator->GetCurrent(), nullptr);
        // Backwards the same leaves come in reverse with unchanged paths, so the expected list is
        // only turned round.
        std::vector<TStep> backward(c.Forward.rbegin(), c.Forward.rend());
        ExpectSteps(Walk(iterator.Get(), /*bForward=*/false), backward);

        iterator->Rewind();
        ExpectSteps(Walk(iterator.Get(), /*bForward=*/true), c.Forward);
    }
}

TEST(DataNestedIteratorTest, StepsAgainstTheEndChangeNothing)
{
    // The nested data is a temporary that is gone after this statement, so the iterator has to
    // hold it by itself.
    auto iterator = NewIterator(Nested({Values({1})}).Get());
    EXPECT_TRUE(iterator->GetBeforeFirst());
    EXPECT_FALSE(iterator->Prior());
    EXPECT_TRUE(iterator->GetBeforeFirst());
    iterator->Wind();
    EXPECT_TRUE(iterator->GetAfterLast());
    EXPECT_FALSE(iterator->Next());
    EXPECT_TRUE(iterator->GetAfterLast());
    // With a single leaf, one step back from the end lands on it, and neither end flag is set
    // there.
    EXPECT_TRUE(iterator->Prior());
    EXPECT_FALSE(iterator->GetAfterLast() || iterator->GetBeforeFirst());
    iterator->SetData(Values({2}).Get());
    EXPECT_TRUE(iterator->GetBeforeFirst()) << "new data rewinds";
    EXPECT_EQ(iterator->GetCurrent(), nullptr);
}

TEST(DataNestedIteratorTest, LeavesCarryTheCombinedScalingOfTheirViews)
{
    auto inner = Values({1, 2}, DataFlagEnds, 0, u"V");
    auto beside = Values({1}, DataFlagEnds, 0, u"V");
    // This view is shared by both cases below, so the first walk must not alter it.
    auto childView = NewData<TJXDataScaler>(Nested({inner}), 3.0, 0.5, WideString(u"mA"));
    const struct
    {
        const char16_t *RootUnit;
        const char16_t *LeafUnit;
    } cases[] = {{u"mV", u"mV"}, {u"?", u"mA"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.RootUnit));
        auto root = NewData<TJXDataScaler>(
            Nested({TComPtr<IJXData>(childView), beside}), 2.0, 1.0, WideString(c.RootUnit));
        auto iterator = NewIterator(root.Get());
        ASSERT_TRUE(iterator->Next());
        // The inner view applies first, then the root: 1 * 3 + 0.5 = 3.5 and 3.5 * 2 + 1 = 8;
        // likewise 2 gives 6.5 and then 14. The leaf beside it has only the root's scaling: 1 * 2
        // + 1 = 3.
        EXPECT_EQ(ValuesOf(iterator->GetCurrent().Get()), (std::vector<double>{8, 14}));
        // The outermost unit wins, except that "?" at the root lets the unit of the inner view
        // through.
        EXPECT_EQ(GetDataUnit(iterator->GetCurrent().Get()), c.LeafUnit);
        // Views add no level of their own to the path.
        EXPECT_EQ(iterator->GetCurrentIndices(), (TInt64DynArray{0, 0}));
        ASSERT_TRUE(iterator->Next());
        EXPECT_EQ(ValuesOf(iterator->GetCurrent().Get()), std::vector<double>{3});
        EXPECT_FALSE(iterator->Next());
    }
    auto iterator = NewIterator(Nested({inner}).Get());
    ASSERT_TRUE(iterator->Next());
    EXPECT_EQ(iterator->GetCurrent(), TComPtr<IJXData>(inner)) << "no view, no copy";
}

TEST(DataNestedIteratorTest, HoldsRawAccessToEveryEnteredLevel)
{
    auto innerStore = TStoredChildren::Create(NewDynArray<TComPtr<IJXData>>({Values({1})}), 0);
    auto outerStore = TStoredChildren::Create(
        NewDynArray<TComPtr<IJXData>>({NestedOver(innerStore), Values({2})}), 0);
    auto *inner = static_cast<TStoredChildren *>(innerStore.Get());
    auto *outer = static_cast<TStoredChildren *>(outerStore.Get());
    const TComPtr<IJXData> root = NestedOver(outerStore);
    auto iterator = NewIterator(root.Get());
    // The outer count comes first, the inner second.
    auto held = [&] { return std::pair(outer->AccessCount(), inner->AccessCount()); };

    EXPECT_EQ(held(), std::pair(0, 0));
    ASSERT_TRUE(iterator->Next());
    // The first leaf lies at {0, 0}, so both arrays are entered. The next lies at {1} and needs
    // only the outer one.
    EXPECT_EQ(held(), std::pair(1, 1));
    ASSERT_TRUE(iterator->Next());
    EXPECT_EQ(held(), std::pair(1, 0)) << "a level left is released";
    // The ways to abandon a walk halfway. Each has to release both levels, or the arrays would
    // stay locked for raw access.
    const std::function<void()> leaves[] = {
        [&] { iterator->Rewind(); },
        [&] { iterator->Wind(); },
        [&] { iterator->SetData(nullptr); },
        [&] { iterator = nullptr; },
    };
    for (const auto &leave : leaves) {
        // One of the ways destroys the iterator, so a new one is made if another way follows it.
        if (!iterator) {
            iterator = NewIterator(root.Get());
        }
        // Sets the data again after the way that cleared it, and rewinds, so that Next enters both
        // levels.
        iterator->SetData(root.Get());
        ASSERT_TRUE(iterator->Next());
        ASSERT_EQ(held(), std::pair(1, 1));
        leave();
        EXPECT_EQ(held(), std::pair(0, 0));
    }
}

TEST(DataNestedIteratorTest, DequeTakesItemsAtBothEndsAndGivesThemFromTheFront)
{
    TJXDataDeque deque;
    EXPECT_TRUE(deque.IsEmpty());
    EXPECT_EQ(deque.Front(), nullptr);
    EXPECT_EQ(deque.Back(), nullptr);
    // Taking from an empty deque does nothing, and both ends read as null.
    deque.PopFront();
    EXPECT_EQ(deque.Count(), 0);

    auto a = Values({1});
    auto b = Values({2});
    auto c = Values({3});
    deque.PushBack(a.Get());
    deque.PushBack(b.Get());
    deque.PushFront(c.Get());
    // The order is now c, a, b: the last push went to the front.
    EXPECT_EQ(deque.Front(), c);
    EXPECT_EQ(deque.Back(), b);
    EXPECT_EQ(deque.GetItems(1), a);
    EXPECT_EQ(deque.Count(), 3);
    // Three items have the indices 0 to 2, so the count itself is already out of range.
    EXPECT_THROW(deque.GetItems(3), EListError);
    EXPECT_THROW(deque.GetItems(-1), EListError);
    deque.PopFront();
    EXPECT_EQ(deque.Front(), a);
    EXPECT_EQ(deque.Count(), 2);
    // Null can be stored as an item, so a null Back does not mean the deque is empty; IsEmpty or
    // Count tells that.
    deque.PushBack(nullptr);
    EXPECT_EQ(deque.Back(), nullptr);
    deque.Clear();
    EXPECT_TRUE(deque.IsEmpty());
}

} // namespace
} // namespace kelvara::worker_test
