/*
 * Tests stored arrays together with their slices and shifted views, and computed arrays that build
 * a stored copy on demand. A slice reads and writes its root's memory, and an accessor keeps that
 * root alive; once the root is gone, the slices go on with values of their own. Many tests
 * therefore depend on the order in which handles are set to null. The last two cover slicing and
 * releasing from several threads, and the reuse of freed storage on one thread.
 */
#include "data/arrays/TArrayNew.h"

#include "ArrayTestSupport.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TCustomArrayImplicit.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <latch>
#include <limits>
#include <numeric>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kelvara {
namespace {

using array_test::MessageOf;

using ArrayD = TComPtr<IArrayNewOf<double>>;

// Root [0..99] with element i = i.
ArrayD MakeRamp(std::int32_t length = 100, std::int64_t low = 0)
{
    // The values count up from low, so an element equals its absolute index for any first index:
    // length 3 from -1 gives -1, 0, 1. Tests can then compare a value with its index directly.
    auto values = std::make_shared<TStorage<double>>(static_cast<std::size_t>(length), 0.0);
    std::iota(values->begin(), values->end(), static_cast<double>(low));
    return TArrayNew<double>::Create(values, low);
}

// Gives access to members the interface lacks. The cast is unchecked, so the array must really be
// a TArrayNew<double>, and the pointer holds no reference, so the array has to outlive its use.
TArrayNew<double> *Stored(const ArrayD &array)
{
    return static_cast<TArrayNew<double> *>(array.Get());
}


TEST(TArrayNewTest, EmptyArrayKeepsItsFirstIndex)
{
    ArrayD a = TArrayNew<double>::Create(0, 5);
    EXPECT_EQ(a->GetLow(), 5);
    // The last index is low + length - 1, here 5 + 0 - 1 = 4, one below the first.
    EXPECT_EQ(a->GetHigh(), 4);
    EXPECT_EQ(a->GetLength(), 0);
    EXPECT_EQ(Stored(a)->Access(), nullptr);
    // Access is paired with UnAccess even though it returned null.
    Stored(a)->UnAccess();
    EXPECT_EQ(a->GetAccessor()->GetDataPointer(), nullptr);
    ArrayD b = TArrayNew<double>::Create(std::make_shared<TStorage<double>>(), 5);
    EXPECT_EQ(b->GetHigh(), 4);
}

TEST(TArrayNewTest, TypeAnswersAndTypedQueryOnlyForTheOwnElementType)
{
    auto a = TArrayNew<float>::Create(3, -2);
    EXPECT_EQ(a->GetElementType(), vtFloat32);
    EXPECT_EQ(a->GetElementSize(), 4);
    EXPECT_EQ(a->GetRecordInfo(), nullptr);
    EXPECT_EQ(a->GetElementTypeInfo(), ElementTypeInfoOf<float>);
    EXPECT_EQ(a->GetFirst(), 0.0f);
    EXPECT_TRUE(Query<IArrayNew>(a));
    EXPECT_TRUE(Query<IArrayNewOf<float>>(a));
    EXPECT_FALSE(Query<IArrayNewOf<double>>(a));
    EXPECT_FALSE(Query<IArrayNewOf<std::int32_t>>(a));
    EXPECT_FALSE(Query<IArrayNewImplicit>(a));
    // Interface pointers to one object can differ in address, so the test compares identities, not
    // the pointers themselves.
    EXPECT_EQ(Identity(Query<IArrayNew>(a).Get()), Identity(a.Get()));
}

TEST(TArrayNewTest, CreatedFromDynamicArraySharesItAndResizesWithZeros)
{
    auto values = NewDynArray(std::vector<std::int32_t>{7, 8, 9});
    auto a = TArrayNew<std::int32_t>::Create(values, -1);
    auto *stored = static_cast<TArrayNew<std::int32_t> *>(a.Get());
    EXPECT_EQ(a->GetLow(), -1);
    EXPECT_EQ(a->GetHigh(), 1);
    stored->SetItem(0, 42);
    // With the first index at -1, index 0 is the second stored value. The write is visible through
    // the caller's own handle because both share the storage.
    EXPECT_EQ((*values)[1], 42);
    stored->SetLast(5);
    EXPECT_EQ(a->GetItem(1), 5);
    stored->SetLength(5);
    // -1 + 5 - 1 = 3: the old last element stays at index 1, and the new indices 2 and 3 read as
    // zero.
    EXPECT_EQ(a->GetHigh(), 3);
    EXPECT_EQ(a->GetItem(1), 5);
    EXPECT_EQ(a->GetItem(3), 0);
    EXPECT_EQ(values->size(), 3u) << "the caller's storage is not resized under it";
    stored->SetLength(40); // now in storage of its own
    for (std::int64_t i = 4; i <= 38; ++i) {
        ASSERT_EQ(a->GetItem(i), 0) << i;
    }
}

TEST(TArrayNewTest, SliceReadsAndWritesTheRootsElementsAndAddressesItsMemory)
{
    ArrayD root = MakeRamp();
    ArrayD s = root->SliceFromToTyped(10, 19);
    EXPECT_EQ(s->GetItem(10), 10.0);
    EXPECT_EQ(s->GetLength(), 10);
    Stored(s)->SetItem(12, -1.0);
    EXPECT_EQ(root->GetItem(12), -1.0);

    auto rootAccess = root->GetAccessor();
    auto sliceAccess = s->GetAccessor();
    // Ten elements into the root's memory, since the slice starts at 10 and the root at 0.
    EXPECT_EQ(sliceAccess->GetDataPointer(),
              static_cast<double *>(rootAccess->GetDataPointer()) + 10);
    // The slice's accessor counts on the root, which owns the memory, so two accessors are open
    // there.
    EXPECT_EQ(Stored(root)->AccessCount(), 2);
    sliceAccess = nullptr;
    EXPECT_EQ(Stored(root)->AccessCount(), 1);

    double raw = 0;
    s->GetItemRaw(15, &raw);
    EXPECT_EQ(raw, 15.0);
    // Length 0 is allowed and yields the empty range 20..19.
    EXPECT_EQ(root->SliceTyped(20, 0)->GetHigh(), 19);
    // Direct Access is refused on a slice; GetAccessor, used above, is its way to the memory.
    EXPECT_EQ(MessageOf([&] { Stored(s)->Access(); }),
              "TArrayNew<System.Double>.Access can only be called on the root item holding the "
              "data!");
    EXPECT_EQ(MessageOf([&] { root->SliceFromTo(-1, 5); }),
              "TArrayNew<System.Double>.SliceFromTo : Slice ([-1..5]) out of bounds ([0..99])!");
    // A negative length turns into a last index of 10 - 2 - 1 = 7 and is reported as such a range.
    EXPECT_EQ(MessageOf([&] { root->Slice(10, -2); }),
              "TArrayNew<System.Double>.SliceFromTo : Slice ([10..7]) out of bounds ([0..99])!");
    // A slice reaching beyond the last 64-bit index is out of bounds at that index.
    EXPECT_EQ(MessageOf([&] { root->Slice(std::numeric_limits<std::int64_t>::max() - 1, 5); }),
              "TArrayNew<System.Double>.SliceFromTo : Slice "
              "([9223372036854775806..9223372036854775807]) out of bounds ([0..99])!");
}

TEST(TArrayNewTest, ReleasedRootLeavesItsSlicesReadable)
{
    ArrayD root = MakeRamp();
    ArrayD a = root->SliceFromToTyped(10, 20);
    // Overlaps a in 15..20, while c below touches neither, so the release of the root meets joined
    // and separate ranges alike.
    ArrayD b = root->SliceFromToTyped(15, 50);
    ArrayD c = root->SliceFromToTyped(60, 70);
    auto accessor = c->GetAccessor();
    root = nullptr; // the accessor keeps the root: c stays a slice
    EXPECT_EQ(c->GetItem(65), 65.0);
    // Drops the last hold on the root. From here on the three slices must answer without it.
    accessor = nullptr;
    for (std::int64_t i = 10; i <= 50; ++i) {
        ASSERT_EQ((i <= 20 ? a : b)->GetItem(i), static_cast<double>(i));
    }
    EXPECT_EQ(c->GetLast(), 70.0);
    // The memory of c now begins with its own first element, 60, and no longer with an offset into
    // the root.
    EXPECT_EQ(static_cast<double *>(c->GetAccessor()->GetDataPointer())[0], 60.0);
}

TEST(TArrayNewTest, AppendJoinsTouchingSlicesOfOneRoot)
{
    ArrayD root = MakeRamp();
    ArrayD other = MakeRamp();
    TComPtr<IArrayNew> first = root->SliceFromTo(10, 19);
    TComPtr<IArrayNew> joined = first->Append(root->SliceFromTo(20, 29).Get());
    EXPECT_EQ(joined->GetLow(), 10);
    EXPECT_EQ(joined->GetHigh(), 29);
    // Asking the root for 10..29 while joined is alive returns the same object, so appending made
    // no second node for that range.
    EXPECT_EQ(Identity(joined.Get()), Identity(root->SliceFromTo(10, 29).Get()));

    struct Case
    {
        const char *Name;
        TComPtr<IArrayNew> Self, Next;
        const char *Message;
    };
    // In the first case index 20 is missing between the parts. In the second the ranges do touch,
    // 99 to 100, but a root cannot be appended to, not even with an empty slice of itself. In the
    // third the indices fit but belong to another tree.
    Case cases[] = {
        {"gap",
         first,
         root->SliceFromTo(21, 29),
         "Cannot append arrays that do not touch each other."},
        {"root", root, root->SliceFromTo(100, 99), "Cannot append arrays with different roots."},
        {"other root",
         first,
         other->SliceFromTo(20, 29),
         "Cannot append arrays with different roots."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MessageOf([&] { c.Self->Append(c.Next.Get()); }), c.Message);
        // Starts out non-null so that the check below proves a failed TryAppend clears its result.
        TComPtr<IArrayNew> result = root;
        EXPECT_FALSE(c.Self->TryAppend(c.Next.Get(), result));
        EXPECT_EQ(result, nullptr);
    }
    TComPtr<IArrayNew> result;
    EXPECT_TRUE(first->TryAppend(root->SliceFromTo(20, 29).Get(), result));
    EXPECT_EQ(result->GetHigh(), 29);
    EXPECT_THROW(first->Append(root->SliceFromTo(21, 29).Get()), EJXACannotAppendNonTouching);
}

TEST(TArrayNewTest, EnumeratorRunsFromLowToHighAndResets)
{
    ArrayD a = MakeRamp(3, -1);
    auto e = a->GetEnumerator();
    std::vector<double> seen;
    // The enumerator starts before the first element, so MoveNext has to come before GetCurrent;
    // the same holds after Reset.
    while (e->MoveNext()) {
        seen.push_back(e->GetCurrent());
    }
    EXPECT_EQ(seen, (std::vector<double>{-1, 0, 1}));
    e->Reset();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->GetCurrent(), -1.0);
}

