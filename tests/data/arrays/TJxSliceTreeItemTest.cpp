/*
 * Exercises a tree in which each node is a slice of a root's elements and releasing nodes reshapes
 * the tree. A slice hangs below the node its start lies in or directly follows, even when it ends
 * beyond that node, and NodeHighMax records how far a node and its descendants reach. Releasing an
 * inner node passes its children upwards; releasing the root turns its children into roots with
 * their own copy of the elements they need. The tests cut and drop slices, then check the
 * structure with ExpectTreeValid and the contents with ValueOf, which gives the expected value for
 * an index. Later tests do the same from several threads, where the tree's shared lock decides the
 * order of slicing and releasing.
 */
#include "data/arrays/SliceTreeTestNode.h"
#include "platform/rtl/Exception.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <latch>
#include <map>
#include <random>
#include <thread>

namespace kelvara {
namespace {

using testing::ChildRanges;
using ::testing::ElementsAre;
using testing::ExpectTreeValid;
using testing::TTestNode;

using Node = TComPtr<TTestNode>;

// The scenarios run over the root [0..99] moved by an offset, so that negative and large
// indices take the same paths.
class SliceTreeTest : public ::testing::TestWithParam<std::int64_t>
{
protected:
    // The member must be dropped before counting, since it would still be alive here. Nodes local
    // to a test are gone by now, so a count other than zero means that a node leaked or was
    // released too often.
    void TearDown() override
    {
        FRoot = nullptr;
        EXPECT_EQ(TTestNode::Instances, 0);
    }

    // Must stay declared before FRoot, whose initialiser uses it; members are initialised in
    // declaration order.
    std::int64_t O = GetParam();
    Node FRoot = TTestNode::CreateRoot(O + 0, O + 99);

