/*
 * Checks views that present an array as source * gain + offset without changing the source. The
 * tests create views through the factories, then read single elements or take an accessor whose
 * data pointer leads to a computed copy. They cover when a factory hands back the source itself,
 * when a view over a view is folded into one, and how slices form a tree under their root view.
 * Later tests release the root, shrink the source, or slice and read from several threads at once.
 */
#include "data/arrays/ArrayNewGainOffset.h"

#include "ArrayTestSupport.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TArrayGainOffset.h"
#include "data/arrays/TArrayNew.h"
#include "platform/rtl/Exception.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace kelvara {
namespace {

using array_test::MessageOf;

// Builds the array under test from literal values. Its indices run from low to low + size - 1, so
// a nonzero low shows whether a view keeps the index base of its source.
template <class T>
TComPtr<IArrayNewOf<T>> StoredArray(std::vector<T> values, std::int64_t low = 0)
{
    return TArrayNew<T>::Create(NewDynArray<T>(std::move(values)), low);
}


// Reaches the gain, offset and source of a view. The tests also use it on slices of views, which
// answer for the same interface.
TComPtr<IArrayNewGainOffset> ViewOf(const TComPtr<IArrayNew> &array)
{
    return Query<IArrayNewGainOffset>(array.Get());
}

// Reads one element by its array index, which counts from the low bound and not from zero. D must
// be the exact element type of the array, float for a vtFloat32 view and double for a vtFloat64
// one, because the queried interface is used without a check.
template <class D>
D Item(const TComPtr<IArrayNew> &array, std::int64_t index)
{
    return Query<IArrayNewOf<D>>(array.Get())->GetItem(index);
}

TEST(ArrayGainOffsetTest, ViewsScaleTheirSourceAndChooseSingleOrDouble)
{
    // Expected depends on the source type. A float has 24 significant bits and holds each 8-bit
    // and 16-bit integer exactly, but not each 32-bit one; those sources and the index records
    // give doubles.
    struct Case
    {
        TComPtr<IArrayNew> Source;
        TJXVarType Expected;
    };
    const Case cases[] = {
        {StoredArray<std::int16_t>({1, -2}), vtFloat32},
        {StoredArray<std::uint8_t>({1, 2}), vtFloat32},
        {StoredArray<float>({1, -2}), vtFloat32},
        {StoredArray<std::int32_t>({1, -2}), vtFloat64},
        {StoredArray<std::uint32_t>({1, 2}), vtFloat64},
        {StoredArray<std::int64_t>({1, -2}), vtFloat64},
        {StoredArray<std::uint64_t>({1, 2}), vtFloat64},
        {StoredArray<double>({1, -2}), vtFloat64},
        {StoredArray<TIndex32>({{1}, {-2}}), vtFloat64},
        {StoredArray<TIndexFloat64>({{1}, {-2.5}}), vtFloat64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Source->GetElementType());
        TComPtr<IArrayNew> view = CreateArrayGainOffset(c.Source.Get(), 2, 1, true);
        // Asserted rather than expected, since the reads below choose their interface by this
        // type.
        ASSERT_EQ(view->GetElementType(), c.Expected);
        EXPECT_EQ(ViewOf(view)->GetSource(), c.Source);
        EXPECT_EQ(view->GetLow(), 0);
        EXPECT_EQ(view->GetLength(), 2);
        const double second =
            c.Expected == vtFloat32 ? Item<float>(view, 1) : Item<double>(view, 1);
        const double first = c.Expected == vtFloat32 ? Item<float>(view, 0) : Item<double>(view, 0);
        EXPECT_EQ(first, 3.0);
        // The second element is -2, 2 or -2.5, so 2x + 1 gives -3, 5 or -4. The range test relies
        // on the unsigned types lying together from vtUInt8 to vtUInt64 in the enumeration.
        EXPECT_EQ(second,
                  c.Source->GetElementType() == vtIndexFloat64 ? -4.0
                  : c.Source->GetElementType() >= vtUInt8 && c.Source->GetElementType() <= vtUInt64
                      ? 5.0
                      : -3.0);
    }
}

TEST(ArrayGainOffsetTest, IdentityAndFolding)
{
    auto bools = TArrayNew<ByteBool>::Create(2, 0);
    // Gain 1 with offset 0 needs no arithmetic, so the source comes back even for a type that
    // cannot be scaled. Gain 2 on the same array raises.
    EXPECT_EQ(CreateArrayGainOffset(bools.Get(), 1, 0, true), bools);
    EXPECT_EQ(MessageOf([&] { CreateArrayGainOffset(bools.Get(), 2, 0, true); }),
              "Cannot convert ByteBool to Float64.");

    auto ints = StoredArray<std::int16_t>({1, 2, 3});
    TComPtr<IArrayNew> first = CreateArrayGainOffset(ints.Get(), 2, 1, true);
    // (2x + 1) * 0.5 - 0.5 is x again: the folded scaling is the identity, so the original array
    // comes back and no view is made.
    EXPECT_EQ(CreateArrayGainOffset(first.Get(), 0.5, -0.5, true), ints);
    // With false as the last argument the same scaling is not folded, and the new view reads the
    // first one.
    TComPtr<IArrayNew> nested = CreateArrayGainOffset(first.Get(), 0.5, -0.5, false);
    EXPECT_EQ(nested->GetElementType(), vtFloat32);
    EXPECT_EQ(ViewOf(nested)->GetSource(), first);

    auto doubles = StoredArray<double>({1, 2});
    TComPtr<IArrayNew> three = CreateArrayGainOffset(doubles.Get(), 3, 4, true);
    // (3x + 4) * 2 + 5 = 6x + 13, read straight from the doubles.
    TComPtr<IArrayNew> folded = CreateArrayGainOffset(three.Get(), 2, 5, true);
    EXPECT_EQ(ViewOf(folded)->GetSource(), doubles);
    EXPECT_EQ(ViewOf(folded)->GetGain(), 6);
    EXPECT_EQ(ViewOf(folded)->GetOffset(), 13);

    // A view over index records is not folded: the new view reads the view.
    auto indices = StoredArray<TIndex32>({{4}});
    TComPtr<IArrayNew> indexView = CreateArrayGainOffset(indices.Get(), 3, 0, true);
    TComPtr<IArrayNew> outer = CreateArrayGainOffset(indexView.Get(), 2, 0, true);
    EXPECT_EQ(ViewOf(outer)->GetSource(), indexView);
    EXPECT_EQ(Item<double>(outer, 0), 24.0);

    // Folding uses the stored single gain.
    auto bytes = StoredArray<std::uint8_t>({10});
    TComPtr<IArrayNew> tenth = CreateArrayGainOffset(bytes.Get(), 0.1, 0, true);
    EXPECT_EQ(ViewOf(tenth)->GetGain(), static_cast<double>(0.1f));
    TComPtr<IArrayNew> again = CreateArrayGainOffset(tenth.Get(), 3, 0, true);
    // The product is formed in double from the gain already rounded to single, and is then rounded
    // to single again.
    EXPECT_EQ(ViewOf(again)->GetGain(), static_cast<double>(static_cast<float>(0.1f * 3.0)));
}

TEST(ArrayGainOffsetTest, FactoriesAnswerFloatSourcesThemselvesOnlyForTheirOwnType)
{
    auto singles = StoredArray<float>({1.5f});
    EXPECT_EQ(CreateArrayGainOffsetFloat32(singles.Get(), 1, 0), singles);
    // Even without scaling a view is needed here, because the caller asked for doubles and the
    // source holds floats.
    TComPtr<IArrayNew> widened = CreateArrayGainOffsetFloat64(singles.Get(), 1, 0);
    EXPECT_NE(widened, singles);
    EXPECT_EQ(Item<double>(widened, 0), 1.5);
    auto bytes = StoredArray<std::uint8_t>({200});
    TComPtr<IArrayNew> converted = CreateArrayGainOffsetFloat32(bytes.Get(), 1, 0);
    // The offset vanishes as well: 1e-50 lies below the smallest positive float, about 1.4e-45,
    // and becomes 0.
    EXPECT_EQ(Item<float>(converted, 0), 200.0f);
    // Gain 1 + 1e-12 rounds to a single 1: the float source itself.
    EXPECT_EQ(CreateArrayGainOffset(singles.Get(), 1 + 1e-12, 1e-50, true), singles);
}

TEST(ArrayGainOffsetTest, ElementValuesAndRounding)
{
    // 2^24 + 1 has no exact float. Scaled in double it becomes 16777217.5, which rounds to
    // 16777218; converting it to float first would give 16777216 and lose the offset.
    auto large = StoredArray<std::int32_t>({(1 << 24) + 1});
    TComPtr<IArrayNew> single = CreateArrayGainOffsetFloat32(large.Get(), 1, 0.5f);
    EXPECT_EQ(Item<float>(single, 0), 16777218.0f);

    // 2^63 + 2^10 + 1 rounds once to 2^63 + 2^11 (through a signed value, twice, to 2^63).
    auto unsignedHigh = StoredArray<std::uint64_t>({~0ull, 1ull << 63, (1ull << 63) + (1ull << 10) + 1});
    TComPtr<IArrayNew> wide = CreateArrayGainOffset(unsignedHigh.Get(), 2, 1, true);
    // The largest UInt64 becomes 2^64 as a double. The added 1 is far below the spacing of doubles
    // at this size and disappears.
    EXPECT_EQ(Item<double>(wide, 0), 18446744073709551616.0 * 2 + 1);
    EXPECT_EQ(Item<double>(wide, 1), 9223372036854775808.0 * 2 + 1);
    EXPECT_EQ(Item<double>(wide, 2), 0x1p64 + 0x1p12);

    auto doubles = StoredArray<double>({1, INFINITY, NAN});
    // Gain 0 does not turn the view into a constant: each element is still multiplied, so infinity
    // raises when it is read and NaN stays NaN.
    TComPtr<IArrayNew> zero = CreateArrayGainOffset(doubles.Get(), 0, 7, true);
    EXPECT_EQ(Item<double>(zero, 0), 7.0);
    EXPECT_THROW(Item<double>(zero, 1), EInvalidOp); // infinity * 0
    EXPECT_TRUE(std::isnan(Item<double>(zero, 2)));
    TComPtr<IArrayNew> nanGain = CreateArrayGainOffset(doubles.Get(), NAN, 0, true);
    // A NaN gain is accepted and must not be taken for the identity. Reading then gives NaN
    // without raising.
    ASSERT_TRUE(ViewOf(nanGain));
    EXPECT_TRUE(std::isnan(Item<double>(nanGain, 0)));

    auto big = StoredArray<double>({1e300});
    EXPECT_THROW(Item<double>(CreateArrayGainOffset(big.Get(), 1e10, 0, true), 0), EOverflow);
    EXPECT_THROW(Item<float>(CreateArrayGainOffsetFloat32(big.Get(), 1, 0), 0), EOverflow);
}

TEST(ArrayGainOffsetTest, ExplicitCopyEqualsElementReads)
{
    std::vector<std::int16_t> values(50);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // For small i the subtraction wraps in unsigned arithmetic, and the cast to 16 bits brings
        // back the signed value: i = 0 gives -900, i = 49 gives 913.
        values[i] = static_cast<std::int16_t>(i * 37 - 900);
    }
    auto source = StoredArray(values, -10);
    TComPtr<IArrayNew> view = CreateArrayGainOffset(source.Get(), 0.3, -2.25, true);
    auto typed = Query<IArrayNewOf<float>>(view.Get());
    auto accessor = view->GetAccessor();
    const auto *copy = static_cast<const float *>(accessor->GetDataPointer());
    for (std::int64_t i = -10; i < 40; ++i) {
        const float read = typed->GetItem(i);
        // Compares bit patterns, so the bulk copy and the single read must round alike to the last
        // bit. The copy is counted from zero, hence i + 10 for an array that starts at -10.
        ASSERT_EQ(std::memcmp(&copy[i + 10], &read, sizeof read), 0) << i;
    }