TEST(TArrayShiftTest, ViewsRenumberTheirSourceWithoutCopying)
{
    ArrayD source = MakeRamp();
    ArrayD view = source->ShiftTyped(10);
    // Index i of the view is index i + 10 of the source, so the source's 0 becomes -10.
    EXPECT_EQ(view->GetLow(), -10);
    EXPECT_EQ(view->GetHigh(), 89);
    EXPECT_EQ(view->GetItem(-10), 0.0);
    EXPECT_EQ(view->GetLast(), 99.0);
    EXPECT_EQ(view->GetAccessor()->GetDataPointer(), source->GetAccessor()->GetDataPointer());
    EXPECT_EQ(source->SliceFromToTyped(0, 9)->ShiftTyped(-5)->GetLow(), 5);

    // Both forms name the range 20..24, one by length and the other by last index; it covers
    // 30..34 of the source.
    for (ArrayD part : {view->SliceTyped(20, 5), view->SliceFromToTyped(20, 24)}) {
        EXPECT_EQ(part->GetLow(), 20);
        EXPECT_EQ(part->GetHigh(), 24);
        EXPECT_EQ(part->GetItem(20), 30.0);
        EXPECT_EQ(static_cast<double *>(part->GetAccessor()->GetDataPointer())[0], 30.0);
    }
    ArrayD view2 = view->ShiftTyped(3);
    EXPECT_EQ(view2->GetLow(), -13);
    // Shifts add up: index 0 here is 3 in the first view and 13 in the source.
    EXPECT_EQ(view2->GetItem(0), 13.0);
    // Even a shift by 0 returns a view of its own.
    EXPECT_NE(view->ShiftTyped(0), view);
    // The message uses the source's numbering: 80..95 of the view is 90..105 there.
    EXPECT_EQ(MessageOf([&] { view->SliceFromTo(80, 95); }),
              "TArrayNew<System.Double>.SliceFromTo : Slice ([90..105]) out of bounds ([0..99])!");
}

