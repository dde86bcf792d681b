/*
 * Checks joining arrays and data blocks end to end, and testing whether stored values lie within
 * limits. The array tests call the join either plainly or with a buffer, a mode for buffers that
 * do not fit and a capacity; the buffer is passed by reference, so a call can replace or clear it
 * and a later call can append to it. The data tests build on this with flags, units and sections
 * of a common axis. The range tests then check limits against integer, floating-point and scaled
 * values.
 */
#include "DataTestSupport.h"
#include "NestedDataTestSupport.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TArrayNew.h"
#include "data/objects/JXCatData.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <limits>
#include <numeric>

namespace kelvara {
namespace {

using data_test::Make;

// Gives an array of count doubles that rise by 1 from start, with indices from low. Index and
// value are set apart so that a mix-up of the two shows.
TComPtr<IArrayNew> Ramp(std::int32_t count, std::int64_t low, double start)
{
    std::vector<double> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), start);
    return Make(values, low);
}

// Reads by the array's own indices, from low to high inclusive, so a shifted array still gives its
// elements in order. The array must hold doubles, since the typed pointer is used unchecked.
std::vector<double> Values(IArrayNew *array)
{
    auto typed = Query<IArrayNewOf<double>>(array);
    std::vector<double> values;
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        values.push_back(typed->GetItem(i));
    }
    return values;
}

// Expected values from first to last, both included: (0, 9) gives ten. The two-argument form
// returns a plain vector, the three-argument form an array.
std::vector<double> Ramp(double first, double last)
{
    std::vector<double> values;
    for (double v = first; v <= last; ++v) {
        values.push_back(v);
    }
    return values;
}

TEST(CatArraysTest, JoinsBehindAWithoutRegardToBsIndices)
{
    auto a = Ramp(10, 0, 0);
    auto b = Ramp(5, 100, 100);
    // The widest limits cut nothing off. B's own indices 100 to 104 are lost: its elements follow
    // A's last index 9 as 10 to 14.
    auto all = CatArrays(a.Get(),
                         b.Get(),
                         std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->GetLow(), 0);
    EXPECT_EQ(all->GetHigh(), 14);
    std::vector<double> expected = Ramp(0, 9);
    for (double v : Ramp(100, 104)) {
        expected.push_back(v);
    }
    EXPECT_EQ(Values(all.Get()), expected);

    // The lower limit counts in A's indices and the upper one in B's. From 5 on A gives five
    // elements, up to 101 B gives two, so the result runs from 5 to 11.
    auto part = CatArrays(a.Get(), b.Get(), 5, 101);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetLow(), 5);
    EXPECT_EQ(part->GetHigh(), 11);
    EXPECT_EQ(Values(part.Get()), (std::vector<double>{5, 6, 7, 8, 9, 100, 101}));
}

TEST(CatArraysTest, OnlyOneTakingPartGivesASlice)
{
    auto a = Ramp(10, 0, 0);
    auto b = Ramp(5, 100, 100);
    TComPtr<IArrayNew> buffer = Ramp(20, 0, 0);
    // With no A the result is a part of B, and in this mode the unused buffer is cleared.
    auto onlyB = Cat(nullptr, b.Get(), buffer, CatModeNewArray, -1, 0, 102);
    EXPECT_EQ(Values(onlyB.Get()), (std::vector<double>{100, 101, 102}));
    EXPECT_FALSE(buffer);

    buffer = Ramp(20, 0, 0);
    // The upper limit 50 lies below B's first index 100, so B adds nothing. The buffer survives
    // here, but its start moves to 3 to match the result while its end stays at 19.
    auto onlyA = Cat(a.Get(), b.Get(), buffer, CatModeNewArray, -1, 3, 50);
    EXPECT_EQ(Values(onlyA.Get()), Ramp(3, 9));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetLow(), 3);
    EXPECT_EQ(buffer->GetHigh(), 19);

    // A start of 20 lies past A's last index 9 and gives no array. With B alone, an end below its
    // first index gives an array of length 0 instead, so callers must tell null from empty.
    EXPECT_FALSE(CatArrays(a.Get(), nullptr, 20, 0));
    auto emptyPart = CatArrays(nullptr, b.Get(), 0, 0);
    ASSERT_TRUE(emptyPart);
    EXPECT_EQ(emptyPart->GetLength(), 0);
}

