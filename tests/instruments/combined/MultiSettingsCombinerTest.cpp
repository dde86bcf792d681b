/*
 * Checks a combiner that lets one settings object act on several others. Settings built by
 * CombinedSettings send their puts and gets to the combiner, which passes a put to each listed
 * object, answers a get from the first and merges what the objects support. The list shrinks when
 * a device ends, and the last test follows it down to empty.
 */
#include "common/RangeVariant.h"
#include "foundation/TObjectReferences.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/combined/TMultiSettingsCombiner.h"
#include "instruments/hw/TestInstrument.h"
#include "instruments/settings/TInstrumentSettings.h"

#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;
// Index of the data size among an instrument's values, and also its bit number in the mask of
// supported functions.
constexpr int DataSize = 15;

class MultiSettingsCombinerTest : public TextTablesFixture
{
protected:
    MultiSettingsCombinerTest() { RegisterRangeVariantType(); }

    // Settings written and read through the combiner, as an importer makes them.
    static TOwned<TInstrumentSettings> CombinedSettings(TMultiSettingsCombiner &combiner)
    {
        // The settings call back into the combiner by address, so the combiner must outlive them.
        return CreateOwned<TInstrumentSettings>(
            nullptr,
            TPutFunction(&combiner, &TMultiSettingsCombiner::Put),
            TGetFunction(&combiner, &TMultiSettingsCombiner::Get),
            TGetSupports(&combiner, &TMultiSettingsCombiner::GetNativeSupports));
    }
    static void Add(TMultiSettingsCombiner &combiner, TTestInstrument &instrument, TSettingsGroup g)
    {
        // The order of adding matters, because the first object in the list is the one that
        // answers a get.
        combiner.OrginalReferences().Add(instrument.InstrumentSettingsObject(g)->Self());
    }
};

TEST_F(MultiSettingsCombinerTest, APutReachesBothGroupsAndAGetReadsTheFirst)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TTestInstrument>(1);
    auto combiner = MakeHeld<TMultiSettingsCombiner>();
    Add(*combiner, *instrument, sgCur);
    Add(*combiner, *instrument, sgNext);
    ASSERT_EQ(combiner->OrginalReferences().Count(), 2);
    const TOwned<TInstrumentSettings> settings = CombinedSettings(*combiner);

    settings->SetDataSize(5000);
    EXPECT_EQ(instrument->Value(sgCur, -1, DataSize), 5000);
    EXPECT_EQ(instrument->Value(sgNext, -1, DataSize), 5000);
    // Makes the two groups differ, so that the 5000 read next can have come from the first one
    // alone.
    instrument->Value(sgNext, -1, DataSize) = 7;
    EXPECT_EQ(settings->GetDataSize(), 5000);

    // The first accepts, the second refuses: the second's answer.
    instrument->Value(sgNext, -1, 1) = ~(std::int64_t{1} << DataSize);
    // The mask of the next group now lacks bit 15, so that group refuses. The put is not undone in
    // the group that accepted it: sgCur keeps 10 while sgNext stays at 7.
    EXPECT_EQ(combiner->Put(ins::DataSize, 10), E_NOTIMPL);
    EXPECT_EQ(instrument->Value(sgCur, -1, DataSize), 10);
    EXPECT_EQ(instrument->Value(sgNext, -1, DataSize), 7);
}

TEST_F(MultiSettingsCombinerTest, NativeSupportsAreTheUnionOfAllObjects)
{
    using enum TSettingsGroup;
    auto first = MakeHeld<TTestInstrument>(1, 0x0F, 0x300);
    auto second = MakeHeld<TTestInstrument>(1, 0xF0, 0xC00);
    auto combiner = MakeHeld<TMultiSettingsCombiner>();
    EXPECT_EQ(combiner->GetNativeSupports(0).Bits(), 0u);
    Add(*combiner, *first, sgCur);
    Add(*combiner, *second, sgNext);
    // 0x0F and 0xF0 join to 0xFF, and 0x300 and 0xC00 to 0xF00. With an empty list the result is
    // the empty set.
    EXPECT_EQ(combiner->GetNativeSupports(0).Bits(), 0xFFu);
    EXPECT_EQ(combiner->GetNativeSupports(1).Bits(), 0xF00u);
}

TEST_F(MultiSettingsCombinerTest, ObjectsOfADeviceThatEndsLeaveTheList)
{
    using enum TSettingsGroup;
    auto first = MakeHeld<TTestInstrument>(1);
    auto second = MakeHeld<TTestInstrument>(1);
    auto combiner = MakeHeld<TMultiSettingsCombiner>();
    Add(*combiner, *first, sgCur);
    Add(*combiner, *second, sgCur);
    // The first device is listed on both sides of the second, so its end has to remove two entries
    // that are not neighbours.
    Add(*combiner, *first, sgNext);
    first->HideNotify();
    ASSERT_EQ(combiner->OrginalReferences().Count(), 1);
    EXPECT_EQ(combiner->Put(ins::DataSize, 3), S_OK);
    EXPECT_EQ(second->Value(sgCur, -1, DataSize), 3);

    second->HideNotify();
    EXPECT_EQ(combiner->OrginalReferences().Count(), 0);
    // With nothing left in the list, puts and gets are denied, and a get leaves the caller's
    // variable untouched, here at 42.
    EXPECT_EQ(combiner->Put(ins::DataSize, 4), E_ACCESSDENIED);
    std::int64_t value = 42;
    EXPECT_EQ(combiner->Get(ins::DataSize, value), E_ACCESSDENIED);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(combiner->GetNativeSupports(1).Bits(), 0u);
}

} // namespace
} // namespace kelvara::test
