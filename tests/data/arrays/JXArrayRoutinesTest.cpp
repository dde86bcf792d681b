/*
 * Checks the free routines that work on arrays through their common interface: comparing, raw
 * copying, filling, finding extremes, choosing a common type, giving single items as variants or
 * text, and converting with gain and offset. The inputs are mostly small arrays built by Make from
 * literal values, and results are read through the same interface or through Values. Several
 * routines take short cuts, such as recorded extremes or folded gain and offset views, and these
 * tests use inputs for which the short cut and the plain way can be told apart.
 */
#include "data/arrays/JXArrayRoutines.h"

#include "ArrayTestSupport.h"

#include "data/arrays/JXArrayObjectStructs.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/arrays/TArrayNew.h"
#include "platform/com/TInterfacedObject.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using array_test::Counted;
using array_test::Extra;
using array_test::TCountedObject;


// The storage is created in the call and no other owner remains once it returns. The tests of
// recorded extremes depend on that, as an array refuses a record while someone else holds its
// storage.
template <class T>
TComPtr<IArrayNew> Make(std::vector<T> values, std::int64_t low = 0)
{
    return TArrayNew<T>::Create(std::make_shared<TStorage<T>>(values.begin(), values.end()), low);
}

TEST(JXArrayRoutinesTest, ArraysEqualComparesBoundsTypeAndElements)
{
    auto a = Make<std::int16_t>({1, 2, 3});
    EXPECT_TRUE(ArraysEqual(a.Get(), a.Get()));
    EXPECT_TRUE(ArraysEqual(nullptr, nullptr));
    EXPECT_FALSE(ArraysEqual(a.Get(), nullptr));
    EXPECT_FALSE(ArraysEqual(nullptr, a.Get()));
    // Two empty arrays are equal when type and low index agree.
    EXPECT_TRUE(ArraysEqual(Make<double>({}, 4).Get(), Make<double>({}, 4).Get()));
    EXPECT_TRUE(ArraysEqual(a.Get(), Make<std::int16_t>({1, 2, 3}).Get()));
    // The same elements from low index 1 differ, and so does the same series stored as another
    // element type.
    EXPECT_FALSE(ArraysEqual(a.Get(), Make<std::int16_t>({1, 2, 3}, 1).Get()));
    EXPECT_FALSE(ArraysEqual(a.Get(), Make<std::int32_t>({1, 2, 3}).Get()));
    EXPECT_FALSE(ArraysEqual(a.Get(), Make<std::int16_t>({1, 2, 4}).Get()));
}

TEST(JXArrayRoutinesTest, ArraysEqualSeesHighInt64Bits)
{
    const std::int64_t high = std::int64_t{1} << 40;
    // 7 and 7 + 2^40 agree in their low 32 bits, so a comparison cut to 32 bits would call them
    // equal. 0.25 and 0.5 below would both become 0 as integers.
    EXPECT_FALSE(
        ArraysEqual(Make<std::int64_t>({5, 7}).Get(), Make<std::int64_t>({5, 7 + high}).Get()));
    EXPECT_FALSE(ArraysEqual(Make<double>({0.25}).Get(), Make<double>({0.5}).Get()));
}

TEST(JXArrayRoutinesTest, CompareArraysGivesLengthDifferenceAndOrdersNil)
{
    auto a = Make<std::int32_t>({1, 2, 3});
    // The result is the difference of the lengths, 3 - 2 = 1. A null array sorts before any other
    // with -1, whatever the other's length.
    EXPECT_EQ(CompareArrays(a.Get(), Make<std::int32_t>({1, 2}).Get()), 1);
    EXPECT_EQ(CompareArrays(nullptr, a.Get()), -1);
    EXPECT_EQ(CompareArrays(a.Get(), nullptr), 1);
    EXPECT_EQ(CompareArrays(nullptr, nullptr), 0);
}