TEST(CatArraysTest, ABufferHoldingAIsNotCopiedAgain)
{
    TComPtr<IArrayNew> buffer = Ramp(20, 0, 0);
    auto a = buffer->Slice(0, 10);
    auto typedBuffer = Query<IArrayNewOf<double>>(buffer.Get());
    // The cast to the concrete class is needed for SetItem and holds because Ramp builds its
    // arrays as TArrayNew<double>.
    auto root = static_cast<TArrayNew<double> *>(typedBuffer.Get());
    auto b = Ramp(5, 100, 100);
    // A sentinel in A's part shows that it is not written again.
    auto result = Cat(a.Get(), b.Get(), buffer, CatModeNil, -1, 0, 1000);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetLength(), 15);
    // The value is written through the buffer after the join and read back through the result,
    // which proves that both share one storage. B went in behind A's ten elements, so index 12
    // holds B's third value, 102.
    root->SetItem(0, -7);
    EXPECT_EQ(Query<IArrayNewOf<double>>(result.Get())->GetItem(0), -7);
    EXPECT_EQ(root->GetItem(12), 102);
}

TEST(CatArraysTest, ShortBufferModes)
{
    auto b = Ramp(5, 100, 100);
    struct Case
    {
        std::uint8_t Mode;
        std::int32_t Length; // 0: nil result
        bool KeepsBuffer;
    };
    // Ten elements of A and five of B need 15 places, but the buffer has 12. The modes answer with
    // no result, with the first 12 elements, or with a fresh array of 15 in place of the buffer.
    const Case cases[] = {
        {CatModeNil, 0, true}, {CatModeCut, 12, true}, {CatModeNewArray, 15, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Mode);
        TComPtr<IArrayNew> buffer = Ramp(12, 0, 0);
        // This second reference keeps the first buffer alive, so a new array cannot take its
        // address and make the pointer comparison below pass by chance.
        TComPtr<IArrayNew> original = buffer;
        auto a = buffer->Slice(0, 10);
        auto result = Cat(a.Get(), b.Get(), buffer, c.Mode, -1, 0, 1000);
        EXPECT_EQ(result ? result->GetLength() : 0, c.Length);
        EXPECT_EQ(buffer == original, c.KeepsBuffer);
    }
    TComPtr<IArrayNew> cut = Ramp(12, 0, 0);
    auto a = cut->Slice(0, 10);
    EXPECT_EQ(Values(Cat(a.Get(), b.Get(), cut, CatModeCut, -1, 0, 1000).Get()),
              (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101}));
    // A cutting buffer shorter than A's part cannot hold the result.
    TComPtr<IArrayNew> tiny = Ramp(4, 0, 0);
    EXPECT_FALSE(Cat(Ramp(10, 0, 0).Get(), b.Get(), tiny, CatModeCut, -1, 0, 1000));
}

// The axis array has no usable length to add to, so the join gives null whether the axis stands
// first or second.
TEST(CatArraysTest, TheUnboundedAxisIsTooLongToJoin)
{
    TComPtr<IArrayNew> axis = DefaultLinearBase()->GetArray();
    EXPECT_EQ(CatArrays(axis.Get(),
                        Make<double>({1, 2}).Get(),
                        std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::max()),
              nullptr);
    EXPECT_EQ(CatArrays(Make<double>({1, 2}).Get(),
                        axis.Get(),
                        std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::max()),
              nullptr);
}