    // An empty view keeps the low bound of its source, and its accessor gives a null data pointer,
    // so callers must look at the length before reading.
    auto empty = TArrayNew<double>::Create(0, 5);
    TComPtr<IArrayNew> emptyView = CreateArrayGainOffset(empty.Get(), 2, 0, true);
    EXPECT_EQ(emptyView->GetLength(), 0);
    EXPECT_EQ(emptyView->GetLow(), 5);
    EXPECT_EQ(emptyView->GetAccessor()->GetDataPointer(), nullptr);
}

TEST(ArrayGainOffsetTest, SlicesTakeTheirSourceFromTheRootView)
{
    auto source = StoredArray<double>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    TComPtr<IArrayNew> view = CreateArrayGainOffset(source.Get(), 2, 1, true);
    TComPtr<IArrayNew> slice = view->SliceFromTo(2, 5);
    EXPECT_EQ(ViewOf(slice)->GetGain(), 2);
    EXPECT_EQ(ViewOf(slice)->GetOffset(), 1);
    // The source of a slice is cut to the range of the slice, yet keeps the original indices:
    // element 5 is still 5 * 2 + 1 = 11.
    EXPECT_EQ(ViewOf(slice)->GetSource()->GetLow(), 2);
    EXPECT_EQ(Item<double>(slice, 5), 11.0);

    // Filed under [2..5] while reaching beyond it: the source comes from the root's.
    TComPtr<IArrayNew> beyond = view->SliceFromTo(4, 8);
    EXPECT_EQ(Item<double>(beyond, 8), 17.0);
    auto accessor = beyond->GetAccessor();
    // The copy starts at the low bound of the slice, 4, so position 4 holds index 8.
    EXPECT_EQ(static_cast<const double *>(accessor->GetDataPointer())[4], 17.0);

    // The root view goes: slices keep their values.
    view = nullptr;
    EXPECT_EQ(Item<double>(slice, 2), 5.0);
    TComPtr<IArrayNew> inner = slice->SliceFromTo(4, 5);
    EXPECT_EQ(Item<double>(inner, 5), 11.0);
}

