/*
 * Checks how data objects are created, copied and given other flags or another base. The flag
 * tests come from two sides: what the low bits mean as a block type, and when a change returns the
 * same object or a new one. New objects share the stored array where possible instead of copying
 * values, so many checks compare pointers rather than contents. The last tests cover the default
 * axis, a single object that callers on different threads share.
 */
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TArrayNew.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataScaler.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace kelvara {
namespace {

// Bit 2 marks a block that continues a stream and bit 4 one that ends it. So 5 has only the end
// and is a whole block, 7 has both and is a stream end, and 1 has neither and is a start. 0xF8 has
// its three low bits clear and also reads as a start.
TEST(DataFlagsTest, BlockTypesAndFlags)
{
    const std::pair<std::uint32_t, TDataBlockType> cases[] = {{5, dbtBlock},
                                                              {7, dbtStreamEnd},
                                                              {1, dbtStreamStart},
                                                              {2, dbtStream},
                                                              {0xF8, dbtStreamStart}};
    for (auto [flags, type] : cases) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(FlagsToDataBlockType(flags), type);
    }
    // The way back holds for the types only: several flag values share one type, so 5 would return
    // as 4.
    for (TDataBlockType type : {dbtBlock, dbtStreamStart, dbtStream, dbtStreamEnd}) {
        EXPECT_EQ(FlagsToDataBlockType(DataBlockTypeToFlags(type)), type);
    }
    EXPECT_EQ(DataBlockTypeToFlags(dbtStream), 2u);
    EXPECT_EQ(DataBlockTypeToFlags(dbtBlock), 4u);
    EXPECT_EQ(GetDataBlockType(CreateEmptyData().Get()), dbtBlock);
}

TEST(DataFlagsTest, SourceDataTypeCodes)
{
    EXPECT_EQ(SourceDataTypeToVarType(0x8000), vtUInt16);
    EXPECT_EQ(SourceDataTypeToVarType(1), vtInt8);
    EXPECT_EQ(SourceDataTypeToVarType(0x80000), vtFloat64);
    // Codes without a type give vtUndefined instead of an exception. 3 combines two bits, one of
    // which is the valid code 1, so codes are matched whole.
    for (std::int32_t code : {0x20000, 512, 0x100000, 0, 3}) {
        EXPECT_EQ(SourceDataTypeToVarType(code), vtUndefined) << code;
    }
}

TEST(DataCreationTest, EmptyAndNumericData)
{
    TComPtr<IJXData> empty = CreateEmptyData();
    EXPECT_EQ(empty->GetArray(), nullptr);
    EXPECT_EQ(empty->GetFlags(), 4u);
    EXPECT_FALSE(Supports<IJXDataNumeric>(empty.Get()));
    auto numeric = CreateNumericData(u"V");
    EXPECT_EQ(numeric->GetUnit(), u"V");
    EXPECT_EQ(numeric->GetArray(), nullptr);
    // A false condition picks the last argument and hands back that very object.
    EXPECT_EQ(IfThenData(false, empty, numeric), TComPtr<IJXData>(numeric));
}

TEST(DataCreationTest, DataOfEachClassWithAnEmptyTypedArray)
{
    TComPtr<TJXCustomData> custom = CreateCustomData(vtInt16, 5);
    ASSERT_TRUE(custom->GetArray());
    EXPECT_EQ(custom->GetArray()->GetElementType(), vtInt16);
    EXPECT_EQ(custom->GetArray()->GetLow(), 5);
    EXPECT_EQ(custom->GetArray()->GetLength(), 0);
    EXPECT_EQ(custom->GetFlags(), 4u);
    EXPECT_FALSE(Supports<IJXDataNumeric>(static_cast<IJXData *>(custom.Get())));
    // An undefined element type leaves the data without an array, not with an empty one.
    EXPECT_FALSE(CreateCustomData(vtUndefined, 5)->GetArray());

    auto numeric = CreateNumericData(vtFloat32, u"V", -3);
    EXPECT_EQ(numeric->GetUnit(), u"V");
    EXPECT_EQ(numeric->GetArray()->GetElementType(), vtFloat32);
    EXPECT_EQ(numeric->GetArray()->GetLow(), -3);
    EXPECT_EQ(numeric->GetFlags(), 4u);

    // The limits are stored as given: a minimum of 2 above a maximum of -1 is neither swapped nor
    // refused.
    auto ranged = CreateRangedData(vtFloat64, 2, -1, u"A", 0);
    EXPECT_EQ(ranged->GetMin(), 2.0);
    EXPECT_EQ(ranged->GetMax(), -1.0);
    EXPECT_EQ(ranged->GetUnit(), u"A");
    EXPECT_EQ(ranged->GetArray()->GetElementType(), vtFloat64);
    EXPECT_EQ(ranged->GetFlags(), 4u);
    EXPECT_FALSE(ranged->GetBase());
    EXPECT_EQ(ranged->GetTimeStamp(), 0);

    // Numeric data refuses an element type it cannot read as plain numbers when it is created.
    EXPECT_THROW(CreateNumericData(vtIndexFloat32, u"V", 0), EJXAUnsupportedData);
}

TEST(DataFlagsTest, FlagChangesRebuildOnlyWhenTheFlagsChange)
{
    auto base = CreateEmptyData();
    // Sets unit, base and time stamp to recognisable values, so that a property lost while
    // rebuilding shows up.
    auto makeData = [&](std::uint32_t flags) {
        auto data = NewData<TJXDataNumeric>();
        data->SetArray(TArrayNew<float>::Create(3, 2));
        data->SetUnit(u"V");
        data->SetBase(base);
        data->SetFlags(flags);
        data->SetTimeStamp(77);
        return TComPtr<IJXData>(data);
    };
    using TChange = std::function<TComPtr<IJXData>(IJXData *)>;
    struct TCase
    {
        const char *name;
        TChange change;
        std::uint32_t flags;
        std::uint32_t expected; // 0xFFFFFFFF: the very object back
    };
    // This value is not used as expected flags in any case, so it can stand for an unchanged
    // object.
    const std::uint32_t same = 0xFFFFFFFF;
    const TChange set4 = [](IJXData *d) { return DataSetFlags(d, 4); };
    const TChange clear4 = [](IJXData *d) { return DataClearFlags(d, 4); };
    // The first mask is cleared and the second set: 3 loses 2 and gains 4, giving 5. A value of 5
    // already meets both and comes back as the same object.
    const TChange complete = [](IJXData *d) { return DataChangeFlags(d, 2, 4); };
    const TChange first = [](IJXData *d) { return DataChangeFlags(d, 6, 0); };
    const TCase cases[] = {{"set 4 on 5", set4, 5, same},
                           {"set 4 on 1", set4, 1, 5},
                           {"clear 4 on 5", clear4, 5, 1},
                           {"clear 4 on 3", clear4, 3, same},
                           {"complete 3", complete, 3, 5},
                           {"complete 5", complete, 5, same},
                           {"first of 7", first, 7, 1},
                           {"first of 1", first, 1, same}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TComPtr<IJXData> data = makeData(c.flags);
        TComPtr<IJXData> changed = c.change(data.Get());
        if (c.expected == same) {
            EXPECT_EQ(changed, data);
            continue;
        }
        ASSERT_TRUE(changed);
        EXPECT_NE(changed, data);
        EXPECT_EQ(changed->GetFlags(), c.expected);
        // Array and base are compared as pointers: the new object shares them with the old one,
        // which keeps its own flags.
        EXPECT_EQ(changed->GetArray(), data->GetArray());
        EXPECT_EQ(changed->GetBase(), base);
        EXPECT_EQ(changed->GetTimeStamp(), 77);
        EXPECT_EQ(Query<IJXDataNumeric>(changed)->GetUnit(), u"V");
    }
    // Null data passes through each kind of change, so callers need no check of their own.
    for (const TChange &change : {set4, clear4, complete, first}) {
        EXPECT_EQ(change(nullptr), nullptr);
    }
}

// A scaled view computes its values, so a rebuild that kept the stored numbers but lost gain or
// offset would change them. The stored 2 reads as 2 * 3 + 1 = 7 and must still do so afterwards,
// with the unit mV and not the V beneath.
TEST(DataFlagsTest, ScaledDataKeepsItsValuesWhenItsFlagsChange)
{
    auto plain = CreateNumericData(vtFloat32, u"V", 0);
    plain->SetArray(TArrayNew<float>::Create(NewDynArray(std::vector<float>{1, 2}), 0));
    TComPtr<IJXData> scaled(NewData<TJXDataScaler>(plain, 3.0, 1.0, u"mV"));
    TComPtr<IJXData> changed = DataSetFlags(scaled.Get(), 1);
    EXPECT_EQ(changed->GetFlags(), 5u);
    TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(changed);
    EXPECT_EQ(numeric->GetUnit(), u"mV");
    EXPECT_EQ(numeric->GetValue(1), 7.0);
}

TEST(DataFlagsTest, DataWithBase)
{
    auto base = CreateEmptyData();
    auto data = CreateNumericData(vtInt8, u"V", 0);
    data->SetBase(base);
    // Asking for the base already in place returns the same object; another base needs a new one,
    // which shares the array. A null base is a valid request and removes the base.
    TComPtr<IJXData> same = DataWithBase(data.Get(), base);
    EXPECT_EQ(same, TComPtr<IJXData>(data));
    TComPtr<IJXData> other = DataWithBase(data.Get(), DefaultLinearBase());
    EXPECT_NE(other, same);
    EXPECT_EQ(other->GetBase(), DefaultLinearBase());
    EXPECT_EQ(other->GetArray(), data->GetArray());
    EXPECT_FALSE(DataWithBase(data.Get(), nullptr)->GetBase());
    EXPECT_EQ(DataWithBase(nullptr, base), nullptr);
}

TEST(DataCreationTest, DataLikeCopiesTheKind)
{
    auto base = CreateEmptyData();
    auto ranged = NewData<TJXDataRanged>();
    ranged->SetArray(TArrayNew<float>::Create(3, 0));
    ranged->SetMin(-1);
    ranged->SetMax(1);
    ranged->SetUnit(u"V");
    ranged->SetBase(base);
    ranged->SetFlags(6);
    ranged->SetTimeStamp(99);
    // The copy keeps the class, so it still answers as ranged data, and it shares the array and
    // base while being an object of its own.
    TComPtr<IJXData> like(CreateDataLike(ranged.Get()));
    TComPtr<IJXDataRanged> likeRanged = Query<IJXDataRanged>(like);
    ASSERT_TRUE(likeRanged);
    EXPECT_NE(like, TComPtr<IJXData>(ranged));
    EXPECT_EQ(likeRanged->GetMin(), -1.0);
    EXPECT_EQ(likeRanged->GetMax(), 1.0);
    EXPECT_EQ(likeRanged->GetUnit(), u"V");
    EXPECT_EQ(like->GetArray(), ranged->GetArray());
    EXPECT_EQ(like->GetBase(), base);
    EXPECT_EQ(like->GetFlags(), 6u);
    EXPECT_EQ(like->GetTimeStamp(), 99);

    auto axis = NewData<TJXDataLinear>(false);
    axis->SetStart(0.5);
    axis->SetDelta(0.001);
    axis->SetUnit(u"s");
    TComPtr<IJXDataLinear> likeAxis =
        Query<IJXDataLinear>(TComPtr<IJXData>(CreateDataLike(axis.Get())));
    ASSERT_TRUE(likeAxis);
    EXPECT_EQ(likeAxis->GetStart(), 0.5);
    EXPECT_EQ(likeAxis->GetDelta(), 0.001);
    EXPECT_EQ(likeAxis->GetUnit(), u"s");
    EXPECT_EQ(likeAxis->GetFlags(), 0u);
    // Unlike the other kinds, a linear axis does not share its array: the copy gets one of its
    // own, next to the same start, step and unit.
    EXPECT_NE(likeAxis->GetArray(), axis->GetArray());

    auto plain = NewData<TJXCustomData>();
    plain->SetArray(TArrayNew<std::int8_t>::Create(1, 0));
    TComPtr<IJXData> likePlain(CreateDataLike(plain.Get()));
    EXPECT_FALSE(Supports<IJXDataNumeric>(likePlain.Get()));
    EXPECT_EQ(likePlain->GetArray(), plain->GetArray());

    EXPECT_EQ(CreateDataLike(nullptr), nullptr);
    // A scaled view is not among the kinds that can be recreated here. Null is the answer for it
    // as for null data, so callers have to check the result.
    auto view = NewData<TJXDataScaler>(ranged, 2.0, 0.0, u"?");
    EXPECT_EQ(CreateDataLike(view.Get()), nullptr);
}

TEST(DefaultLinearBaseTest, OneSharedAxisOfTheSampleIndex)
{
    TComPtr<IJXData> base = DefaultLinearBase();
    TComPtr<IJXDataLinear> linear = Query<IJXDataLinear>(base);
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->GetStart(), 0.0);
    EXPECT_EQ(linear->GetDelta(), 1.0);
    EXPECT_EQ(linear->GetUnit(), u"");
    EXPECT_EQ(linear->GetFlags(), 1u);
    EXPECT_EQ(linear->GetBase(), nullptr);
    // With start 0 and step 1 each index is its own value.
    EXPECT_EQ(linear->GetValue(7), 7.0);
    EXPECT_TRUE(IsDefaultLinearBase(base.Get()));
    EXPECT_TRUE(IsDefaultLinearBase(linear.Get()));

    // A separately built axis also passes, so the test goes by content and not by address. Setting
    // just the time stamp is enough to make it fail.
    auto like = NewData<TJXDataLinear>(true);
    like->SetDelta(1);
    like->SetUnit(u"");
    EXPECT_TRUE(IsDefaultLinearBase(like.Get()));
    like->SetTimeStamp(5);
    EXPECT_FALSE(IsDefaultLinearBase(like.Get()));
    EXPECT_FALSE(IsDefaultLinearBase(CreateEmptyData().Get()));
    EXPECT_FALSE(IsDefaultLinearBase(nullptr));
}

TEST(DefaultLinearBaseTest, ThreadsAskingFirstGetTheSameObject)
{
    IJXData *seen[4] = {};
    std::vector<std::thread> threads;
    for (auto &slot : seen) {
        // Each thread writes to its own array element, so no lock is needed. Capturing the loop
        // reference is valid after the iteration ends, because it refers to the element of seen,
        // which outlives the threads.
        threads.emplace_back([&slot] { slot = DefaultLinearBase().Get(); });
    }
    // Joining before the comparison makes the threads' writes visible here.
    for (auto &thread : threads) {
        thread.join();
    }
    // A thread that had been given an axis of its own would have left a different address.
    for (IJXData *one : seen) {
        EXPECT_EQ(one, DefaultLinearBase().Get());
    }
}

} // namespace
} // namespace kelvara