TEST(CatArraysTest, CapacityMakesABufferWithRoomToGrow)
{
    auto a = Ramp(10, 0, 0);
    auto b = Ramp(5, 100, 100);
    TComPtr<IArrayNew> buffer;
    // An empty buffer pointer with capacity 100 makes the call create a buffer of 100 elements and
    // hand it back; the result covers just the 15 in use.
    auto joined = Cat(a.Get(), b.Get(), buffer, CatModeNil, 100, 0, 1000);
    ASSERT_TRUE(joined && buffer);
    EXPECT_EQ(buffer->GetLength(), 100);
    EXPECT_EQ(joined->GetLength(), 15);
    // Appending to the joined part writes only the new block behind it.
    auto c = Ramp(3, 7, 200);
    auto longer = Cat(joined.Get(), c.Get(), buffer, CatModeNil, 100, 0, 1000);
    ASSERT_TRUE(longer);
    // The joined part ends at index 14, so three more elements end at 17, whatever C's own start
    // of 7. The buffer length of 100 shows that no new buffer was made.
    EXPECT_EQ(longer->GetHigh(), 17);
    EXPECT_EQ(Values(longer.Get()).back(), 202);
    EXPECT_EQ(buffer->GetLength(), 100);

    // Without a buffer a capacity below the total forbids the join except in mode 2.
    TComPtr<IArrayNew> none;
    EXPECT_FALSE(Cat(a.Get(), b.Get(), none, CatModeNil, 12, 0, 1000));
    // A capacity of exactly the total, 10 + 5, is enough.
    EXPECT_TRUE(Cat(a.Get(), b.Get(), none, CatModeNil, 15, 0, 1000));
}

TEST(CatArraysTest, ElementTypes)
{
    // Float and double are not converted into each other, unlike the 32-bit and 64-bit index and
    // section types below.
    EXPECT_FALSE(CatArrays(Make<float>({1}).Get(), Make<double>({2}).Get(), 0, 10));

    // The result takes the wider type. 1LL << 40 does not fit into 32 bits, so a join in the
    // narrower type would lose it, and -5 checks that the sign survives widening.
    auto wide =
        CatArrays(Make<TIndex32>({{-5}, {7}}).Get(), Make<TIndex64>({{1LL << 40}}).Get(), 0, 10);
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->GetElementType(), vtIndex64);
    auto indices = Query<IArrayNewOf<TIndex64>>(wide.Get());
    EXPECT_EQ(indices->GetItem(0).nIndex, -5);
    EXPECT_EQ(indices->GetItem(1).nIndex, 7);
    EXPECT_EQ(indices->GetItem(2).nIndex, 1LL << 40);

    // Here the wider type stands first, so the choice cannot depend on which side has it.
    auto sections = CatArrays(
        Make<TSection64>({{-(1LL << 40), 3}}).Get(), Make<TSection32>({{-2, -1}}).Get(), 0, 10);
    ASSERT_TRUE(sections);
    auto typed = Query<IArrayNewOf<TSection64>>(sections.Get());
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->GetItem(0).nBegin, -(1LL << 40));
    EXPECT_EQ(typed->GetItem(1).nBegin, -2);
    EXPECT_EQ(typed->GetItem(1).nEnd, -1);

    // A buffer with differing types is refused unless it may be dropped.
    TComPtr<IArrayNew> buffer = TArrayNew<TIndex64>::Create(10, 0);
    EXPECT_FALSE(Cat(
        Make<TIndex32>({{1}}).Get(), Make<TIndex64>({{2}}).Get(), buffer, CatModeNil, -1, 0, 10));
    EXPECT_TRUE(Cat(Make<TIndex32>({{1}}).Get(),
                    Make<TIndex64>({{2}}).Get(),
                    buffer,
                    CatModeNewArray,
                    -1,
                    0,
                    10));
    EXPECT_FALSE(buffer);
}

TEST(CatArraysTest, CountedElementsKeepTheirOwners)
{
    auto element = NewData<TJXDataNumeric>();
    TComPtr<IJXData> data(element);
    auto a = Make<TComPtr<IJXData>>({data});
    auto b = Make<TComPtr<IJXData>>({data, data});
    TComPtr<IArrayNew> buffer;
    auto joined = Cat(a.Get(), b.Get(), buffer, CatModeNil, 10, 0, 100);
    ASSERT_TRUE(joined);
    EXPECT_EQ(Query<IArrayNewOf<TComPtr<IJXData>>>(joined.Get())->GetItem(2), data);
    // Joining again over the same spare room lets go of what stood there.
    auto c = Make<TComPtr<IJXData>>({nullptr});
    auto again = Cat(a.Get(), c.Get(), buffer, CatModeNil, 10, 0, 100);
    ASSERT_TRUE(again);
    // Index 1 held a reference from the first join; the null element of C must replace it.
    EXPECT_EQ(Query<IArrayNewOf<TComPtr<IJXData>>>(again.Get())->GetItem(1), nullptr);
    joined = nullptr;
    again = nullptr;
    buffer = nullptr;
    a = nullptr;
    b = nullptr;
    // Only data itself still refers to the element.
    EXPECT_EQ(data->_AddRef(), 3u);
    data->_Release();
}