    // Takes bounds relative to the unshifted root and adds the offset, while the node's own Slice
    // expects absolute indices. Children subtracts the offset again, so expected ranges read the
    // same for each parameter.
    Node Slice(const Node &node, std::int64_t low, std::int64_t high)
    {
        return node->Slice(O + low, O + high);
    }
    std::vector<std::string> Children(const Node &node) { return ChildRanges(node.Get(), O); }
    void ExpectValues(const Node &node)
    {
        // Reads every index of the node, both ends included; an empty node has high = low - 1 and
        // skips the loop. A failing ASSERT leaves only this helper, so callers that need to stop
        // check HasFailure.
        for (std::int64_t i = node->NodeLow(); i <= node->NodeHigh(); ++i) {
            ASSERT_EQ(node->Get(i), TTestNode::ValueOf(i)) << "index " << i;
        }
    }
};

// The last offset, 2^40, does not fit in 32 bits, so an index narrowed anywhere on the way would
// show up.
INSTANTIATE_TEST_SUITE_P(Offsets,
                         SliceTreeTest,
                         ::testing::Values(0, -1000, std::int64_t(1) << 40));

TEST_P(SliceTreeTest, SameRangeGivesSameNode)
{
    // Asking for a node's full range returns the node itself. The temporary reference is gone at
    // the end of the statement, which is why the count is back at 1.
    EXPECT_EQ(FRoot->Slice(FRoot->NodeLow(), FRoot->NodeHigh()), FRoot);
    EXPECT_EQ(FRoot->RefCount(), 1);
    Node a = Slice(FRoot, 10, 20);
    Node b = Slice(FRoot, 10, 20);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(a->Slice(O + 10, O + 20), a);
    ExpectTreeValid(FRoot.Get());
}

TEST_P(SliceTreeTest, SliceStartingInsideAChildHangsBelowIt)
{
    Node a = Slice(FRoot, 10, 20);
    // Cut from the root, but its start 15 lies in [10..20], so it goes below a. It makes a reach
    // to 50, while the root already covers 99 and does not change.
    Node b = Slice(FRoot, 15, 50);
    EXPECT_EQ(b->NodeParent(), a.Get());
    EXPECT_EQ(a->NodeHighMax(), O + 50);
    EXPECT_EQ(FRoot->NodeHighMax(), O + 99);
    ExpectTreeValid(FRoot.Get());
    ExpectValues(b);
}

TEST_P(SliceTreeTest, LongerSliceAtTheSameLowTakesTheChildsPlace)
{
    Node a = Slice(FRoot, 10, 20);
    // Both slices start at 10, and the longer one has to be the parent. It moves in directly below
    // the root and takes the shorter one as its child.
    Node b = Slice(FRoot, 10, 30);
    EXPECT_THAT(Children(FRoot), ElementsAre("[10..30]"));
    EXPECT_EQ(a->NodeParent(), b.Get());
    ExpectTreeValid(FRoot.Get());
}

TEST_P(SliceTreeTest, NewSliceAdoptsTheSiblingsItTouches)
{
    Node a = Slice(FRoot, 10, 20);
    // Index 21 lies between the two slices, so they do not touch and start out as siblings. The
    // slice [15..25] then starts inside a and reaches 22, which pulls c below it and raises a's
    // reach to 30.
    Node c = Slice(FRoot, 22, 30);
    Node b = Slice(FRoot, 15, 25);
    EXPECT_EQ(b->NodeParent(), a.Get());
    EXPECT_EQ(c->NodeParent(), b.Get());
    EXPECT_EQ(a->NodeHighMax(), O + 30);
    EXPECT_THAT(Children(FRoot), ElementsAre("[10..20]"));
    ExpectTreeValid(FRoot.Get());
}

TEST_P(SliceTreeTest, ReleasedRootHandsItsChildrenTheirElements)
{
    Node a = Slice(FRoot, 10, 20);
    Node b = Slice(FRoot, 15, 50);
    Node c = Slice(FRoot, 60, 70);
    // Fetched while the root still exists, to compare afterwards which of the new roots keeps the
    // old lock.
    auto oldLock = FRoot->NodeLock();
    FRoot = nullptr;

    ASSERT_TRUE(a->IsRoot());
    // The new root stores more than its own range [10..20], because its child b reads up to 50: 50
    // - 10 + 1 = 41 elements.
    EXPECT_EQ(a->StoredCount(), 41u); // 10..50
    EXPECT_EQ(a->NodeLock(), oldLock);
    EXPECT_EQ(b->NodeParent(), a.Get());
    ExpectTreeValid(a.Get());
    ExpectValues(a);
    ExpectValues(b);

    ASSERT_TRUE(c->IsRoot());
    EXPECT_EQ(c->StoredCount(), 11u);
    // The trees are now independent. The first one goes on with the old lock, and this one gets
    // its own, so work on one no longer blocks the other.
    EXPECT_NE(c->NodeLock(), oldLock);
    ExpectValues(c);
}

TEST_P(SliceTreeTest, ReleasedLastChildLowersTheCoveredHigh)
{
    Node a = Slice(FRoot, 10, 20);
    Node b = Slice(a, 15, 18);
    // Same low as b but longer, so it takes b's place below a, and b moves under it. Releasing it
    // returns b to a, whose reach falls from 50 to 20; a reach does not drop below the node's own
    // high, so releasing b changes nothing more.
    Node c = Slice(FRoot, 15, 50); // below a, reaching beyond it
    EXPECT_EQ(a->NodeHighMax(), O + 50);
    c = nullptr;
    EXPECT_EQ(a->NodeHighMax(), O + 20);
    b = nullptr;
    EXPECT_EQ(a->NodeHighMax(), O + 20);
    ExpectTreeValid(FRoot.Get());
}

TEST_P(SliceTreeTest, ReleasedSliceHandsItsChildrenToItsParent)
{
    Node a = Slice(FRoot, 10, 40);
    Node b = Slice(a, 12, 30);
    Node c = Slice(b, 13, 14);
    // Requested from a, yet its start 20 lies in b's range [12..30], so it lands below b. When b
    // goes, both of its children move up to a in ascending order.
    Node d = Slice(a, 20, 35); // below b, reaching beyond it
    ASSERT_EQ(d->NodeParent(), b.Get());
    b = nullptr;
    EXPECT_THAT(Children(a), ElementsAre("[13..14]", "[20..35]"));
    EXPECT_EQ(a->NodeHighMax(), O + 40);
    ExpectTreeValid(FRoot.Get());
    ExpectValues(c);
    ExpectValues(d);
}

TEST_P(SliceTreeTest, ReleasedSliceBeyondItsParentSpreadsItsChildrenOverTheAncestors)
{
    Node a = Slice(FRoot, 10, 20);
    Node b = Slice(FRoot, 15, 50); // a's last child, beyond a
    ASSERT_EQ(b->NodeParent(), a.Get());
    Node d = Slice(b, 16, 17);
    Node c = Slice(b, 40, 45);
    Node e = Slice(b, 21, 22); // touches a's end
    // Each child finds its new parent by its start. 16 lies inside a, and 21 directly follows a's
    // end at 20, so both stay below a and raise its reach to 22. 40 lies beyond that, so [40..45]
    // goes up to the root.
    b = nullptr;
    EXPECT_THAT(Children(a), ElementsAre("[16..17]", "[21..22]"));
    EXPECT_THAT(Children(FRoot), ElementsAre("[10..20]", "[40..45]"));
    EXPECT_EQ(a->NodeHighMax(), O + 22);
    ExpectTreeValid(FRoot.Get());
    ExpectValues(c);
    ExpectValues(e);
}

TEST_P(SliceTreeTest, EmptyRequestGivesAnEmptyNode)
{
    // A high one below the low is the valid form of an empty range, in contrast to the negative
    // length that the next test expects to be refused.
    Node e = Slice(FRoot, 5, 4);
    EXPECT_EQ(e->NodeLow(), O + 5);
    EXPECT_EQ(e->NodeHigh(), O + 4);
    ExpectTreeValid(FRoot.Get());
}

TEST_P(SliceTreeTest, RequestOutsideTheBoundsOrOfNegativeLengthRaisesAndChangesNothing)
{
    Node a = Slice(FRoot, 10, 20);
    struct Case
    {
        std::int64_t Low, High;
    };
    // The three requests start below the low of 10, end above the high of 20, and have the length
    // 13 - 15 + 1 = -1.
    for (Case c : {Case{9, 15}, Case{15, 21}, Case{15, 13}}) {
        std::string expected = "TTestNode.SliceFromTo : Slice ([" + std::to_string(O + c.Low) + ".."
                               + std::to_string(O + c.High) + "]) out of bounds (["
                               + std::to_string(O + 10) + ".." + std::to_string(O + 20) + "])!";
        try {
            Slice(a, c.Low, c.High);
            ADD_FAILURE() << "no exception for " << expected;
        } catch (const Exception &e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
    // A refused request must leave no trace: no child, no extra reference, and only the root and a
    // still alive.
    EXPECT_EQ(a->NodeFirstChild(), nullptr);
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(TTestNode::Instances, 2);
    // A successful try really takes the write lock, hence the EndWrite on the next line.
    EXPECT_EQ(a->NodeLock()->TryBeginWrite(), true) << "no lock left taken";
    a->NodeLock()->EndWrite();
}

// Many slices of one root: placing, finding and releasing them must not walk the siblings
// (20,000 slices would take quadratic time under the sanitizers).
TEST_P(SliceTreeTest, TwentyThousandSlicesStayCheap)
{
    constexpr std::int64_t count = 20000;
    FRoot = TTestNode::CreateRoot(O, O + 2 * count);
    std::vector<Node> slices;
    // Every slice is a single element at an even index, so neighbours are one index apart and all
    // stay direct children of the root. This loop inserts the odd i from the top down, each before
    // all others; the next fills in the even i from the bottom up, each between existing siblings.
    for (std::int64_t i = count - 1; i >= 0; i -= 2) {
        slices.push_back(FRoot->Slice(O + 2 * i, O + 2 * i));
    }
    for (std::int64_t i = 0; i < count; i += 2) {
        slices.push_back(FRoot->Slice(O + 2 * i, O + 2 * i));
    }
    // 777 is odd, so it was added in the first, descending loop, at position (19999 - 777) / 2 =
    // 9611.
    EXPECT_EQ(FRoot->Slice(O + 2 * 777, O + 2 * 777), slices[(count - 1 - 777) / 2]);
    ExpectTreeValid(FRoot.Get());
    EXPECT_EQ(ChildRanges(FRoot.Get()).size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < slices.size(); i += 2) {
        slices[i] = nullptr;
    }
    ExpectTreeValid(FRoot.Get());
    // The loop above cleared the even positions only. The last slice sits at the odd position
    // 19999 and is therefore still held.
    Node last = slices.back();
    EXPECT_EQ(last->Get(last->NodeLow()), TTestNode::ValueOf(last->NodeLow()));
    slices.clear();
    EXPECT_EQ(FRoot->NodeFirstChild(), last.Get());
    last = nullptr;
    EXPECT_EQ(FRoot->NodeFirstChild(), nullptr);
    EXPECT_EQ(FRoot->NodeHighMax(), FRoot->NodeHigh());
}

// Touching slices cut in ascending order nest as a chain; cutting and releasing them, from
// either end, must not walk the chain (quadratic time under the sanitizers).
TEST_P(SliceTreeTest, TwentyThousandTouchingSlicesStayCheap)
{
    constexpr std::int64_t count = 20000;
    for (bool lastFirst : {false, true}) {
        SCOPED_TRACE(lastFirst ? "released last first" : "released first first");
        FRoot = TTestNode::CreateRoot(O, O + 2 * count + 9);
        std::vector<Node> slices;
        for (std::int64_t i = 0; i < count; ++i) {
            // Slice i covers [2i..2i+1] and starts right after the previous one ends, so each
            // becomes the child of the one before and the chain gets 20,000 levels deep. Code that
            // recursed or walked per level would show it here.
            slices.push_back(FRoot->Slice(O + 2 * i, O + 2 * i + 1));
        }
        EXPECT_EQ(slices.back()->NodeParent(), slices[count - 2].Get());
        EXPECT_EQ(slices.front()->NodeHighMax(), O + 2 * count - 1);
        ExpectTreeValid(FRoot.Get());
        EXPECT_EQ(slices.back()->Get(O + 2 * count - 1), TTestNode::ValueOf(O + 2 * count - 1));
        // One slice is kept: [0..1] when releasing from the end, [39998..39999] when releasing
        // from the front. With its neighbours gone its reach must shrink to its own high, and
        // slicing the same range again must still find it.
        while (slices.size() > 1) {
            if (lastFirst) {
                slices.pop_back();
            } else {
                slices.erase(slices.begin());
            }
        }
        ExpectTreeValid(FRoot.Get());
        EXPECT_THAT(ChildRanges(FRoot.Get()), ::testing::SizeIs(1));
        EXPECT_EQ(slices[0]->NodeHighMax(), slices[0]->NodeHigh());
        EXPECT_EQ(FRoot->Slice(slices[0]->NodeLow(), slices[0]->NodeHigh()), slices[0]);
    }
}

// A chain of touching slices [10..19] to [40..49] cut from the root below a slice [5..70],
// changed in ways that leave the chain, then extended by [50..59]: the tree stays valid, the
// covered highs stay right and every node keeps its values.
TEST_P(SliceTreeTest, ChainOfTouchingSlicesSurvivesEveryChange)
{
    using Nodes = std::vector<Node>;
    struct Case
    {
        const char *Name;
        std::function<void(Node &root, Nodes &chain, Nodes &held)> Change;
    };
    // Each change meets the chain differently. Erasing [20..29] opens a gap between 19 and 30;
    // [40..52] displaces the bottom [40..49], and [45..80] leaves the parent [5..70]. In the last
    // two cases the later slice [50..59] starts inside the new node instead of touching the old
    // bottom.
    const Case cases[] = {
        {"slice inside the bottom",
         [&](Node &root, Nodes &, Nodes &held) { held.push_back(Slice(root, 42, 45)); }},
        {"slice of a middle node",
         [&](Node &, Nodes &chain, Nodes &held) { held.push_back(Slice(chain[1], 25, 29)); }},
        {"range of a chain node again",
         [&](Node &root, Nodes &chain, Nodes &) { EXPECT_EQ(Slice(root, 20, 29), chain[1]); }},
        {"longer slice at the bottom's low",
         [&](Node &root, Nodes &, Nodes &held) { held.push_back(Slice(root, 40, 52)); }},
        {"slice beyond the chain's parent",
         [&](Node &root, Nodes &, Nodes &held) { held.push_back(Slice(root, 45, 80)); }},
        {"middle node released",
         [](Node &, Nodes &chain, Nodes &) { chain.erase(chain.begin() + 1); }},
        {"top released", [](Node &, Nodes &chain, Nodes &) { chain.erase(chain.begin()); }},
        {"bottom released", [](Node &, Nodes &chain, Nodes &) { chain.pop_back(); }},
        {"bottom and the node above released",
         [](Node &, Nodes &chain, Nodes &) { chain.resize(2); }},
        {"parent of the chain released", [](Node &, Nodes &, Nodes &held) { held.clear(); }},
        {"root released", [](Node &root, Nodes &, Nodes &) { root = nullptr; }},
    };
    // Each case builds a root of its own, so the fixture's root is not needed.
    FRoot = nullptr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Node root = TTestNode::CreateRoot(O + 0, O + 99);
        Nodes held{Slice(root, 5, 70)};
        Nodes chain;
        for (std::int64_t low = 10; low < 50; low += 10) {
            chain.push_back(Slice(root, low, low + 9));
        }
        // Confirms that the slices really form a chain before it is changed: [40..49] hangs below
        // [30..39], and the top reaches down to 49.
        ASSERT_EQ(chain.back()->NodeParent(), chain[2].Get());
        EXPECT_EQ(chain[0]->NodeHighMax(), O + 49);
        c.Change(root, chain, held);
        // One case releases the root, and then there is nothing left to cut [50..59] from.
        if (root) {
            ExpectTreeValid(root.Get());
            held.push_back(Slice(root, 50, 59));
            ExpectTreeValid(root.Get());
        }
        for (const Nodes *nodes : {&chain, &held}) {
            for (const Node &n : *nodes) {
                // The root variable may be empty by now, so each surviving node is asked for its
                // current root. The search goes up through parent links and runs under the read
                // lock.
                auto lock = n->NodeLock();
                lock->BeginRead();
                TJxSliceTreeItem *treeRoot = n->FindRoot();
                lock->EndRead();
                ExpectTreeValid(treeRoot);
                ExpectValues(n);
            }
        }
        if (HasFailure()) {
            return;
        }
    }
}

// A node whose last reference goes while another thread slices exactly its range is handed
// over alive instead of being destroyed.
TEST_P(SliceTreeTest, NodeReleasedWhileSlicedAgainSurvives)
{
    Node a = Slice(FRoot, 10, 20);
    TJxSliceTreeItem *raw = a.Get();
    auto lock = FRoot->NodeLock();
    // Holding the write lock stops the releaser halfway: its count drops to 0, but it cannot take
    // the node out of the tree. That keeps raw readable in the loop below.
    lock->BeginWrite();
    std::thread releaser([&] { a = nullptr; });
    while (raw->RefCount() != 0) {
        std::this_thread::yield();
    }
    // Finds the node with the count 0 still in the tree and takes a new reference. Once the lock
    // is free, the releaser has to notice this and leave the node alone.
    Node again = Slice(FRoot, 10, 20); // the writer may slice inside its own write lock
    lock->EndWrite();
    releaser.join();
    EXPECT_EQ(again.Get(), raw);
    EXPECT_EQ(again->RefCount(), 1);
    EXPECT_EQ(TTestNode::Instances, 2);
    ExpectTreeValid(FRoot.Get());
}

// A root never sliced is the whole tree: its last release frees it at once, even while
// another thread holds its lock. A root that was sliced, even with the slice gone, still
// waits for the lock.
TEST_P(SliceTreeTest, OnlyARootNeverSlicedGoesWithoutItsLock)
{
    for (bool sliced : {false, true}) {
        SCOPED_TRACE(sliced ? "sliced before" : "never sliced");
        Node root = TTestNode::CreateRoot(O, O + 9);
        if (sliced) {
            // Creates a slice and releases it at once, so the root has no child but has been
            // sliced.
            Slice(root, 2, 5) = nullptr;
        }
        TJxSliceTreeItem *raw = root.Get();
        auto lock = root->NodeLock();
        lock->BeginWrite();
        std::atomic<bool> released{false};
        std::thread releaser([&] {
            root = nullptr;
            released = true;
        });
        if (sliced) {
            // The old pointer may be read here only because the release is stuck waiting for the
            // lock. In the other branch the root can be freed at any moment, so that branch
            // watches the released flag instead.
            while (raw->RefCount() != 0) {
                std::this_thread::yield();
            }
            EXPECT_EQ(TTestNode::Instances, 2); // waits for the lock
        } else {
            // Would wait forever for the lock held here if the release took it.
            for (int i = 0; i < 10'000'000 && !released; ++i) {
                std::this_thread::yield();
            }
            EXPECT_TRUE(released);
            // Only the fixture's own root remains. In the sliced case above, the waiting root made
            // it 2.
            EXPECT_EQ(TTestNode::Instances, 1);
        }
        lock->EndWrite();
        releaser.join();
        EXPECT_EQ(TTestNode::Instances, 1);
    }
}

// Random slicing and releasing in one thread; the invariants and the values are checked after
// every step, also across roots that go.
TEST_P(SliceTreeTest, RandomSlicingAndReleasingKeepsTheTreesValid)
{
    // The fixed seed repeats the same sequence on each run, so the step number reported on failure
    // can be reproduced.
    std::mt19937 random(1234);
    std::vector<Node> held{FRoot};
    FRoot = nullptr;
    for (int step = 0; step < 1000; ++step) {
        std::size_t pick = random() % held.size();
        Node node = held[pick];
        if (random() % 3 == 0 && held.size() > 1) {
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(pick));
        } else {
            // The low may be one past the end and the high one below the low, so empty slices
            // occur too. For [0..99] the low is drawn from 0 to 100; a low of 100 leaves only 99
            // as the high. An empty node has length 0, and the added 1 keeps the divisor above
            // zero.
            std::int64_t length = node->NodeHigh() - node->NodeLow() + 1;
            std::int64_t low = node->NodeLow() + static_cast<std::int64_t>(random() % (length + 1));
            std::int64_t high =
                low - 1 + static_cast<std::int64_t>(random() % (node->NodeHigh() - low + 2));
            held.push_back(node->Slice(low, high));
        }
        // Drops the extra reference, so that an erased node is really released before the checks
        // below.
        node = nullptr;
        // Once the first root is gone, the held nodes can belong to several trees. The set
        // collects each root once, so each tree is validated once per step.
        std::set<TJxSliceTreeItem *> roots;
        for (const Node &n : held) {
            auto lock = n->NodeLock();
            lock->BeginRead();
            roots.insert(n->FindRoot());
            lock->EndRead();
        }
        for (TJxSliceTreeItem *root : roots) {
            ExpectTreeValid(root);
        }
        for (const Node &n : held) {
            ExpectValues(n);
        }
        if (HasFailure()) {
            FAIL() << "at step " << step;
        }
    }
}

// Four threads slice, read and release over one tree while its root goes; every read must
// see the root's original values, and ThreadSanitizer checks the locking.
TEST_P(SliceTreeTest, FourThreadsSliceReadAndReleaseOverOneTree)
{
    constexpr int threadCount = 4;
    constexpr int iterations = 300;
    std::vector<Node> starts;
    for (int t = 0; t < threadCount; ++t) {
        // The ranges [0..60], [10..70], [20..80] and [30..90] overlap, so the threads work on the
        // same nodes and not on separate branches.
        starts.push_back(Slice(FRoot, 10 * t, 60 + 10 * t));
    }
    std::mutex exchangeGuard;
    std::vector<Node> exchange; // slices handed between threads, released elsewhere
    std::latch started(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t + 1));
            std::vector<Node> held{starts[static_cast<std::size_t>(t)]};
            // Signals that this thread has its own copy of its starting slice. The main thread
            // clears starts only after all four signals, so no thread reads the vector while it is
            // emptied.
            started.count_down();
            for (int i = 0; i < iterations; ++i) {
                Node node = held[random() % held.size()];
                std::int64_t low = node->NodeLow();
                std::int64_t high = node->NodeHigh();
                std::int64_t from = low + static_cast<std::int64_t>(random() % (high - low + 2));
                std::int64_t to =
                    from - 1 + static_cast<std::int64_t>(random() % (high - from + 2));
                Node slice = node->Slice(from, to);
                for (std::int64_t k = from; k <= to; k += 3) {
                    if (slice->Get(k) != TTestNode::ValueOf(k)) {
                        ADD_FAILURE() << "wrong value at " << k;
                        return;
                    }
                }
                switch (random() % 4) {
                case 0:
                    held.push_back(slice);
                    break;
                case 1: {
                    std::lock_guard guard(exchangeGuard);
                    exchange.push_back(slice);
                    // Drops the oldest entry, which another thread may have put there, so slices
                    // are often released by a thread that did not create them.
                    if (exchange.size() > 8) {
                        exchange.erase(exchange.begin());
                    }
                    break;
                }
                default:
                    break;
                }
                if (held.size() > 6) {
                    // Removes the second entry, so the thread keeps its starting slice at the
                    // front and has something to cut from until it ends.
                    held.erase(held.begin() + 1);
                }
            }
        });
    }
    started.wait();
    starts.clear();
    // Released while the threads are still slicing and reading, so the elements have to pass to
    // the remaining nodes in the middle of their work.
    FRoot = nullptr;
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (const Node &n : exchange) {
        ExpectValues(n);
    }
    exchange.clear();
}