TEST(JXArrayRoutinesTest, ArraysEqualInOverlap)
{
    std::vector<double> ramp(20);
    for (int i = 0; i < 20; ++i) {
        ramp[i] = i;
    }
    // The array covers indices 0 to 9 and its values equal their indices, so a matching overlap is
    // easy to read off.
    auto a = Make<double>({ramp.begin(), ramp.begin() + 10}, 0);
    // An array that starts at 10, right behind the last index 9, shares no index with it and still
    // passes; one that starts at 11 leaves a gap and fails.
    EXPECT_TRUE(ArraysEqualInOverlap(a.Get(), Make<double>({1, 2}, 10).Get()));
    EXPECT_FALSE(ArraysEqualInOverlap(a.Get(), Make<double>({1, 2}, 11).Get()));
    EXPECT_TRUE(ArraysEqualInOverlap(a.Get(),
                                     Make<double>({ramp.begin() + 5, ramp.begin() + 15}, 5).Get()));
    // This array agrees at indices 5 to 8 and differs at 9, where it holds 0. Its last value lies
    // beyond the overlap.
    EXPECT_FALSE(ArraysEqualInOverlap(a.Get(), Make<double>({5, 6, 7, 8, 0, 10}, 5).Get()));
    EXPECT_FALSE(ArraysEqualInOverlap(a.Get(), Make<float>({5}, 5).Get()));
    EXPECT_FALSE(ArraysEqualInOverlap(a.Get(), nullptr));
}

TEST(JXArrayRoutinesTest, CopyArrayElementsCopiesBitsOnlyWhenTheRangesFit)
{
    // The middle value is the bit pattern of 1.0f, so a copy of the bits shows as 1.0 in the float
    // array, while a converting copy would give about 1.07e9.
    auto src = Make<std::int32_t>({1, 0x3F800000, 3});
    auto dst = Make<float>({0, 0, 0});
    // Two elements from position 2 would end past the three of dst, so neither of these calls
    // copies anything, not even the element that would fit.
    CopyArrayElements(src.Get(), 1, dst.Get(), 2, 2);
    CopyArrayElements(src.Get(), 0, dst.Get(), 2, 2);
    EXPECT_EQ(ArrayMaxFloat(dst.Get()), 0.0);
    CopyArrayElements(src.Get(), 1, dst.Get(), 0, 1);
    EXPECT_EQ(ArrayMaxFloat(dst.Get()), 1.0);
    auto wide = Make<double>({0, 0});
    // Elements of 4 and 8 bytes cannot be copied bit by bit, so the wide array stays zero.
    CopyArrayElements(src.Get(), 0, wide.Get(), 0, 1);
    EXPECT_EQ(ArrayMaxFloat(wide.Get()), 0.0);
    // Negative positions and counts do not fit either: nothing is read or written.
    CopyArrayElements(src.Get(), -1, dst.Get(), 0, 2);
    CopyArrayElements(src.Get(), 0, dst.Get(), -1, 2);
    CopyArrayElements(src.Get(), 0, dst.Get(), 0, -1);
    EXPECT_EQ(ArrayMaxFloat(dst.Get()), 1.0);
    EXPECT_EQ(ArrayMinFloat(dst.Get()), 0.0);
}

TEST(JXArrayRoutinesTest, FillAndExtremes)
{
    auto a = Make<std::int16_t>({4, -7, 9}, 3);
    double min = 0;
    double max = 0;
    ArrayMinMax(a.Get(), min, max);
    EXPECT_EQ(min, -7.0);
    EXPECT_EQ(max, 9.0);
    // The fill value is converted to the element type: 2.5 is stored as 2 in an int16 array.
    FillArray(a.Get(), 2.5);
    std::int64_t imin = 0;
    std::int64_t imax = 0;
    ArrayMinMaxInteger(a.Get(), imin, imax);
    EXPECT_EQ(imin, 2);
    EXPECT_EQ(imax, 2);
}