// A computed array of element i = 2i that counts its fills.
class TTestComputed final : public TCustomArrayImplicit<double>
{
public:
    static TComPtr<IArrayNewOf<double>> Create(std::int64_t low, std::int64_t high, int *fills)
    {
        auto *a = new TTestComputed(nullptr, fills);
        a->FLow = low;
        a->FHigh = high;
        // FillExplicit runs up to NodeHighMax, so the root has to set it along with FHigh.
        a->SetHighMax(high);
        return TComPtr<IArrayNewOf<double>>(a);
    }
    double GetItem(std::int64_t nIndex) override { return 2.0 * static_cast<double>(nIndex); }

protected:
    // Relatives get the same counter, so a fill made by a slice would be counted as well.
    TJxSliceTreeItem *CreateRelative() override { return new TTestComputed(this, FFills); }
    const char *BaseClassName() const override { return "TTestComputed"; }
    void FillExplicit() override
    {
        ++*FFills;
        // Goes to NodeHighMax and not FHigh, because nodes filed below this one may reach further
        // than it does. The stored values start at FLow, hence the subtraction.
        for (std::int64_t i = FLow; i <= NodeHighMax(); ++i) {
            ExplicitValues()[i - FLow] = GetItem(i);
        }
    }

private:
    TTestComputed(TJxSliceTreeItem *relative, int *fills)
        : TCustomArrayImplicit<double>(relative)
        , FFills(fills)
    {}
    // Not owned; the counter must outlive each array of the tree.
    int *FFills;
};

