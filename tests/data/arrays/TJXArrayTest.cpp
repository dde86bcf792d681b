/*
 * Checks the factory functions that build arrays from an element type, a record description, raw
 * memory or the example of another array. Most tests create an array, compare its type, bounds and
 * concrete class, and then look at the contents through an accessor's raw pointer or through a
 * queried typed interface. Bounds follow one rule throughout: the high index is low + length - 1,
 * so an empty array ends one below its low. Ownership is observed from outside, by reading the
 * reference count of a counted object before and after an array holds it.
 */
#include "data/arrays/TJXArray.h"

#include "ArrayTestSupport.h"

#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/ArrayRoutines.h"
#include "data/arrays/JXArrayObjectStructs.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TArrayLinear.h"
#include "data/arrays/TArrayNew.h"
#include "platform/com/TInterfacedObject.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using array_test::TCountedObject;

// Asks for both changes at once. The CreateAs tests also pass {} or caoMakeExplicit alone, to show
// what each choice leaves in place.
const TCreateAsOptions kBoth{caoMakeExplicit, caoRemoveGainOffset};

template <class C>
bool IsA(const TComPtr<IArrayNew> &array)
{
    // The cast looks at the object's real class, so it tells a stored array from a view even where
    // both offer the same interfaces. A null array gives false.
    return dynamic_cast<C *>(array.Get()) != nullptr;
}

TEST(TJXArrayTest, CreateMakesZeroedStoredArraysOfEveryStorableType)
{
    // Counts with an int because an enum has no ++. Each value between the two ends must be a type
    // that Create can store, apart from the two index types singled out below; a new type placed
    // inside this range is tested automatically.
    for (int t = vtBool8; t <= vtIUnknown; ++t) {
        const auto type = static_cast<TJXVarType>(t);
        SCOPED_TRACE(t);
        if (type == vtIndexFloat32 || type == vtIndexFloat64) {
            EXPECT_THROW(TJXArray::Create(type, 1, 0), EJXAUnsupportedData);
            continue;
        }
        // Length 4 from low -2 gives the indices -2, -1, 0 and 1, hence the high of 1 below. A
        // negative low shows that bounds are not tied to zero.
        TComPtr<IArrayNew> array = TJXArray::Create(type, 4, -2);
        EXPECT_EQ(array->GetElementType(), type);
        EXPECT_EQ(array->GetElementSize(), JXVarTypeSize(type));
        EXPECT_EQ(array->GetLow(), -2);
        EXPECT_EQ(array->GetHigh(), 1);
        // The accessor stays in a local variable so that it outlives the byte loop that reads
        // through its pointer.
        auto accessor = array->GetAccessor();
        const auto *bytes = static_cast<const unsigned char *>(accessor->GetDataPointer());
        for (std::int32_t i = 0; i < 4 * JXVarTypeSize(type); ++i) {
            ASSERT_EQ(bytes[i], 0);
        }
    }
    TComPtr<IArrayNew> empty = TJXArray::Create(vtFloat64, 0, 10);
    EXPECT_EQ(empty->GetLow(), 10);
    EXPECT_EQ(empty->GetHigh(), 9);
    // Create gives sections the general template class. The named class comes from
    // TJXArraySection32::Create, and CreateAs preserves it in a later test.
    EXPECT_TRUE(IsA<TArrayNew<TSection32>>(TJXArray::Create(vtSection32, 1, 0)));
    EXPECT_FALSE(IsA<TJXArraySection32>(TJXArray::Create(vtSection32, 1, 0)));

    // vtRecord is refused here because Create takes no record description; CreateEx is the way to
    // make record arrays.
    for (TJXVarType refused : {vtUndefined, vtRecord, static_cast<TJXVarType>(25)}) {
        EXPECT_THROW(TJXArray::Create(refused, 1, 0), EJXAUnsupportedData);
    }
    try {
        // Caught by the base class so that the message text can be compared. ADD_FAILURE is
        // reached only if nothing was thrown.
        TJXArray::CreateEx(vtIndexFloat64, nullptr, 1, 0);
        ADD_FAILURE();
    } catch (const EJXArray &e) {
        EXPECT_STREQ(e.what(), "Unsupported data.");
    }
}

