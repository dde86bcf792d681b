/*
 * Tests the functions that create sections, meaning single index ranges laid over a base, and that
 * cut data down to such a range. Axes and samples are built with known flags and indices, then
 * cut, and the tests follow the chain from the part to its section to the axis. Two rules recur:
 * parts keep the index numbers of their source, and a call that changes nothing returns the same
 * object. The last test takes ranges to the limits of 64-bit indices.
 */
#include "DataTestSupport.h"
#include "data/arrays/JXArrayObjectStructs.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataScaler.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using data_test::Make;

// Builds an axis with step 0.001. The flags matter because cuts derive theirs from them: bit 1 is
// carried over, bit 2 is set when the part starts after the source does, and bit 4 stays when the
// part reaches the source's end.
TComPtr<IJXData> FlaggedAxis(std::uint32_t flags = 1)
{
    auto axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetDelta(0.001);
    axis->SetFlags(flags);
    return axis;
}

// Stores in each element its own index, as long as that fits 16 bits, so reading a part at index i
// shows at once whether the cut kept the right elements.
TComPtr<TJXDataNumeric> Int16Samples(TComPtr<IJXData> base, std::int32_t count, std::int64_t low = 0)
{
    auto data = NewData<TJXDataNumeric>();
    std::vector<std::int16_t> values(count);
    for (std::int32_t i = 0; i < count; ++i) {
        values[i] = static_cast<std::int16_t>(low + i);
    }
    data->SetArray(Make<std::int16_t>(values, low));
    data->SetBase(std::move(base));
    data->SetFlags(DataFlagEnds);
    data->SetUnit(u"V");
    return data;
}

// Uses EXPECT_TRUE because GoogleTest's fatal assertions cannot be used in a function that returns
// a value. If the data has no section, the test goes on with the default range.
TIndexRange SectionOf(IJXData *data)
{
    TIndexRange range;
    EXPECT_TRUE(GetSectionOfData(data, range));
    return range;
}

TEST(SectionDataTest, SectionArraysWidenOnlyWhenNeeded)
{
    const std::string section32 = TJXArraySection32::Name;
    auto className = [](TComPtr<IArrayNew> array) {
        return array->GetElementType() == vtSection32 ? std::string(TJXArraySection32::Name)
                                                      : std::string(TJXArraySection64::Name);
    };
    // 2147483647 is the last bound that fits 32 bits. One more at the top, or one below
    // -2147483648, needs the wider element type.
    EXPECT_EQ(className(CreateSectionArray(0, 2147483647, 0)), section32);
    EXPECT_NE(className(CreateSectionArray(0, 2147483648, 0)), section32);
    EXPECT_NE(className(CreateSectionArray(-2147483649, 5, 0)), section32);
    // The arguments are the first index, the last index and the low index of the array. The result
    // has one element, stored at index 12, whose content is the range -3 to 7.
    TComPtr<IArrayNew> array = CreateSectionArray(-3, 7, 12);
    EXPECT_EQ(array->GetLow(), 12);
    EXPECT_EQ(array->GetLength(), 1);
    TIndexRange range;
    EXPECT_TRUE(GetSectionOfArray(array.Get(), range));
    EXPECT_EQ(range, MakeIndexRange(-3, 7));

    TComPtr<IJXData> empty = CreateEmptySectionData(FlaggedAxis(), 6, 99, 4, false);
    EXPECT_EQ(empty->GetArray()->GetElementType(), vtSection64);
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_EQ(empty->GetArray()->GetLow(), 4);
    EXPECT_EQ(empty->GetTimeStamp(), 99);
}

TEST(SectionDataTest, SubDataBySectionOfAnAxisOrAPlainSection)
{
    TComPtr<IJXData> axis = FlaggedAxis(5);
    TComPtr<IJXData> part = SubDataBySectionFromTo(axis.Get(), 100, 199);
    EXPECT_EQ(SectionOf(part.Get()), MakeIndexRange(100, 199));
    EXPECT_EQ(part->GetBase(), axis);
    // Bit 1 comes from the axis, bit 2 is added because the part starts at 100, and bit 4 is
    // dropped because the part stops early: 5 becomes 1 + 2 = 3.
    EXPECT_EQ(part->GetFlags(), 3u);

    TComPtr<IJXData> section = CreateSectionData(0, 999, axis, 4, 0, 0);
    // 1000 indices from 500 would end at 1499, but the section is clipped at its own end, 999. It
    // still reaches that end, so bit 4 stays beside the new bit 2.
    TComPtr<IJXData> narrowed = SubDataBySection(section.Get(), 500, 1000, KeepIndex, KeepIndex);
    EXPECT_EQ(SectionOf(narrowed.Get()), MakeIndexRange(500, 999));
    EXPECT_EQ(narrowed->GetFlags(), 6u);
    EXPECT_EQ(narrowed->GetBase(), axis);
    // The request covers -5 to 4 and is clipped to 0 to 4. This part begins with its source but
    // stops early, so neither bit 2 nor bit 4 is set.
    TComPtr<IJXData> head = SubDataBySection(section.Get(), -5, 10, KeepIndex, KeepIndex);
    EXPECT_EQ(SectionOf(head.Get()), MakeIndexRange(0, 4));
    EXPECT_EQ(head->GetFlags(), 0u);
    EXPECT_EQ(SubDataBySection(section.Get(), 0, 1000, KeepIndex, KeepIndex), section);
}