TEST(TCustomArrayImplicitTest, ExplicitCopyIsMadeOnceAndSharedWithSlices)
{
    int fills = 0;
    ArrayD computed = TTestComputed::Create(0, 99, &fills);
    // Made before the explicit copy exists, while the other slice in the loop below is made after
    // it. Both have to end up on the one copy.
    ArrayD early = computed->SliceFromToTyped(40, 49);
    auto implicit = Query<IArrayNewImplicit>(computed);
    auto typed = Query<IArrayNewImplicitOf<double>>(computed);
    ASSERT_TRUE(implicit && typed);
    EXPECT_FALSE(Query<IArrayNewImplicitOf<float>>(computed));

    TComPtr<IArrayNew> copy = implicit->GetExplicit();
    EXPECT_EQ(Identity(copy.Get()), Identity(typed->GetExplicitTyped().Get()));
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(copy->GetLow(), 0);
    EXPECT_EQ(copy->GetHigh(), 99);
    EXPECT_EQ(static_cast<double *>(computed->GetAccessor()->GetDataPointer())[7], 14.0);

    for (const ArrayD &slice : {early, computed->SliceFromToTyped(10, 19)}) {
        auto sliceCopy = Query<IArrayNewImplicitOf<double>>(slice)->GetExplicitTyped();
        EXPECT_EQ(sliceCopy->GetLow(), slice->GetLow());
        EXPECT_EQ(sliceCopy->GetItem(slice->GetLow()), 2.0 * static_cast<double>(slice->GetLow()));
        // A slice of the same stored copy: raw memory continues the parent's copy.
        EXPECT_EQ(sliceCopy->GetAccessor()->GetDataPointer(),
                  static_cast<double *>(copy->GetAccessor()->GetDataPointer()) + slice->GetLow());
    }
    // Neither the accessors nor the slices caused a second fill.
    EXPECT_EQ(fills, 1);
}