// Number arrays come as stored roots of their type, written and read like Create's; the
// types whose elements must hold valid values stay zeroed.
TEST(TJXArrayTest, CreateForOverwriteMakesWritableArraysAndZeroesNonNumbers)
{
    for (TJXVarType type : {vtInt16, vtUInt32, vtFloat32, vtFloat64}) {
        SCOPED_TRACE(type);
        TComPtr<IArrayNew> array = TJXArray::CreateForOverwrite(type, 3, 5);
        EXPECT_EQ(array->GetElementType(), type);
        EXPECT_EQ(array->GetLow(), 5);
        EXPECT_EQ(array->GetHigh(), 7);
        EXPECT_NE(array->GetAccessor()->GetDataPointer(), nullptr);
    }
    TComPtr<IArrayNew> values = TJXArray::CreateForOverwrite(vtFloat64, 3, 0);
    {
        // The accessor lives only in this block, so it is gone before the array is read through
        // the typed interface. All three elements are written before one is read, because nothing
        // here relies on the initial content of a number array.
        auto accessor = values->GetAccessor();
        auto *v = static_cast<double *>(accessor->GetDataPointer());
        v[0] = 1.5;
        v[1] = -2;
        v[2] = 0.25;
    }
    auto typed = Query<IArrayNewOf<double>>(values);
    EXPECT_EQ(typed->GetItem(1), -2);
    EXPECT_EQ(typed->GetLast(), 0.25);
    EXPECT_EQ(values->Slice(1, 2)->GetLength(), 2);

    for (TJXVarType type : {vtIJXData, vtSection32, vtBool8}) {
        SCOPED_TRACE(type);
        TComPtr<IArrayNew> array = TJXArray::CreateForOverwrite(type, 2, 0);
        auto accessor = array->GetAccessor();
        const auto *bytes = static_cast<const unsigned char *>(accessor->GetDataPointer());
        for (std::int32_t i = 0; i < 2 * JXVarTypeSize(type); ++i) {
            ASSERT_EQ(bytes[i], 0);
        }
    }
    EXPECT_EQ(TJXArray::CreateForOverwrite(vtFloat64, 0, 4)->GetHigh(), 3);
    // A negative length yields an empty array instead of an exception.
    EXPECT_EQ(TJXArray::CreateForOverwrite(vtFloat64, -1, 4)->GetLength(), 0);
    EXPECT_THROW(TJXArray::CreateForOverwrite(vtUndefined, 1, 0), EJXAUnsupportedData);
}

TEST(TJXArrayTest, CreateExMakesTheNamedMessageArrayOfARecordDescription)
{
    // The record description selects the class: the same vtRecord gives a TJXArraySPIMessage here
    // and a TJXArrayCanMessage below. The array must also hand back the very same description
    // pointer.
    TComPtr<IArrayNew> spi =
        TJXArray::CreateEx(vtRecord, TypeInfoToRecordInfo(ElementTypeInfoOf<TSPIMessage>), 3, 0);
    EXPECT_TRUE(IsA<TJXArraySPIMessage>(spi));
    EXPECT_EQ(spi->GetLength(), 3);
    EXPECT_EQ(spi->GetElementSize(), 5);
    EXPECT_EQ(spi->GetRecordInfo().Get(), TypeInfoToRecordInfo(ElementTypeInfoOf<TSPIMessage>));
    EXPECT_TRUE(IsA<TJXArrayCanMessage>(
        TJXArray::CreateEx(vtRecord, TypeInfoToRecordInfo(ElementTypeInfoOf<TCANMessage>), 1, 0)));

    // A description built on the spot matches no named array class, so CreateEx must throw rather
    // than fall back to a general record array.
    TStaticRecordInfo foreign(u"TOther", GUID_TIndex32, 4, {});
    EXPECT_THROW(TJXArray::CreateEx(vtRecord, &foreign, 1, 0), EJXAUnsupportedData);
    // The record description is ignored for other types.
    EXPECT_EQ(TJXArray::CreateEx(vtInt8, &foreign, 1, 0)->GetElementType(), vtInt8);
}