// A slice filed under [2..5] that reaches to 8 makes [2..5] cover 2..8: its explicit copy
// covers that range too, before and after the root view goes, while its own source stays the
// one it was given.
TEST(ArrayGainOffsetTest, SliceWhoseCoveredRangeGrewKeepsItsSourceAndCopiesTheWholeRange)
{
    auto source = StoredArray<double>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Runs both orders, because the copy is taken once while the slice hangs under its root and
    // once after it has become a root itself.
    for (bool rootGoesFirst : {false, true}) {
        SCOPED_TRACE(rootGoesFirst ? "root view released first" : "root view alive");
        TComPtr<IArrayNew> view = CreateArrayGainOffset(source.Get(), 2, 1, true);
        TComPtr<IArrayNew> slice = view->SliceFromTo(2, 5);
        // Kept from before the wider slice exists, to be compared after the covered range has
        // grown and the root has gone.
        TComPtr<IArrayNew> ownSource = ViewOf(slice)->GetSource();
        TComPtr<IArrayNew> beyond = view->SliceFromTo(4, 8);
        if (rootGoesFirst) {
            view = nullptr;
        }
        TComPtr<IArrayNewAccessor> accessor;
        ASSERT_NO_THROW(accessor = slice->GetAccessor());
        const auto *copy = static_cast<const double *>(accessor->GetDataPointer());
        for (int i = 0; i < 4; ++i) {
            // However far the copy reaches, the data pointer must start at index 2 of the slice:
            // the four values are 5, 7, 9 and 11.
            EXPECT_EQ(copy[i], 2.0 * (i + 2) + 1) << i;
        }
        // Lets the root go in the first round too, where it was still alive for the copy. In the
        // second round it is already null.
        view = nullptr;
        EXPECT_EQ(ViewOf(slice)->GetSource(), ownSource) << "a view's source never changes";
        EXPECT_EQ(Item<double>(slice, 5), 11.0);
        TComPtr<IArrayNew> inner = slice->SliceFromTo(3, 4);
        EXPECT_EQ(Item<double>(inner, 4), 9.0);
        EXPECT_EQ(static_cast<const double *>(inner->GetAccessor()->GetDataPointer())[1], 9.0);
    }
}