// Four threads slice, read and release stored arrays over one tree while its root goes.
TEST(TArrayNewTest, FourThreadsSliceReadAndRelease)
{
    ArrayD root = MakeRamp(1000);
    std::vector<ArrayD> starts;
    for (int t = 0; t < 4; ++t) {
        // The ranges 0..500, 100..600, 200..700 and 300..800 overlap, so the threads work on
        // connected parts of the tree.
        starts.push_back(root->SliceFromToTyped(100 * t, 100 * t + 500));
    }
    std::latch started(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Each thread takes its own reference before it counts down. The main thread waits for
            // all four and only then clears starts, which would otherwise be emptied while still
            // being read.
            ArrayD mine = starts[static_cast<std::size_t>(t)];
            started.count_down();
            for (int i = 0; i < 300; ++i) {
                // The offset is at most 199, so low + 50 stays within 249 of the start, well
                // inside the 501 elements of mine.
                std::int64_t low = mine->GetLow() + (i * 7) % 200;
                ArrayD s = mine->SliceFromToTyped(low, low + 50);
                auto accessor = s->GetAccessor();
                double first = static_cast<double *>(accessor->GetDataPointer())[0];
                if (first != static_cast<double>(low) || s->GetItem(low + 50) != low + 50.0) {
                    ADD_FAILURE() << "wrong value at " << low;
                    return;
                }
            }
        });
    }
    started.wait();
    starts.clear();
    // Let go while the threads may still be slicing, so values have to stay right on both sides of
    // that moment.
    root = nullptr;
    for (std::thread &thread : threads) {
        thread.join();
    }
}

// Storage of a few kilobytes that an array gives back serves the next array of exactly its
// size made on the same thread: made zeroed when asked so, never while its first array still
// holds it, never for another size; storage kept by a thread that ends goes back to the system.
TEST(TArrayNewTest, FreedStorageServesTheNextArrayOfItsSizeOnly)
{
    constexpr std::int32_t Length = 4096; // 32 KB of doubles
    auto pointer = [](const ArrayD &array) {
        return static_cast<double *>(array->GetAccessor()->GetDataPointer());
    };
    ArrayD held = TArrayNew<double>::Create(Length, 0);
    std::iota(pointer(held), pointer(held) + Length, 1.0);
    ArrayD freed = TArrayNew<double>::Create(Length, 0);
    // Remembered before the array is released. Afterwards it serves only as an address to compare
    // with, not as memory to read.
    double *const freedMemory = pointer(freed);
    // Leaves values other than zero behind, so reuse without clearing would fail the zero check on
    // again.
    std::fill(freedMemory, freedMemory + Length, -7.0);
    freed = nullptr;
#if defined(__SANITIZE_ADDRESS__)
    // The address checker still reports a use of the storage let go.
    EXPECT_TRUE(__asan_address_is_poisoned(freedMemory + Length / 2));
#endif

    // Half the size, made first, so it had the chance to take the freed block and must not.
    const ArrayD other = TArrayNew<double>::Create(Length / 2, 0);
    EXPECT_NE(pointer(other), freedMemory);
    const ArrayD again = TArrayNew<double>::Create(Length, 5);
    EXPECT_EQ(pointer(again), freedMemory);
    EXPECT_NE(pointer(again), pointer(held));
    for (std::int64_t i = 5; i < Length + 5; ++i) {
        ASSERT_EQ(again->GetItem(i), 0.0) << "at " << i;
    }
    // Overwrites the reused block; held must keep its 1 to 4096, which shows that the two share no
    // memory.
    std::fill(pointer(again), pointer(again) + Length, 3.0);
    for (std::int32_t i = 0; i < Length; ++i) {
        ASSERT_EQ(held->GetItem(i), i + 1.0) << "at " << i;
    }

    // Arrays made and let go on a thread that then ends, one of them made here: what that
    // thread kept is given back when it ends (the leak check of the sanitizer run sees it).
    ArrayD handed = TArrayNew<double>::Create(Length, 0);
    std::thread([&] {
        // The lengths are 4096, 8192, 1024 and 4096. Each array is let go at the end of its turn,
        // so the last can reuse what the first left on this thread.
        for (std::int32_t length : {Length, Length * 2, Length / 4, Length}) {
            ArrayD mine = TArrayNew<double>::Create(length, 0);
            static_cast<double *>(mine->GetAccessor()->GetDataPointer())[length - 1] = 1;
        }
        // Made on the main thread but released here, so its storage is given back on a thread that
        // did not create it.
        handed = nullptr;
    }).join();
    EXPECT_EQ(held->GetItem(Length - 1), static_cast<double>(Length));
}

} // namespace
} // namespace kelvara