TEST(TJXArrayTest, CreateOfRawCopiesElementsAndOwnsCopiedReferences)
{
    const std::uint8_t bytes[] = {1, 2, 3};
    auto array =
        Query<IArrayNewOf<std::uint8_t>>(TJXArray::CreateOfRaw(vtUInt8, bytes, 3, 0).Get());
    EXPECT_EQ(array->GetItem(0), 1);
    EXPECT_EQ(array->GetItem(2), 3);

    TComPtr<TCountedObject> object(new TCountedObject);
    // The slots are plain pointers that hold no reference of their own. Any rise in the count
    // therefore comes from the array, and the null slot must be accepted.
    IInterface *slots[] = {object.Get(), nullptr};
    {
        TComPtr<IArrayNew> references = TJXArray::CreateOfRaw(vtIUnknown, slots, 2, 0);
        // One reference belongs to the local pointer and one to the array's first slot. Leaving
        // the block destroys the array, which has to give its reference back.
        EXPECT_EQ(object->RefCount(), 2);
    }
    EXPECT_EQ(object->RefCount(), 1);
}

TEST(TJXArrayTest, AddRefArrayElementsCountsSlotsAndRecordFields)
{
    TComPtr<TCountedObject> object(new TCountedObject);
    auto messages = TJXArrayI2CMessage::Create(3, 0);
    // The braces zero the remaining fields. Storing the object in Data and Ack counts nothing, so
    // the object still has a single reference when the raw copies are made.
    TI2CMessage message{};
    message.Data = object.Get();
    message.Ack = object.Get();
    {
        auto accessor = messages->GetAccessor();
        auto *elements = static_cast<TI2CMessage *>(accessor->GetDataPointer());
        elements[1] = message; // raw copies
        elements[2] = message;
    }
    // Arguments are position and count. Element 1 holds the object in two fields, so the count
    // goes from 1 to 3; the next call asks for five elements from position 2, finds only one, and
    // goes from 3 to 5.
    AddRefArrayElements(messages.Get(), 1, 1);
    EXPECT_EQ(object->RefCount(), 3);
    AddRefArrayElements(messages.Get(), 2, 5); // cut to the end
    EXPECT_EQ(object->RefCount(), 5);
    AddRefArrayElements(messages.Get(), 3, -1); // position past the end: nothing
    EXPECT_EQ(object->RefCount(), 5);
    // Destroying the array releases the four references held by elements 1 and 2, while element 0
    // holds nulls. The raw copies had to be counted first, otherwise this would release references
    // that nobody took.
    messages = nullptr;
    EXPECT_EQ(object->RefCount(), 1);
}