// Extremes recorded by an array's writer stand in for the scan only while nothing can have
// changed the elements since. The recorded values here differ from the elements on purpose,
// so that the answer shows whether the record or the scan gave it.
TEST(JXArrayRoutinesTest, RecordedExtremesAnswerUntilTheElementsCanChange)
{
    auto extremes = [](IArrayNew *a) {
        double min = 0;
        double max = 0;
        ArrayMinMax(a, min, max);
        return std::pair{min, max};
    };
    const std::pair recorded{-5.0, 9.0};
    const std::pair scanned{1.0, 4.0};
    // Answers whether the array accepted the record. Before the array has been touched, -5 and 9
    // must then come back instead of the true extremes 1 and 4.
    auto recordedOn = [&](const TComPtr<IArrayNew> &a) {
        return dynamic_cast<TCustomArrayNew *>(a.Get())->RecordExtremes(-5, 9);
    };
    auto fresh = [] { return Make<float>({3, 1, 4, 2}); };

    // What counts is that a write was possible, not that a value changed: SetItem stores the 3
    // that is already there and SetLength keeps the length of 4, yet both must drop the record.
    const std::vector<std::pair<const char *, std::function<void(IArrayNew *)>>> ways = {
        {"an accessor", [](IArrayNew *a) { (void)a->GetAccessor(); }},
        {"the data pointer", [](IArrayNew *a) { (void)a->GetDataPointer(); }},
        {"SetItem", [](IArrayNew *a) { static_cast<TArrayNew<float> *>(a)->SetItem(0, 3.0F); }},
        {"SetLength", [](IArrayNew *a) { static_cast<TArrayNew<float> *>(a)->SetLength(4); }},
        {"a slice", [](IArrayNew *a) { (void)a->Slice(1, 2); }},
        {"FillArray's write", [](IArrayNew *a) { FillArray(a, 3); }},
    };
    for (const auto &[name, way] : ways) {
        SCOPED_TRACE(name);
        // A new array for each way, so that one way cannot profit from a record another has
        // dropped.
        auto a = fresh();
        ASSERT_TRUE(recordedOn(a));
        EXPECT_EQ(extremes(a.Get()), recorded);
        EXPECT_EQ(extremes(a.Get()), recorded) << "reading them keeps them";
        way(a.Get());
        EXPECT_NE(extremes(a.Get()), recorded);
    }

    // Writes through a slice reach the root's elements: the root forgets when the slice is
    // made, and records nothing while it has one.
    {
        auto a = fresh();
        ASSERT_TRUE(recordedOn(a));
        TComPtr<IArrayNew> slice = a->Slice(1, 2);
        EXPECT_FALSE(recordedOn(a));
        static_cast<TArrayNew<float> *>(slice.Get())->SetItem(1, 8.0F);
        // The slice wrote 8 at index 1, so the root now holds 3, 8, 4, 2 and the scan finds 2 and
        // 8.
        EXPECT_EQ(extremes(a.Get()), (std::pair{2.0, 8.0}));
        EXPECT_FALSE(dynamic_cast<TCustomArrayNew *>(slice.Get())->RecordExtremes(1, 8));
        slice = nullptr;
        EXPECT_TRUE(recordedOn(a)) << "without slices it records again";
    }

    // Refused: an open accessor, storage its creator still holds, a Float zero or NaN extreme,
    // min above max, no elements, elements without numbers.
    {
        auto a = fresh();
        TComPtr<IArrayNewAccessor> open = a->GetAccessor();
        EXPECT_FALSE(recordedOn(a));
        open = nullptr;
        EXPECT_TRUE(recordedOn(a));
    }
    {
        const std::vector<float> values{3, 1, 4, 2};
        auto storage = std::make_shared<TStorage<float>>(values.begin(), values.end());
        TComPtr<IArrayNew> a = TArrayNew<float>::Create(storage, 0);
        // Whoever holds the storage can write to it without the array noticing, as the next line
        // does; a record kept here would hide the 7.
        EXPECT_FALSE(recordedOn(a));
        (*storage)[0] = 7;
        EXPECT_EQ(extremes(a.Get()), (std::pair{1.0, 7.0}));
    }
    // Zero is refused on either side because a float has two zeros that compare equal, 0.0 and
    // -0.0. Integers have just one, so the int32 array further down accepts it.
    for (const auto &[min, max] : std::vector<std::pair<double, double>>{
             {0.0, 9.0}, {-5.0, -0.0}, {std::nan(""), 9.0}, {-5.0, std::nan("")}, {9.0, -5.0}}) {
        auto a = fresh();
        EXPECT_FALSE(dynamic_cast<TCustomArrayNew *>(a.Get())->RecordExtremes(min, max))
            << min << " " << max;
        // After a refusal the scan has to answer, with nothing left over from the rejected values.
        EXPECT_EQ(extremes(a.Get()), scanned);
    }
    EXPECT_TRUE(
        dynamic_cast<TCustomArrayNew *>(Make<std::int32_t>({0, 4}).Get())->RecordExtremes(0, 4))
        << "an integer zero is one number";
    EXPECT_FALSE(dynamic_cast<TCustomArrayNew *>(Make<float>({}).Get())->RecordExtremes(-5, 9));
    EXPECT_FALSE(
        dynamic_cast<TCustomArrayNew *>(Make<TIndex64>({{1}, {2}}).Get())->RecordExtremes(1, 2));
}