// Readers use a slice's source without the view's lock while the root view goes and the
// slice, whose covered range reaches beyond its source, becomes a root.
TEST(ArrayGainOffsetTest, SliceReadWhileItsRootViewGoes)
{
    std::vector<std::int32_t> values(100);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<std::int32_t>(i);
    }
    auto source = StoredArray(values);
    for (int round = 0; round < 20; ++round) {
        TComPtr<IArrayNew> view = CreateArrayGainOffset(source.Get(), 2, 1, true);
        TComPtr<IArrayNew> slice = view->SliceFromTo(10, 20);
        // Starts inside [10..20] and ends at 60, which stretches the range covered by the first
        // slice. It has to stay alive until the readers are done.
        TComPtr<IArrayNew> beyond = view->SliceFromTo(15, 60);
        // Holds back the release of the root until the three readers have started, so that it can
        // fall among their reads.
        std::latch running(3);
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 3; ++t) {
            readers.emplace_back([&] {
                running.count_down();
                for (int i = 0; i < 200; ++i) {
                    // Walks the indices 10 to 20, the whole slice including both ends.
                    const std::int64_t index = 10 + i % 11;
                    if (Item<double>(slice, index) != 2.0 * static_cast<double>(index) + 1) {
                        ++wrong;
                    }
                }
            });
        }
        running.wait();
        view = nullptr;
        for (std::thread &reader : readers) {
            reader.join();
        }
        EXPECT_EQ(wrong.load(), 0);
    }
}