TEST(TJXArrayTest, CreateAsMakesAnArrayOfTheSameKind)
{
    auto section = TJXArraySection32::Create(4, 0);
    EXPECT_TRUE(IsA<TJXArraySection32>(TJXArray::CreateAs(section.Get(), kBoth)));

    auto doubles = TArrayNew<double>::Create(10, 0);
    TComPtr<IArrayNew> slice = doubles->SliceFromTo(2, 5);
    // The slice [2..5] is a view into the ten doubles; the result has storage of its own but keeps
    // the low of 2 and the length of 4.
    TComPtr<IArrayNew> fromSlice = TJXArray::CreateAs(slice.Get(), kBoth);
    EXPECT_TRUE(fromSlice->GetAccessor()); // a root: raw access works
    EXPECT_TRUE(dynamic_cast<TJxSliceTreeItem *>(fromSlice.Get())->IsRoot());
    EXPECT_EQ(fromSlice->GetLow(), 2);
    EXPECT_EQ(fromSlice->GetLength(), 4);

    auto linear = TArrayLinearFloat64::Create(0, 1, 5, 0);
    TComPtr<IArrayNew> fromLinear = TJXArray::CreateAs(linear.Get(), kBoth);
    EXPECT_TRUE(IsA<TArrayNew<double>>(fromLinear));
    EXPECT_FALSE(Query<IArrayNewLinear>(fromLinear.Get()));
    // Without caoMakeExplicit, computed arrays and index-shifted views give stored arrays
    // too, never objects without a source; the unbounded axis is never materialised.
    auto axis = TJXVirtualArrayLinearFloat64::Create();
    // This overload takes a length and a low instead of copying the bounds of the example, which
    // is what makes an unbounded axis usable: 3 elements starting at 7.
    TComPtr<IArrayNew> fromAxis =
        TJXArray::CreateAs(static_cast<IArrayNewOf<double> *>(axis.Get()), 3, 7, kBoth);
    EXPECT_TRUE(IsA<TArrayNew<double>>(fromAxis));
    EXPECT_EQ(fromAxis->GetLow(), 7);
    // Shift subtracts from the indices, so the low of 0 becomes -3, and the new array takes over
    // that shifted low.
    TComPtr<IArrayNew> shifted = doubles->Shift(3);
    TComPtr<IArrayNew> fromShift = TJXArray::CreateAs(shifted.Get(), {});
    EXPECT_TRUE(IsA<TArrayNew<double>>(fromShift));
    EXPECT_EQ(fromShift->GetLow(), -3);
    EXPECT_TRUE(IsA<TArrayNew<double>>(TJXArray::CreateAs(linear.Get(), {})));

    EXPECT_EQ(TJXArray::CreateAs(nullptr, kBoth), nullptr);
}

TEST(TJXArrayTest, CreateAsOfAGainOffsetViewKeepsOrRemovesTheScaling)
{
    auto ints = TArrayNew<std::int16_t>::Create(3, 0);
    TComPtr<IArrayNew> view = CreateArrayGainOffset(ints.Get(), 2, 1, true);

    // Removing the scaling leaves a plain array of the type the view shows, float, and not of the
    // int16 type stored beneath it.
    TComPtr<IArrayNew> removed = TJXArray::CreateAs(view.Get(), kBoth);
    EXPECT_TRUE(IsA<TArrayNew<float>>(removed));
    EXPECT_EQ(removed->GetLength(), 3);

    // With caoMakeExplicit alone the result is again a scaled view with gain 2 and offset 1, but
    // over a new int16 array, so writing to it cannot reach the original ints.
    TComPtr<IArrayNew> kept = TJXArray::CreateAs(view.Get(), 5, 1, {caoMakeExplicit});
    auto scaling = Query<IArrayNewGainOffset>(kept.Get());
    ASSERT_TRUE(scaling);
    EXPECT_EQ(scaling->GetGain(), 2);
    EXPECT_EQ(scaling->GetOffset(), 1);
    TComPtr<IArrayNew> source = scaling->GetSource();
    EXPECT_TRUE(IsA<TArrayNew<std::int16_t>>(source));
    EXPECT_NE(source, ints);
    EXPECT_EQ(kept->GetLow(), 1);
    EXPECT_EQ(kept->GetLength(), 5);
    // The indices run from 1 to 5, and index 3 lies beyond the three original ints. The new
    // storage holds zero there, which the scaling shows as 0 * 2 + 1 = 1.
    EXPECT_EQ(Query<IArrayNewOf<float>>(kept.Get())->GetItem(3), 1.0f);
}

} // namespace
} // namespace kelvara