TEST(JXArrayRoutinesTest, ArrayItemAsVariantByElementKind)
{
    // Indices run from 5 to 6, so 7 and 4 are outside and answer an empty variant instead of
    // throwing.
    auto bytes = Make<std::uint8_t>({1, 200}, 5);
    EXPECT_TRUE(VarIsEmpty(ArrayItemAsVariant(bytes.Get(), 7)));
    EXPECT_TRUE(VarIsEmpty(ArrayItemAsVariant(bytes.Get(), 4)));
    Variant v = ArrayItemAsVariant(bytes.Get(), 6);
    EXPECT_EQ(v.Type(), VT_UI1);
    EXPECT_EQ(v.AsInteger(), 200);
    // The index is valid here; it is the uint64 element type that gives an empty variant.
    EXPECT_TRUE(VarIsEmpty(ArrayItemAsVariant(Make<std::uint64_t>({1}).Get(), 0)));
    // Float items are widened to double. 0.5 is exact in both, so it can be compared directly.
    v = ArrayItemAsVariant(Make<float>({0.5f}).Get(), 0);
    EXPECT_EQ(v.Type(), VT_R8);
    EXPECT_EQ(v.AsDouble(), 0.5);
    v = ArrayItemAsVariant(Make<std::int64_t>({-(std::int64_t{1} << 40)}).Get(), 0);
    EXPECT_EQ(v.Type(), VT_I8);
    EXPECT_EQ(v.AsInt64(), -(std::int64_t{1} << 40));
    EXPECT_EQ(ArrayItemAsVariant(Make<std::int8_t>({-3}).Get(), 0).Type(), VT_I1);
}

TEST(JXArrayRoutinesTest, ArrayToHexText)
{
    // Two hexadecimal digits per byte with a space between them: 171 is 10 * 16 + 11, hence AB. An
    // int8 array gives empty text although its elements are bytes too.
    EXPECT_EQ(ArrayToHexText(Make<std::uint8_t>({0, 171}).Get()), u"00 AB");
    EXPECT_EQ(ArrayToHexText(Make<std::uint8_t>({}).Get()), u"");
    EXPECT_EQ(ArrayToHexText(Make<std::int8_t>({1}).Get()), u"");
    EXPECT_EQ(ArrayToHexText(nullptr), u"");
}

TEST(JXArrayRoutinesTest, ScaledArraysCommonType)
{
    std::vector<std::int16_t> to100(101);
    for (int i = 0; i <= 100; ++i) {
        to100[i] = static_cast<std::int16_t>(i);
    }
    auto a = Make<std::int16_t>(to100);
    auto b = Make<std::uint8_t>({0, 255, 17});
    // The scaled ranges decide, not the element types: 0..100 times 2 is 0..200, which fits in a
    // byte together with 0..255. A fractional offset or gain, or a float array, leads to Float64.
    EXPECT_EQ(ScaledArraysCommonType(a.Get(), 2, 0, b.Get(), 1, 0), vtUInt8);
    EXPECT_EQ(ScaledArraysCommonType(a.Get(), 2, 0.5, b.Get(), 1, 0), vtFloat64);
    EXPECT_EQ(ScaledArraysCommonType(a.Get(), 2, 0, b.Get(), 0.5, 0), vtFloat64);
    EXPECT_EQ(ScaledArraysCommonType(a.Get(), 2, 0, Make<float>({1}).Get(), 1, 0), vtFloat64);
    // A negative gain turns 0..100 into -200..0.
    EXPECT_EQ(ScaledArraysCommonType(a.Get(), -2, 0, b.Get(), 1, 0), vtInt16);
    // UInt64 arrays count with their real extremes.
    auto big = Make<std::uint64_t>({1, 3000000000u});
    // 3000000000 exceeds the int32 maximum of 2147483647 but fits in uint32. The next array
    // reaches 2^64 - 1, beyond int64, and gets Float64.
    EXPECT_EQ(ScaledArraysCommonType(big.Get(), 1, 0, b.Get(), 1, 0), vtUInt32);
    auto huge = Make<std::uint64_t>({1, std::numeric_limits<std::uint64_t>::max()});
    EXPECT_EQ(ScaledArraysCommonType(huge.Get(), 1, 0, b.Get(), 1, 0), vtFloat64);
    // The element is 2^62 - 1, and times 4 that is far above the int64 maximum. Here the routine
    // throws and does not turn to Float64.
    auto int64 = Make<std::int64_t>({std::numeric_limits<std::int64_t>::max() / 2});
    EXPECT_THROW(ScaledArraysCommonType(int64.Get(), 4, 0, b.Get(), 1, 0), EInvalidOp);
}