// A null array is allowed and gives numeric data without values, which the refusal test relies on.
TComPtr<IJXData> NumericData(TComPtr<IArrayNew> array)
{
    auto data = NewData<TJXDataNumeric>();
    data->SetArray(std::move(array));
    return data;
}

// Each value equals its index, so blocks of 3 from 0 and 2 from 3 join to 0, 1, 2, 3, 4.
TComPtr<IJXData> Block(std::int32_t count, std::int64_t low, std::uint32_t flags)
{
    auto data = NewData<TJXDataNumeric>();
    data->SetArray(Ramp(count, low, double(low)));
    data->SetFlags(flags);
    data->SetUnit(u"V");
    return data;
}

TEST(CatDataTest, JoinsArraysAndTakesOnlyBsEndFlag)
{
    struct Case
    {
        std::uint32_t FlagsA, FlagsB, Expected;
    };
    // The result has A's flags plus bit 4 of B: 2 and 4 give 6, while B's 2 is dropped in the
    // second case. In the third, A's own 4 stays although B lacks it.
    for (const Case &c : {Case{2, 4, 6}, Case{0, 2, 0}, Case{5, 0, 5}}) {
        SCOPED_TRACE(c.FlagsB);
        auto joined = CatData(Block(3, 0, c.FlagsA).Get(), Block(2, 3, c.FlagsB).Get());
        ASSERT_TRUE(joined);
        EXPECT_EQ(joined->GetFlags(), c.Expected);
        EXPECT_EQ(Values(joined->GetArray().Get()), (std::vector<double>{0, 1, 2, 3, 4}));
        EXPECT_EQ(Query<IJXDataNumeric>(joined)->GetUnit(), u"V");
    }
    auto a = Block(1, 0, 0);
    // With one side missing the other object itself comes back, not a copy; differing element
    // types give null.
    EXPECT_EQ(CatData(a.Get(), nullptr), a);
    EXPECT_EQ(CatData(nullptr, a.Get()), a);
    EXPECT_FALSE(CatData(a.Get(), NumericData(Make<float>({1})).Get()));
}

TEST(CatDataTest, AdjacentSectionsOfOneBaseMerge)
{
    auto axis = data_test::Axis(0, 1, u"s");
    auto section = [&](std::int64_t first, std::int64_t last, std::uint32_t flags) {
        return TComPtr<IJXData>(CreateSectionData(first, last, axis, flags, 0, 0));
    };
    // 99 and 100 are neighbours on the same axis object, so one section from 0 to 199 replaces the
    // two, and the flag 4 of the second carries over.
    auto merged = JoinAdjacentSections(section(0, 99, 0).Get(), section(100, 199, 4).Get());
    TIndexRange range;
    ASSERT_TRUE(IsSectionOfBase(merged.Get(), range));
    EXPECT_EQ(range, MakeIndexRange(0, 199));
    EXPECT_EQ(merged->GetBase(), axis);
    EXPECT_EQ(merged->GetFlags(), 4u);

    // Index 100 is missing between the two, so they stay separate entries in an array of sections.
    auto apart = JoinAdjacentSections(section(0, 99, 0).Get(), section(101, 199, 0).Get());
    ASSERT_TRUE(apart);
    auto sections = Query<IArrayNewOf<TSection32>>(apart->GetArray());
    ASSERT_TRUE(sections);
    ASSERT_EQ(apart->GetArray()->GetLength(), 2);
    EXPECT_EQ(sections->GetItem(1).nBegin, 101);

    // This axis has the same start, step and unit but is another object. The base is compared by
    // identity, so even adjoining sections are not merged.
    auto other = CreateSectionData(100, 199, data_test::Axis(0, 1, u"s"), 0, 0, 0);
    EXPECT_EQ(JoinAdjacentSections(section(0, 99, 0).Get(), other.Get())->GetArray()->GetLength(),
              2);
    // Data that is no section cannot be joined this way and gives null.
    EXPECT_FALSE(JoinAdjacentSections(section(0, 99, 0).Get(), CreateEmptyData().Get()));
}