TEST(ArrayGainOffsetTest, FailedSliceLeavesTheViewTreeUnchanged)
{
    auto source = StoredArray<double>({0, 1, 2, 3, 4, 5});
    TComPtr<IArrayNew> view = CreateArrayGainOffset(source.Get(), 2, 0, true);
    // The view was made with six elements and keeps its bounds [0..5], while its source now ends
    // at index 2.
    static_cast<TArrayNew<double> *>(source.Get())->SetLength(3); // the source shrinks
    // The slice lies within the bounds of the view, so the failure comes up only when the shorter
    // source is asked for the range.
    EXPECT_NE(MessageOf([&] { view->SliceFromTo(2, 5); }).find("out of bounds"), std::string::npos);
    auto *node = dynamic_cast<TJxSliceTreeItem *>(view.Get());
    // No child may stay behind and the covered range must still end at 5; a node left over from
    // the failed slice would take part in later slicing.
    EXPECT_EQ(node->NodeFirstChild(), nullptr);
    EXPECT_EQ(node->NodeHighMax(), 5);
    EXPECT_THROW(view->GetAccessor(), EJXDIndexOutOfBounds);
    // This request is outside the view's own bounds, and the message names the class of the view
    // and the bounds it was created with, not those of the shrunken source.
    EXPECT_EQ(MessageOf([&] { view->SliceFromTo(4, 9); }),
              "TArrayGainOffsetToFloat64FromFloat64.SliceFromTo : Slice ([4..9]) out of bounds "
              "([0..5])!");
}

TEST(ArrayGainOffsetTest, FourThreadsSliceAndReadOneView)
{
    std::vector<std::int32_t> values(400);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<std::int32_t>(i);
    }
    auto source = StoredArray(values);
    TComPtr<IArrayNew> view = CreateArrayGainOffset(source.Get(), 2, 1, true);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Low stays between 0 and 299, so low + 50 is at most 349 and inside the 400
                // elements. The offset of 37 per thread makes the ranges of different threads
                // overlap without being the same.
                const std::int64_t low = (t * 37 + round * 13) % 300;
                TComPtr<IArrayNew> slice = view->SliceFromTo(low, low + 50);
                // Both slices are dropped at the end of each round, so nodes are added to and
                // removed from the shared tree while other threads use it.
                TComPtr<IArrayNew> inner = slice->SliceFromTo(low + 10, low + 20);
                if (Item<double>(inner, low + 15) != 2.0 * (low + 15) + 1) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace kelvara