TEST(JXArrayRoutinesTest, RawCopiesOfReferencesGetTheirOwnReferences)
{
    Counted x(new TCountedObject);
    {
        auto src = TArrayNew<TComPtr<IInterface>>::Create(3, 0);
        auto *stored = static_cast<TArrayNew<TComPtr<IInterface>> *>(src.Get());
        stored->SetItem(0, x);
        stored->SetItem(2, x);
        auto dst = TArrayNew<TComPtr<IInterface>>::Create(4, 7);
        // Positions count from the start of an array, not from its low index: position 1 of dst is
        // index 8. Elements 0 and 2 of src hold x, so the copy adds two references to the two
        // already there.
        CopyArrayElements(src.Get(), 0, dst.Get(), 1, 3);
        EXPECT_EQ(Extra(x), 4);
        Variant item = ArrayItemAsVariant(dst.Get(), 8);
        EXPECT_EQ(item.Type(), VT_UNKNOWN);
        EXPECT_EQ(item.AsInterface().Get(), static_cast<IInterface *>(x.Get()));
        // The variant holds a reference as well and keeps it until the end of the block.
        EXPECT_EQ(Extra(x), 5);
        // A negative count copies nothing and adds no reference to what dst holds.
        CopyArrayElements(src.Get(), 0, dst.Get(), 1, -1);
        EXPECT_EQ(Extra(x), 5);
        // Numbers of the same size never become references, nor references numbers.
        auto numbers = Make<std::int64_t>({0x1234, 0x5678});
        CopyArrayElements(numbers.Get(), 0, dst.Get(), 0, 1);
        EXPECT_EQ(static_cast<IInterface **>(dst->GetDataPointer())[0], nullptr);
        CopyArrayElements(dst.Get(), 1, numbers.Get(), 0, 1);
        EXPECT_EQ(ArrayMinInteger(numbers.Get()), 0x1234);
        // A raw copy into a new array owns its references once they are added: position at
        // the length adds nothing, -1 counts to the end.
        auto copy = TArrayNew<TComPtr<IInterface>>::Create(3, 0);
        // memcpy duplicates the pointers without counting them. Freeing copy would then release
        // references it never took, so they must be added before it goes.
        std::memcpy(copy->GetDataPointer(), src->GetDataPointer(), 3 * sizeof(IInterface *));
        AddRefArrayElements(copy.Get(), 3, -1);
        EXPECT_EQ(Extra(x), 5);
        AddRefArrayElements(copy.Get(), 0, -1);
        // Element 1 is null and is skipped, so three elements add two references.
        EXPECT_EQ(Extra(x), 7);
    }
    EXPECT_EQ(Extra(x), 0);
}

TEST(JXArrayRoutinesTest, AddRefReachesTheInterfaceFieldsOfRecords)
{
    Counted data(new TCountedObject);
    auto array = TJXArrayI2CMessage::Create(2, 0);
    TI2CMessage message{};
    message.Data = data.Get();
    static_cast<TJXArrayI2CMessage *>(array.Get())->SetItem(1, message);
    auto copy = TJXArrayI2CMessage::Create(2, 0);
    std::memcpy(copy->GetDataPointer(), array->GetDataPointer(), 2 * sizeof(TI2CMessage));
    // The count of 5 exceeds the two elements and is cut to them. Element 1 gets the one reference
    // that copy will release, which makes two with that of array.
    AddRefArrayElements(copy.Get(), 0, 5);
    EXPECT_EQ(Extra(data), 2);
    array = nullptr;
    copy = nullptr;
    EXPECT_EQ(Extra(data), 0);
}