// A new root has no lock until it is first sliced or read through a slice; threads doing
// that at once on a fresh root must share the one lock the first of them installs.
TEST_P(SliceTreeTest, ThreadsSlicingAFreshRootAtOnceShareOneLock)
{
    constexpr int threadCount = 4;
    for (int round = 0; round < 20; ++round) {
        Node root = TTestNode::CreateRoot(O, O + 99);
        std::latch start(threadCount);
        // Each thread appends to its own inner vector, and the outer one is sized before the
        // threads start, so no further guard is needed.
        std::vector<std::vector<Node>> held(threadCount);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                // Lets all threads go together, to make their first Slice calls meet on the root
                // while it has no lock yet.
                start.arrive_and_wait();
                for (int i = 0; i < 10; ++i) {
                    // The lows run from 0 to 39 without repeats, and the highest index is 39 + 30
                    // = 69, inside the root's 99. The ranges overlap, so all threads insert into
                    // the same part of the tree.
                    const std::int64_t low = O + 10 * t + i;
                    Node slice = root->Slice(low, low + 30);
                    if (slice->Get(low + 30) != TTestNode::ValueOf(low + 30)) {
                        ADD_FAILURE() << "wrong value at " << low + 30;
                    }
                    held[static_cast<std::size_t>(t)].push_back(slice);
                }
            });
        }
        for (std::thread &thread : threads) {
            thread.join();
        }
        ExpectTreeValid(root.Get());
        for (const std::vector<Node> &slices : held) {
            for (const Node &slice : slices) {
                ExpectValues(slice);
            }
        }
    }
}

} // namespace
} // namespace kelvara