TEST(SectionDataTest, SubDataBySectionCutsTheArrayOverANewSection)
{
    TComPtr<IJXData> axis = FlaggedAxis();
    auto data = Int16Samples(axis, 1000);
    // The samples lie directly on an axis, so the cut places a new section for 100 to 149 between
    // the part and that axis. The part carries flag 2, whereas the new section has no flags.
    TComPtr<IJXData> part = SubDataBySection(data.Get(), 100, 50, KeepIndex, KeepIndex);
    ASSERT_TRUE(Supports<IJXDataNumeric>(part.Get()));
    EXPECT_EQ(part->GetArray()->GetLow(), 100);
    EXPECT_EQ(part->GetArray()->GetLength(), 50);
    EXPECT_EQ(Query<IJXDataNumeric>(part)->GetValue(149), 149);
    EXPECT_EQ(part->GetFlags(), 2u);
    TComPtr<IJXData> section = part->GetBase();
    EXPECT_EQ(SectionOf(section.Get()), MakeIndexRange(100, 149));
    EXPECT_EQ(section->GetFlags(), 0u);
    EXPECT_EQ(section->GetBase(), axis);
    EXPECT_EQ(SubDataBySection(data.Get(), 0, 1000, KeepIndex, KeepIndex), TComPtr<IJXData>(data));
    EXPECT_EQ(SubDataBySection(CreateEmptyData().Get(), 0, 1, KeepIndex, KeepIndex), nullptr);

    // Over a plain section the cut keeps that section, made again only for other flags.
    TComPtr<IJXData> quiet = CreateSectionData(0, 999, axis, 0, 0, 0);
    // The existing section already has flags 0, so the part shares that very object as its base,
    // with its full range 0 to 999.
    part = SubDataBySection(Int16Samples(quiet, 1000).Get(), 100, 50, KeepIndex, KeepIndex);
    EXPECT_EQ(part->GetBase(), quiet);
    TComPtr<IJXData> loud = CreateSectionData(0, 999, axis, 4, 0, 0);
    part = SubDataBySection(Int16Samples(loud, 1000).Get(), 100, 50, KeepIndex, KeepIndex);
    EXPECT_NE(part->GetBase(), loud);
    EXPECT_EQ(SectionOf(part->GetBase().Get()), MakeIndexRange(0, 999));
    EXPECT_EQ(part->GetBase()->GetFlags(), 0u);
    EXPECT_EQ(part->GetBase()->GetBase(), axis);
    // Explicit limits replace the range of the section, 120 to 130, independently of the samples
    // cut, which are 100 to 149.
    part = SubDataBySection(Int16Samples(loud, 1000).Get(), 100, 50, 120, 130);
    EXPECT_EQ(SectionOf(part->GetBase().Get()), MakeIndexRange(120, 130));

    // A scaled view is cut as its plain data and stays a view.
    auto view = NewData<TJXDataScaler>(data, 2.0, 1.0, u"mV");
    part = SubDataBySection(view.Get(), 10, 5, KeepIndex, KeepIndex);
    ASSERT_TRUE(Supports<IJXDataScaled>(part.Get()));
    // Raw value 12 read through the view is 12 * 2 + 1 = 25, so the scaling is applied once.
    EXPECT_EQ(Query<IJXDataNumeric>(part)->GetValue(12), 25);
}