TEST(JXArrayRoutinesTest, BooleanItemsAndHexText)
{
    auto bools = Make<WordBool>({WordBool(0), WordBool(0), WordBool(1)});
    Variant v = ArrayItemAsVariant(bools.Get(), 2);
    EXPECT_EQ(v.Type(), VT_BOOL);
    EXPECT_TRUE(v.AsBoolean());
    EXPECT_FALSE(ArrayItemAsVariant(bools.Get(), 0).AsBoolean());
    EXPECT_TRUE(ArrayItemAsVariant(Make<ByteBool>({ByteBool(0x80)}).Get(), 0).AsBoolean());
    // Booleans print as one digit for their truth value: WordBoolTrue and WordBool(1) both give 1,
    // whatever bits they store.
    EXPECT_EQ(ArrayToHexText(Make<WordBool>({WordBoolTrue, WordBool(0), WordBool(1)}).Get()),
              u"1 0 1");
}

TEST(JXArrayRoutinesTest, ElementTypePredicates)
{
    bool is32 = false;
    TJXVarType type = vtUndefined;
    auto index = Make<TIndexFloat64>({{1.5}});
    EXPECT_TRUE(IsIndexArray(index.Get()));
    EXPECT_FALSE(IsIndexArray(nullptr));
    EXPECT_FALSE(IsIntegerIndexArray(index.Get(), is32));
    EXPECT_FALSE(is32);
    // Sets is32 to true, so that the later check on a 64-bit section array proves that the call
    // writes false and does not just leave the variable alone.
    EXPECT_TRUE(IsIntegerIndexArray(Make<TIndex32>({{1}}).Get(), is32));
    EXPECT_TRUE(is32);
    EXPECT_FALSE(IsSectionArray(nullptr, type));
    EXPECT_FALSE(IsSectionArray(index.Get(), type));
    // A refused array leaves the caller's type as it was.
    EXPECT_EQ(type, vtUndefined);
    EXPECT_TRUE(IsSectionArray(Make<TSection64>({{1, 2}}).Get(), type));
    EXPECT_EQ(type, vtSection64);
    EXPECT_TRUE(IsIntegerSectionArray(Make<TSection64>({{1, 2}}).Get(), is32));
    EXPECT_FALSE(is32);
    EXPECT_FALSE(IsIntegerSectionArray(Make<TSectionFloat32>({{1, 2}}).Get(), is32));
}

} // namespace
} // namespace kelvara

#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/TArrayLinear.h"

