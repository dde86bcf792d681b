/*
 * Checks the rules behind the instrument menu: which closed devices are offered for opening, what
 * an offer does once the list has changed, how a settings change is answered and how a series
 * index file is named. A list and a device entry made for the tests supply the names, numbers and
 * open states, and an entry counts the attempts to open it.
 */
#include "app/mainwindow/logic/InstrumentMenuRules.h"

#include "instruments/devicelist/TDeviceList.h"

#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

// An entry that opens by counting; it reports open as the test says.
class TListedDevice final : public TCustomDeviceListItem
{
public:
    // Name, number, kinds, ID and the can-open flag are base class fields, so they are assigned in
    // the body; the open state is this class's own.
    TListedDevice(const char16_t *name,
                  std::uint32_t number,
                  TDeviceKinds kinds,
                  bool open,
                  bool canOpen,
                  std::uint32_t productID = 0)
        : FOpen(open)
    {
        FName = name;
        FNumber = number;
        FKinds = kinds;
        FCanOpen = canOpen;
        FID = productID;
    }
    bool GetIsOpen() const override { return FOpen; }
    int Opened = 0;

protected:
    // Left empty so that the can-open flag given to the constructor stays as it is.
    void UpdateCanOpen() override {}
    TComPtr<IInterface> CreateDevice() override
    {
        ++Opened;
        // Creates no device; the tests look at the count of attempts.
        return nullptr;
    }

private:
    bool FOpen;
};

class TTestList final : public TCustomDeviceList
{
public:
    void Update() override {}
    TListedDevice &Add(std::unique_ptr<TListedDevice> item)
    {
        // The reference is taken before the move, since item is empty afterwards. The entry itself
        // does not move in memory.
        TListedDevice &ref = *item;
        // Qualified because this class's own Add hides the one in the base class.
        TCustomDeviceList::Add(std::move(item));
        return ref;
    }
};

TEST(InstrumentMenuRulesTest, AnOpenSubmenuOffersTheClosedDevicesOfItsKindInListOrder)
{
    using enum TDeviceKind;
    TTestList list;
    list.Add(std::make_unique<TListedDevice>(u"Scope A", 17, TDeviceKinds{dkScope}, false, true));
    list.Add(std::make_unique<TListedDevice>(u"Open", 3, TDeviceKinds{dkScope}, true, true));
    list.Add(std::make_unique<TListedDevice>(u"Gen", 5, TDeviceKinds{dkGenerator}, false, true));
    list.Add(std::make_unique<TListedDevice>(
        u"Both", 0, TDeviceKinds{dkScope, dkGenerator}, false, false));

    // "Open" is left out because it is already open. "Both" appears under either kind, and since
    // it cannot be opened it is listed but disabled.
    const std::vector<TOpenDeviceEntry> scopes = OpenDeviceEntries(list, dkScope);
    ASSERT_EQ(scopes.size(), 2U);
    EXPECT_EQ(scopes[0].Caption, u"Scope A (17)");
    EXPECT_TRUE(scopes[0].Enabled);
    // A number of 0 is shown like any other.
    EXPECT_EQ(scopes[1].Caption, u"Both (0)");
    EXPECT_FALSE(scopes[1].Enabled);
    EXPECT_EQ(scopes[0].ImageIndex, GetDeviceImageIndex(TScopeType::stNone, {dkScope}));

    const std::vector<TOpenDeviceEntry> generators = OpenDeviceEntries(list, dkGenerator);
    ASSERT_EQ(generators.size(), 2U);
    EXPECT_EQ(generators[0].Caption, u"Gen (5)");
    EXPECT_EQ(generators[0].ImageIndex, GetDeviceImageIndex(TScopeType::stNone, {dkGenerator}));
    EXPECT_TRUE(OpenDeviceEntries(TTestList{}, dkScope).empty());
}

TEST(InstrumentMenuRulesTest, AnOfferedDeviceOpensItsOwnEntryEvenAfterTheListChanged)
{
    using enum TDeviceKind;
    TTestList list;
    TListedDevice &first =
        list.Add(std::make_unique<TListedDevice>(u"A", 1, TDeviceKinds{dkScope}, false, true));
    TListedDevice &second =
        list.Add(std::make_unique<TListedDevice>(u"B", 2, TDeviceKinds{dkScope}, false, true));
    TOfferedDevice offerFirst(first);
    TOfferedDevice offerSecond(second);

    // The first entry leaves the list: its offer opens nothing, the second's still opens B.
    list.Delete(&first);
    // The offer does not keep its entry alive; it has to notice the removal and give null, and
    // opening then reports false.
    EXPECT_EQ(offerFirst.Item(), nullptr);
    EXPECT_FALSE(offerFirst.Open());
    // True although CreateDevice returned null: the result tells that the entry was still there
    // and was asked to open, not that a device came of it.
    EXPECT_TRUE(offerSecond.Open());
    EXPECT_EQ(second.Opened, 1);
}

TEST(InstrumentMenuRulesTest, ChangesOfTheCurrentSettingsRebuildOrOfferTheSeriesIndex)
{
    using enum TInstrumentChange;
    struct TCase
    {
        // A bit set in which 0x4 has priority: 0x14 contains 0x10 as well and still rebuilds the
        // toolbars. By itself 0x10 offers the series index if Stream and Ask are set and Time is
        // not 0; lacking any one of them gives icNone.
        std::uint64_t Changes;
        bool Stream;
        bool Ask;
        TDateTime Time;
        TInstrumentChange Expected;
    };
    const TCase cases[] = {
        {0x4, false, false, 0, icRebuildToolbars},
        {0x14, true, true, 1, icRebuildToolbars},
        {0x10, true, true, 46000.5, icOfferSeriesIndex},
        {0x10, true, false, 46000.5, icNone},
        {0x10, false, true, 46000.5, icNone},
        {0x10, true, true, 0, icNone},
        {0x20, true, true, 46000.5, icNone},
        {0, true, true, 46000.5, icNone},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Changes);
        EXPECT_EQ(InstrumentChangeOf(c.Changes, c.Stream, c.Ask, c.Time), c.Expected);
    }
}

TEST(InstrumentMenuRulesTest, TheSeriesIndexIsNamedByTheRecordingsTimeInTheFolder)
{
    const TDateTime time =
        EncodeDateTime({.Year = 2026, .Month = 3, .Day = 7, .Hour = 9, .Minute = 5, .Second = 4});
    // Each part is padded with zeros, so 7 March 2026, 09:05:04 becomes 20260307_090504, and names
    // sort by time.
    EXPECT_EQ(SeriesIndexFileName(u"/data/rec", time), u"/data/rec/20260307_090504.jxidx");
    // A folder that already ends in a slash gets no second one.
    EXPECT_EQ(SeriesIndexFileName(u"/data/rec/", time), u"/data/rec/20260307_090504.jxidx");
}

} // namespace
} // namespace kelvara