TEST(SectionDataTest, SubDataSectionAndSetSectionOfData)
{
    TComPtr<IJXData> axis = FlaggedAxis();
    TComPtr<IJXData> section = CreateSectionData(10, 20, axis, 4, 0, 0);
    // KeepIndex leaves a bound as it is. With the same low index 0 and flags 4 nothing would
    // change, so the section itself comes back, as it does when its present bounds are written
    // out.
    EXPECT_EQ(SubDataSection(section.Get(), KeepIndex, KeepIndex, 0, 4), section);
    EXPECT_EQ(SubDataSection(section.Get(), 10, 20, 0, 4), section);
    TComPtr<IJXData> moved = SubDataSection(section.Get(), 12, KeepIndex, 0, 0);
    EXPECT_EQ(SectionOf(moved.Get()), MakeIndexRange(12, 20));
    EXPECT_EQ(moved->GetBase(), axis);
    EXPECT_EQ(moved->GetFlags(), 0u);
    auto data = Int16Samples(axis, 5, 3);
    // Sample data is not a section, so a section over its own indices 3 to 7 is created on top of
    // it, with the data as base.
    TComPtr<IJXData> over = SubDataSection(data.Get(), KeepIndex, KeepIndex);
    EXPECT_EQ(SectionOf(over.Get()), MakeIndexRange(3, 7));
    EXPECT_EQ(over->GetBase(), TComPtr<IJXData>(data));

    auto fresh = Int16Samples(axis, 5, 3);
    // SetSectionOfData changes the data in place. It puts a section of the data's own range, 3 to
    // 7, between the samples and their axis.
    SetSectionOfData(fresh.Get(), KeepIndex, KeepIndex, 0, 0);
    EXPECT_EQ(SectionOf(fresh->GetBase().Get()), MakeIndexRange(3, 7));
    EXPECT_EQ(fresh->GetBase()->GetBase(), axis);
    // Only the low index changes: the old section shows at the new index.
    TComPtr<IJXData> firstSection = fresh->GetBase();
    SetSectionOfData(fresh.Get(), KeepIndex, KeepIndex, 5, 0);
    EXPECT_EQ(fresh->GetBase()->GetArray()->GetLow(), 5);
    EXPECT_EQ(SectionOf(fresh->GetBase().Get()), MakeIndexRange(3, 7));
    EXPECT_NE(fresh->GetBase(), firstSection);
    TComPtr<IJXData> secondSection = fresh->GetBase();
    // Repeating the call with unchanged settings must not replace the section object.
    SetSectionOfData(fresh.Get(), KeepIndex, KeepIndex, 5, 0);
    EXPECT_EQ(fresh->GetBase(), secondSection);
    // A low index beyond a 32-bit shift away still shows the same section there.
    const std::int64_t farLow = std::int64_t{1} << 40;
    SetSectionOfData(fresh.Get(), KeepIndex, KeepIndex, farLow, 0);
    EXPECT_EQ(fresh->GetBase()->GetArray()->GetLow(), farLow);
    EXPECT_EQ(SectionOf(fresh->GetBase().Get()), MakeIndexRange(3, 7));
}

// Cuts the samples and the section below them to the same indices. The oversized count 2^32 + 3
// has 3 as its low 32 bits, which would fit at index 10, so a truncated count would go unnoticed
// instead of throwing.
TEST(SectionDataTest, SubDataSameIndexBaseCutsDataAndBase)
{
    TComPtr<IJXData> axis = FlaggedAxis();
    auto data = Int16Samples(axis, 100);
    TComPtr<IJXData> part = SubDataSameIndexBase(data.Get(), 10, 20, KeepIndex, KeepIndex);
    EXPECT_EQ(part->GetArray()->GetLow(), 10);
    EXPECT_EQ(part->GetArray()->GetLength(), 20);
    EXPECT_EQ(part->GetFlags(), 2u);
    EXPECT_EQ(SectionOf(part->GetBase().Get()), MakeIndexRange(10, 29));
    EXPECT_EQ(GetDataUnit(part.Get()), u"V");
    EXPECT_EQ(SubDataSameIndexBase(data.Get(), 0, 100, KeepIndex, KeepIndex),
              TComPtr<IJXData>(data));
    EXPECT_EQ(SubDataSameIndexBase(nullptr, 0, 1, KeepIndex, KeepIndex), nullptr);
    // The whole count decides, not its low 32 bits.
    EXPECT_THROW(
        SubDataSameIndexBase(data.Get(), 10, (std::int64_t{1} << 32) + 3, KeepIndex, KeepIndex),
        Exception);
}

TEST(SectionDataTest, SectionsOfTheAxisReachTheEndsOfTheIndices)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    TComPtr<IJXData> axis = FlaggedAxis(5);
    // The range -5 to max holds 2^63 + 5 indices, more than a signed 64-bit count can express, so
    // the bounds have to be handled without computing a length.
    TComPtr<IJXData> part = SubDataBySectionFromTo(axis.Get(), -5, max);
    EXPECT_EQ(SectionOf(part.Get()), MakeIndexRange(-5, max));
    // From min to -1 there are 2^63 indices, one more than the largest signed 64-bit value.
    TComPtr<IJXData> section =
        CreateSectionData(std::numeric_limits<std::int64_t>::min(), -1, axis, 4, 0, 0);
    TComPtr<IJXData> head =
        SubDataBySectionFromTo(section.Get(), std::numeric_limits<std::int64_t>::min(), -10);
    EXPECT_EQ(SectionOf(head.Get()), MakeIndexRange(std::numeric_limits<std::int64_t>::min(), -10));
}

} // namespace
} // namespace kelvara