namespace kelvara {
namespace {

// T must be the array's element type, because GetItemRaw writes into an untyped buffer. Reading
// item by item through the interface also works for views that have no storage of their own.
template <class T>
std::vector<T> Values(const TComPtr<IArrayNew> &array)
{
    std::vector<T> values(static_cast<std::size_t>(array->GetLength()));
    for (std::int64_t i = 0; i < array->GetLength(); ++i) {
        array->GetItemRaw(array->GetLow() + i, &values[static_cast<std::size_t>(i)]);
    }
    return values;
}

TEST(ConvertArrayTest, ConvertsWithGainOffsetAndExtraRoom)
{
    auto a = Make<std::int16_t>({1, 2}, 4);
    auto r = ConvertArray(a.Get(), vtFloat64, 0.5, 1, 2);
    EXPECT_EQ(r->GetLow(), 4);
    // 1 * 0.5 + 1 = 1.5 and 2 * 0.5 + 1 = 2.0; the two extra elements are zero and the low index 4
    // is kept.
    EXPECT_EQ(Values<double>(r), (std::vector<double>{1.5, 2.0, 0.0, 0.0}));
    // Null says that there is no such conversion, here for uint64 as target and below for a
    // boolean source. A caller has to test for it.
    EXPECT_EQ(ConvertArray(a.Get(), vtUInt64, 1, 0, 0), nullptr);
    EXPECT_EQ(ConvertArray(Make<ByteBool>({ByteBoolTrue}).Get(), vtFloat64, 1, 0, 0), nullptr);
    auto d = Make<double>({1, 2});
    // With the same type, gain 1 and offset 0 the array itself comes back, and the extra room
    // asked for is not added. Who needs a separate array uses CopyArrayAs.
    EXPECT_EQ(ConvertArray(d.Get(), vtFloat64, 1, 0, 5), d);
}

TEST(ConvertArrayTest, FoldsAGainOffsetViewIntoOneConversionOfItsSource)
{
    auto source = Make<std::int16_t>({1, -2});
    // The view gives 2x + 1. Asking for 3v + 5 on top of it is 6x + 8 on the source: 1 gives 14
    // and -2 gives -4.
    auto view = CreateArrayGainOffset(source.Get(), 2, 1, true);
    auto r = ConvertArray(view.Get(), vtFloat64, 3, 5, 0);
    EXPECT_EQ(Values<double>(r), (std::vector<double>{14.0, -4.0}));
    // A view whose scaling undoes the requested one gives back its source itself.
    EXPECT_EQ(ConvertArray(view.Get(), vtInt16, 0.5, -0.5, 3), source);
}

TEST(ConvertArrayTest, CopiesWhenNothingConverts)
{
    auto d = Make<double>({1, 2});
    auto copy = CopyArrayAs(d.Get(), vtFloat64, 1, 0, 3);
    EXPECT_NE(copy, d);
    EXPECT_EQ(Values<double>(copy), (std::vector<double>{1, 2, 0, 0, 0}));
    // Negative extra room shortens the copy: 5 - 2 = 3 elements from the same low index.
    auto shorter = CopyArrayWithExtra(Make<std::int32_t>({1, 2, 3, 4, 5}, -1).Get(), -2);
    EXPECT_EQ(shorter->GetLow(), -1);
    EXPECT_EQ(Values<std::int32_t>(shorter), (std::vector<std::int32_t>{1, 2, 3}));
    auto linear = TArrayLinearFloat64::Create(1, 2, 3, 0);
    auto stored = CopyArrayWithExtra(linear.Get(), 0);
    EXPECT_FALSE(Supports<IArrayNewLinear>(stored.Get()));
    EXPECT_EQ(Values<double>(stored), (std::vector<double>{1, 3, 5}));
}

TEST(ArraysEqualTest, ShortCutsOfLinearArraysAndViews)
{
    // Create takes the value at index 0, the step, the length and the low index. Two lines can
    // thus agree at one index: with low 2, 0 + 1 * 2 and -2 + 2 * 2 are both 2, so the arrays of
    // one element below are equal.
    auto a = TArrayLinearFloat64::Create(0, 1, 10, 0);
    EXPECT_TRUE(ArraysEqual(a.Get(), TArrayLinearFloat64::Create(0, 1, 10, 0).Get()));
    EXPECT_FALSE(ArraysEqual(a.Get(), TArrayLinearFloat64::Create(0, 2, 10, 0).Get()));
    // Lines that differ meet at one index at most; unbounded axes are not read.
    EXPECT_TRUE(ArraysEqual(TArrayLinearFloat64::Create(0, 1, 1, 2).Get(),
                            TArrayLinearFloat64::Create(-2, 2, 1, 2).Get()));
    auto axisA = TJXVirtualArrayLinearFloat64::Create();
    auto axisB = TJXVirtualArrayLinearFloat64::Create();
    // The step now differs from that of axisA, and the comparison has to tell from the line
    // parameters alone.
    axisB->SetDelta(0.5);
    EXPECT_FALSE(ArraysEqual(axisA.Get(), axisB.Get()));
    EXPECT_FALSE(ArraysEqualInOverlap(axisA.Get(), axisB.Get()));
    auto source = Make<std::int16_t>({1, 2});
    // v1 and v2 scale the same source with different offsets and must differ. v3 has another
    // source with the same elements and the same scaling as v1, so sharing a source is not
    // required for equality.
    auto v1 = CreateArrayGainOffset(source.Get(), 2, 0, true);
    auto v2 = CreateArrayGainOffset(source.Get(), 2, 1, true);
    auto v3 = CreateArrayGainOffset(Make<std::int16_t>({1, 2}).Get(), 2, 0, true);
    EXPECT_FALSE(ArraysEqual(v1.Get(), v2.Get()));
    EXPECT_TRUE(ArraysEqual(v1.Get(), v3.Get()));
}

} // namespace
} // namespace kelvara