TEST(RangeCheckTest, IntegerLimitsNarrowOnlyInsideTheTypesRange)
{
    auto bytes = NumericData(Make<std::uint8_t>({10, 200}));
    EXPECT_FALSE(IsSomeOutOfRange(bytes.Get(), -5, 300));
    // A fractional lower limit excludes the integer below it: 10 is less than 10.5 and counts as
    // outside, while 11 passes. The upper limit 200 is itself inside.
    EXPECT_TRUE(IsSomeOutOfRange(bytes.Get(), 10.5, 200));
    EXPECT_TRUE(IsAllInRange(NumericData(Make<std::uint8_t>({11, 200})).Get(), 10.5, 200));
    // Limits beyond the type leave no element inside.
    EXPECT_TRUE(IsSomeOutOfRange(bytes.Get(), 300, 400));
    // Without elements nothing can lie outside, even with limits the type cannot reach.
    EXPECT_FALSE(IsSomeOutOfRange(NumericData(Make<std::uint8_t>({})).Get(), 300, 400));

    // The values on either side of each limit differ by 1. Above 32 bits, or in the upper half of
    // an unsigned type, a comparison in single precision or in a signed 32-bit type would get them
    // wrong.
    auto big = NumericData(Make<std::int64_t>({10000000000LL}));
    EXPECT_FALSE(IsSomeOutOfRange(big.Get(), 0, 1e10));
    EXPECT_TRUE(IsSomeOutOfRange(NumericData(Make<std::int64_t>({10000000001LL})).Get(), 0, 1e10));
    EXPECT_FALSE(IsSomeOutOfRange(NumericData(Make<std::uint32_t>({3000000000u})).Get(), 0, 3e9));
    EXPECT_TRUE(IsSomeOutOfRange(NumericData(Make<std::uint32_t>({3000000001u})).Get(), 0, 3e9));
    EXPECT_TRUE(IsSomeOutOfRange(NumericData(Make<std::uint64_t>({~0ull})).Get(), 0, 1.8e19));
}

TEST(RangeCheckTest, FloatsAndScaledViews)
{
    EXPECT_TRUE(IsSomeOutOfRange(NumericData(Make<float>({0.5f, 2.5f})).Get(), 0, 2));
    EXPECT_FALSE(IsSomeOutOfRange(NumericData(Make<double>({0, 2})).Get(), 0, 2));
    // NaN is neither inside nor outside, so the check raises an exception rather than giving an
    // answer.
    EXPECT_THROW(
        IsSomeOutOfRange(
            NumericData(Make<double>({std::numeric_limits<double>::quiet_NaN()})).Get(), 0, 2),
        EInvalidOp);

    auto plain = NumericData(Make<std::int16_t>({-5, 0, 5}));
    // The gain of -2 turns -5, 0, 5 into 10, 0, -10. It also reverses the order: limits of -8 to
    // 10 correspond to stored values from -5 to 4, so the stored 5 is outside.
    auto scaled = NewData<TJXDataScaler>(plain, -2.0, 0.0, WideString(u"V"));
    EXPECT_FALSE(IsSomeOutOfRange(scaled.Get(), -10, 10));
    EXPECT_TRUE(IsSomeOutOfRange(scaled.Get(), -8, 10));
}

TEST(RangeCheckTest, RefusesDataThatIsNotNumeric)
{
    // Joins message and class name in one string, so that a derived exception class with the same
    // text would still fail the test.
    auto message = [](IJXData *data) {
        try {
            IsSomeOutOfRange(data, 0, 1);
        } catch (const Exception &e) {
            return std::string(e.what()) + "/" + e.ClassName();
        }
        return std::string("no exception");
    };
    // Missing data has its own message; data with a non-numeric element type and data without an
    // array share the other.
    EXPECT_EQ(message(nullptr), "IsSomeOutOfRange only supports explicit numeric data./Exception");
    EXPECT_EQ(message(NumericData(Make<ByteBool>({ByteBoolTrue})).Get()),
              "IsSomeOutOfRange only supports numeric data./Exception");
    EXPECT_EQ(message(NumericData(nullptr).Get()),
              "IsSomeOutOfRange only supports numeric data./Exception");
}

} // namespace
} // namespace kelvara
