/*
 * Checks the toolbar items that show or edit scope settings: which ones the factories create, what
 * they display, and how they react to changes, clicks and rebinding. The ScopeItemsTest cases
 * mostly bind items to a settings fake, alter its values and read the widget back; an altered
 * value reaches an item through Put or an explicit Changed. The ScopeItemsDemoTest cases repeat
 * the main paths on a demonstration instrument. Both fixtures fill the text tables and register
 * the item classes before a test, and undo this afterwards because that state outlives a single
 * test.
 */
#include "ScopeActionFakes.h"
#include "common/UnitTexts.h"
#include "core/ItemSettingsFake.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "platform/rtl/Exception.h"
#include "support/CatalogueTexts.h"
#include "ui/base/TJxTBItemAction.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/instrument/InstrumentUIRegistration.h"
#include "ui/instrument/ScopeItemClasses.h"
#include "ui/instrument/ScopeListItems.h"
#include "ui/instrument/ScopePropertyItems.h"
#include "ui/instrument/ScopeTextItems.h"
#include "ui/instrument/core/ScopeActionRules.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>

#include <gtest/gtest.h>
#include <stdexcept>

namespace kelvara {
namespace {

using test::TItemSettingsFake;

// Frequencies are fixed point with 24 fraction bits and voltages with 32, so 50 MHz is stored as
// 50000000 * Hz and 8 V as 8 * Volt.
constexpr std::int64_t Hz = std::int64_t{1} << 24;
constexpr std::int64_t Volt = std::int64_t{1} << 32;

// The item named `name`, as its class.
template <class T>
T &ItemOf(const TToolbarItemStore &holder, const char *name)
{
    auto *item = dynamic_cast<T *>(holder.FindItem(name));
    // The cast gives null for a missing name and for an item of another class alike; throwing ends
    // the test before a null reference is used.
    if (!item) {
        throw std::runtime_error(std::string("no item ") + name);
    }
    return *item;
}

std::vector<QString> NamesOf(const TToolbarItemStore &holder)
{
    // Keeps the order of the store's actions, which the tests compare along with the names.
    std::vector<QString> names;
    for (QAction *item : holder.actions()) {
        names.push_back(item->objectName());
    }
    return names;
}

// Fails while being made.
class TFailingLabel : public TCustomLabelItemScope
{
public:
    // The base is already built with its owner when this throws, so its destruction has to take it
    // off the owner again.
    explicit TFailingLabel(QObject *owner)
        : TCustomLabelItemScope(owner)
    {
        throw std::runtime_error("cannot be made");
    }
};

// Fails while being bound.
class TFailingBindLabel : public TCustomLabelItemScope
{
public:
    using TCustomLabelItemScope::TCustomLabelItemScope;
    void SetScopeHW(IScopeHW *) override { throw std::runtime_error("cannot be bound"); }
};

// Records the changes that reach it.
class TRecordingLabel : public TCustomLabelItemScopeNext
{
public:
    using TCustomLabelItemScopeNext::TCustomLabelItemScopeNext;
    void NextSettingsChanged(IInterface *, TSettingMask changes) override
    {
        // A notification adds one entry, so the size counts the calls and the last entry tells
        // which settings the latest one named.
        Masks.push_back(changes.Bits());
    }
    std::vector<std::uint64_t> Masks;
};

// The item classes registered as at start-up, and the texts of the catalogue.
class ScopeItemsTest : public ::testing::Test
{
protected:
    ScopeItemsTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterInstrumentUI();
    }
    ~ScopeItemsTest() override
    {
        UnregisterInstrumentUI();
        DoneUnitTexts();
        // Emptied again so that the catalogue's texts do not carry over into other tests of the
        // same process.
        UITexts = TJXIDWideStrings();
        EnglishTexts = TJXIDWideStrings();
    }

    // `item` on a shown toolbar, so that a list fills itself.
    void Show(QAction &item)
    {
        // The toolbar creates the item's widget when the action is added; showing it is what makes
        // a list item load its rows.
        Toolbar.addAction(&item);
        Toolbar.show();
    }
    // Renders a row as text=data. The data identifies the entry independently of its row, so a
    // result like "8 V=2" checks the sorting and the mapping at once.
    static QStringList Lines(const QComboBox &combo)
    {
        QStringList lines;
        for (int i = 0; i < combo.count(); ++i) {
            lines << combo.itemText(i) + "=" + combo.itemData(i).toString();
        }
        return lines;
    }

    TToolbarItemStore Holder;
    QToolBar Toolbar;
    TItemSettingsFake F;
};

TEST_F(ScopeItemsTest, WithoutInstrumentEveryItemIsMadeUnboundShowingItsPlaceholder)
{
    CreateScopeUIItems(Holder, nullptr);
    const std::vector<QString> expected{"TItemScopeLabelName",
                                        "TItemScopeLabelNameShort",
                                        "TItemScopeLabelSampleFrequency",
                                        "TItemScopeLabelDataSize",
                                        "TItemScopeLabelMeasurementTime",
                                        "TItemScopeLabelTimePerDiv",
                                        "TItemScopeLabelResolution",
                                        "TItemScopePanelNameSerial",
                                        "TItemScopePanelNameShortSerial",
                                        "TItemScopePanelTimebase",
                                        "TItemScopePanelSizeFreqRes",
                                        "TItemScopePanelSizeFreq"};
    EXPECT_EQ(NamesOf(Holder), expected);
    // Unbound items stay visible with sample texts, unlike a bound item whose setting cannot be
    // read, which hides itself.
    for (QAction *item : Holder.actions()) {
        EXPECT_TRUE(item->isVisible()) << item->objectName().toStdString();
    }
    auto &frequency =
        ItemOf<TItemScopeLabelSampleFrequency>(Holder, "TItemScopeLabelSampleFrequency");
    EXPECT_EQ(frequency.Label().text(), "50 MHz");
    EXPECT_EQ(frequency.ScopeHW(), nullptr);
    EXPECT_EQ(ItemOf<TItemScopeLabelTimePerDiv>(Holder, "TItemScopeLabelTimePerDiv").Label().text(),
              "20\nms/div");
    auto &panel = ItemOf<TItemScopePanelSizeFreqRes>(Holder, "TItemScopePanelSizeFreqRes");
    // One panel combines several settings: the record length in its first label, frequency and
    // resolution together in its second.
    EXPECT_EQ(panel.Label(0).text(), "5000 Sa");
    EXPECT_EQ(panel.Label(1).text(), "50 MHz @ 12 bit");
    EXPECT_EQ(panel.text(), "Record length + Sample frequency + Resolution");
}

TEST_F(ScopeItemsTest, ChannelItemsTakeTheChannelPrefixAndPropertyItemsNeedTheirProperty)
{
    TComPtr<test::TFakeChannel> channel(new test::TFakeChannel(1));
    CreateChannelUIItems(Holder, channel.Get());
    // The fake channel publishes no properties: no property items.
    const std::vector<QString> expected{"Ch1_TItemScopeName",
                                        "Ch1_TItemScopeCouplings",
                                        "Ch1_TItemScopeBandwidths",
                                        "Ch1_TItemScopeBandwidthUpDown",
                                        "Ch1_TItemScopeLabelBandwidth",
                                        "Ch1_TItemScopeRanges",
                                        "Ch1_TItemScopeRangeUpDown",
                                        "Ch1_TItemScopeLabelRange",
                                        "Ch1_TItemScopeLabelUnitPerDiv"};
    EXPECT_EQ(NamesOf(Holder), expected);

    // A second store keeps these names apart from the nine above.
    TToolbarItemStore unbound;
    CreateChannelUIItems(unbound, nullptr);
    // Without a channel there is no prefix and no property to look for, so the three property
    // items are made as well: 9 + 3 = 12.
    EXPECT_EQ(NamesOf(unbound).front(), "TJxPropertyToolbarLabelItemBandwidth");
    EXPECT_EQ(NamesOf(unbound).size(), 12u);
}

TEST_F(ScopeItemsTest, AFailingClassIsLeftOutAndTheOthersFollow)
{
    // A and B share one class and differ only in name, which shows that the name comes from the
    // list entry and not from the class.
    const TScopeItemClassList classes{
        ScopeItemClassOf<TItemScopeLabelRange>("A"),
        ScopeItemClassOf<TFailingLabel>("TFailingLabel"),
        ScopeItemClassOf<TFailingBindLabel>("TFailingBindLabel"),
        ScopeItemClassOf<TItemScopeLabelRange>("B"),
    };
    CreateScopeUIItemsOf(classes, Holder, nullptr);
    EXPECT_EQ(NamesOf(Holder), (std::vector<QString>{"A", "B"}));
    // Counts every child object, not just the actions, so a half-made or unbound label left in the
    // store would show up.
    EXPECT_EQ(Holder.children().size(), 2);
}

TEST_F(ScopeItemsTest, BindingShowsTheStateAtOnceAndAChangeUpdatesIt)
{
    // The values are set before the binding, so the texts checked next can only come from the
    // state read while binding.
    F.Value(TSettingIndex::si12) = 50000000 * Hz;
    F.Value(TSettingIndex::si15) = 5000;
    TItemScopeLabelSampleFrequency frequency;
    TItemScopePanelSizeFreq panel;
    frequency.SetScopeHWNext(F.Scope());
    panel.SetScopeHWNext(F.Scope());
    EXPECT_EQ(frequency.Label().text(), "50 MHz");
    EXPECT_EQ(frequency.Label().toolTip(), "Sample frequency: 50 MHz");
    EXPECT_EQ(panel.Label(0).text(), "5000 Sa");

    (void)F.Settings->Put(TSettingIndex::si15, 32768);
    EXPECT_EQ(panel.Label(0).text(), "32768 Sa");
    // Setting 12 becomes the only writable one and reading it is refused. Neither step notifies
    // the items, so Changed has to announce both: bit 1 makes them look at the writable settings
    // again, bit 12 at the value.
    F.SetWritable(SettingBit(12));
    F.RefuseGet.insert(12);
    F.Settings->Changed(TSettingMask::FromBits(SettingBit(1) | SettingBit(12)));
    EXPECT_EQ(frequency.Label().text(), "-");
    EXPECT_TRUE(frequency.isEnabled());
    // The first label shows setting 15, now read-only, and is disabled; the second shows setting
    // 12, which is still writable but unreadable, hence enabled with "-".
    EXPECT_FALSE(panel.Label(0).isEnabled());
    EXPECT_TRUE(panel.Label(1).isEnabled());
    EXPECT_EQ(panel.Label(1).text(), "-");

    // Not natively readable: hidden once bound.
    F.NativeGet = TSettingMask::FromBits(~SettingBit(28));
    TItemScopeLabelBandwidth bandwidth;
    // Setting 28, the bandwidth, is the one bit missing from the native mask.
    bandwidth.SetScopeHWNext(F.Scope());
    EXPECT_FALSE(bandwidth.isVisible());
}

TEST_F(ScopeItemsTest, BindingAnnouncesEverySettingOnceAndRebindingMovesTheHandler)
{
    TRecordingLabel label;
    label.SetScopeHWNext(F.Scope());
    label.SetScopeHWNext(F.Scope());
    // The second binding to the same settings announces nothing, so a single full mask remains.
    EXPECT_EQ(label.Masks, std::vector<std::uint64_t>{~std::uint64_t{0}});
    TItemSettingsFake other;
    label.SetScopeHWNext(other.Scope());
    (void)F.Settings->Put(TSettingIndex::si8, 1);
    (void)other.Settings->Put(TSettingIndex::si7, 1);
    // A full mask for each of the two bindings and one for the change in other; the Put on the
    // former settings is not heard.
    EXPECT_EQ(label.Masks.size(), 3u);
    EXPECT_EQ(label.Masks.back(), SettingBit(7));
    label.SetScopeHWNext(nullptr);
    (void)other.Settings->Put(TSettingIndex::si7, 2);
    // Unbinding itself sends no mask either.
    EXPECT_EQ(label.Masks.size(), 3u);
}

TEST_F(ScopeItemsTest, ALabelReportsALeftClickWhileEnabled)
{
    TItemScopeLabelRange label;
    int clicks = 0;
    label.OnClick = [&](TCustomLabelItemScopeBase &sender) {
        EXPECT_EQ(&sender, &label);
        ++clicks;
    };
    // Sends the event straight to the inner label. sendEvent returns after delivery, so clicks is
    // current right after each call.
    const auto release = [&](Qt::MouseButton button) {
        QMouseEvent event(QEvent::MouseButtonRelease,
                          QPointF(2, 2),
                          label.Label().mapToGlobal(QPointF(2, 2)),
                          button,
                          Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&label.Label(), &event);
    };
    release(Qt::LeftButton);
    release(Qt::RightButton);
    label.setEnabled(false);
    release(Qt::LeftButton);
    // Of the three releases only the first counts: the second uses the right button and the third
    // meets a disabled item.
    EXPECT_EQ(clicks, 1);

    // Chosen as an entry of a toolbar's extension menu, the item is clicked.
    label.setEnabled(true);
    // The item has to be enabled again by now, since Qt ignores trigger() on a disabled action.
    QMenu extension;
    extension.addAction(&label);
    label.trigger();
    EXPECT_EQ(clicks, 2);
}

TEST_F(ScopeItemsTest, ADestroyedItemNoLongerHearsTheChanges)
{
    F.Value(TSettingIndex::si8) = 8 * Volt;
    F.Value(TSettingIndex::si7) = 1;
    // Made without an owner so that the test can delete it while the settings live on.
    auto *range = new TItemScopeLabelRange;
    range->SetScopeHWNext(F.Scope());
    EXPECT_EQ(range->Label().text(), "Range:\n8 V");
    TItemScopeLabelUnitPerDiv perDivision;
    perDivision.SetScopeHWNext(F.Scope());
    // A division is a quarter of the range: 8 V gives 2 V/div, and 4 V gives 1 V/div below.
    EXPECT_EQ(perDivision.Label().text(), "2\nV/div");
    // The following Put notifies the settings' handlers; the remaining label must still be reached
    // although the one bound before it is gone.
    delete range;
    (void)F.Settings->Put(TSettingIndex::si8, 4 * Volt);
    EXPECT_EQ(perDivision.Label().text(), "1\nV/div");
}

TEST_F(ScopeItemsTest, BandwidthListFillsWhenShownAndWritesTheChosenValue)
{
    F.Bandwidths = {20000000 * Hz, 200000000 * Hz, 500000000 * Hz};
    F.Value(TSettingIndex::si28) = 20000000 * Hz;
    auto *list = new TItemScopeBandwidths(&Holder);
    list->SetScopeHWNext(F.Scope());
    // Bound but not yet shown, the list has no rows.
    EXPECT_EQ(list->Combo().count(), 0);
    Show(*list);
    TJxSpTBXComboBox &combo = list->Combo();
    // Rows run from the largest value down while the data keeps the index in the ascending list.
    // The largest bandwidth, 500 MHz at index 2, is offered as "Disabled".
    EXPECT_EQ(Lines(combo), (QStringList{"Disabled=2", "200 MHz=1", "20 MHz=0"}));
    EXPECT_EQ(combo.currentIndex(), 2);

    // Emitting the signal by hand does not move the selection. Row 1 carries index 1, so 200 MHz
    // is written, and the row becomes current only because the item follows the resulting change.
    emit combo.activated(1);
    EXPECT_EQ(F.Puts, std::vector<std::string>{"28=" + std::to_string(200000000 * Hz)});
    EXPECT_EQ(combo.currentIndex(), 1);
    // An adjusted value shows through the notification.
    F.Take = [](int, std::int64_t) { return 500000000 * Hz; };
    emit combo.activated(2);
    // Row 2 asked for 20 MHz, but the settings took 500 MHz, so the selection goes to row 0.
    EXPECT_EQ(combo.currentIndex(), 0);

    // Bound to another channel, the list shows that channel's bandwidths; unbound, none.
    TItemSettingsFake other;
    other.Bandwidths = {100000000 * Hz, 300000000 * Hz};
    other.Value(TSettingIndex::si28) = 100000000 * Hz;
    list->SetScopeHWNext(other.Scope());
    // The largest entry depends on the channel: here 300 MHz, at index 1, becomes "Disabled".
    EXPECT_EQ(Lines(combo), (QStringList{"Disabled=1", "100 MHz=0"}));
    EXPECT_EQ(combo.currentIndex(), 1);
    list->SetScopeHWNext(nullptr);
    EXPECT_EQ(combo.count(), 0);
}

TEST_F(ScopeItemsTest, RangeListRefillsOnACouplingChangeAndSpinsStep)
{
    // Volt / 5 is an integer division, 4294967296 / 5 = 858993459, just below a fifth of a volt;
    // the list still has to show it as 200 mV.
    F.SetList(TSettingIndex::si9, TSettingIndex::si10, {Volt / 5, 2 * Volt, 8 * Volt});
    F.Value(TSettingIndex::si8) = 2 * Volt;
    F.Value(TSettingIndex::si7) = 1;
    auto *list = new TItemScopeRanges(&Holder);
    auto *spin = new TItemScopeRangeUpDown(&Holder);
    list->SetScopeHWNext(F.Scope());
    spin->SetScopeHWNext(F.Scope());
    Show(*list);
    EXPECT_EQ(Lines(list->Combo()), (QStringList{"8 V=2", "2 V=1", "200 mV=0"}));
    (void)F.Settings->Put(TSettingIndex::si7, 4);
    // The rows are built again with the unit of the new coupling, so 8 V turns into 8 A for the
    // same range value.
    EXPECT_EQ(list->Combo().itemText(0), "8 A");

    spin->Step(true);
    EXPECT_EQ(F.Value(TSettingIndex::si8), 8 * Volt);
    EXPECT_EQ(list->Combo().currentIndex(), 0);
    // Cleared so that only the next step could leave an entry.
    F.Puts.clear();
    // The range is already the largest, so another step up must not write at all, not even the
    // same value.
    spin->Step(true);
    EXPECT_TRUE(F.Puts.empty());
    spin->Spin().DownButton().click();
    EXPECT_EQ(F.Value(TSettingIndex::si8), 2 * Volt);

    // Takes the write permission from the range setting alone. The items notice it through the
    // change of bit 1 that follows.
    F.SetWritable(~SettingBit(8));
    F.Settings->Changed(TSettingMask::FromBits(SettingBit(1)));
    EXPECT_FALSE(spin->isEnabled());
    EXPECT_FALSE(list->Combo().isEnabled());
}

TEST_F(ScopeItemsTest, CouplingListListsTheAllowedCouplingsAndWritesOneBit)
{
    // Couplings are a bit mask: 1 | 2 | 16 allows bits 0, 1 and 4, and these bit numbers serve as
    // text and data of the rows.
    F.Value(TSettingIndex::si21) = 1 | 2 | 16;
    F.Value(TSettingIndex::si7) = 1;
    auto *list = new TItemScopeCouplings(&Holder);
    list->SetScopeHWNext(F.Scope());
    Show(*list);
    EXPECT_EQ(Lines(list->Combo()), (QStringList{"0=0", "1=1", "4=4"}));
    EXPECT_EQ(list->Combo().width(), 38);
    emit list->Combo().activated(2);
    // Row 2 carries bit number 4, so the value written is 1 << 4 = 16, not the row or the bit
    // number.
    EXPECT_EQ(F.Value(TSettingIndex::si7), 16);
    EXPECT_EQ(list->Combo().currentIndex(), 2);
    F.Value(TSettingIndex::si21) = 1 | 2;
    // The allowed set was altered directly in the fake, so the list learns of it only through this
    // call.
    F.Settings->Changed(TSettingMask::FromBits(SettingBit(21)));
    EXPECT_EQ(list->Combo().count(), 2);
    list->Combo().grab(); // draws the pictures
}

TEST_F(ScopeItemsTest, PropertyItemsBindToTheChannelsProperty)
{
    TJxPropertyToolbarLabelItemProbeGain gain;
    const TComPtr<test::TFakeChannel> channel(new test::TFakeChannel(0));
    // Asking is the way to test a channel without an exception; binding to an unsupported one
    // throws, as checked next.
    EXPECT_FALSE(gain.IsSupportedScopeHW(channel.Get()));
    // Caught by hand instead of with EXPECT_THROW, because the message is compared too.
    try {
        gain.SetScopeHW(channel.Get());
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  u"TJxPropertyToolbarLabelItemProbeGain: Scope/Channel should have properties.");
    }
}

class ScopeItemsDemoTest : public test::DemoScopeFixture
{
protected:
    ScopeItemsDemoTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterInstrumentUI();
        MakeScope(u"CS31");
    }
    ~ScopeItemsDemoTest() override
    {
        UnregisterInstrumentUI();
        UITexts = TJXIDWideStrings();
        EnglishTexts = TJXIDWideStrings();
    }

    // A member of the derived fixture, so its items are destroyed before the members of the base
    // fixture that hold the instrument.
    TToolbarItemStore Holder;
};

TEST_F(ScopeItemsDemoTest, NameAndSerialTurnRedWhileTheDemonstrationMeasures)
{
    CreateScopeUIItems(Holder, ScopeHold.Get());
    auto *panel =
        static_cast<TItemScopePanelNameSerial *>(Holder.FindItem("TItemScopePanelNameSerial"));
    // A static_cast keeps null as null, so checking after the cast still catches a missing item.
    ASSERT_NE(panel, nullptr);
    QLabel &name = panel->Label(0);
    EXPECT_FALSE(name.autoFillBackground());
    Scope->SetMeasureCount(-1);
    // The colours are checked only after the loop's time has moved on, both after the start and
    // after the stop of the measurement.
    Loop.AdvanceTime(1000);
    EXPECT_TRUE(name.autoFillBackground());
    EXPECT_EQ(name.palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(name.palette().color(QPalette::WindowText), QColor(Qt::yellow));
    Scope->SetRemainingMeasureCount(0);
    Loop.AdvanceTime(1000);
    EXPECT_FALSE(name.autoFillBackground());
    // Compared only with the warning colour, since the normal text colour depends on the palette
    // in use.
    EXPECT_NE(name.palette().color(QPalette::WindowText), QColor(Qt::yellow));
}

TEST_F(ScopeItemsDemoTest, DemonstrationChannelGetsItsPropertyAndNameItems)
{
    // Positions count from 0, so this is the second channel: the item names use the position, Ch1,
    // while the trace prefix below ends in the number counted from 1, "2.".
    TComPtr<IChannel> channel = Scope->GetChannel(1);
    CreateChannelUIItems(Holder, channel.Get());
    // The demonstration channel has no bandwidth setting to publish.
    EXPECT_EQ(Holder.FindItem("Ch1_TJxPropertyToolbarLabelItemBandwidth"), nullptr);
    for (const char *name : {"Ch1_TJxPropertyToolbarLabelItemProbeGain",
                             "Ch1_TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo"}) {
        SCOPED_TRACE(name);
        QAction *item = Holder.FindItem(name);
        ASSERT_NE(item, nullptr);
        TJxPropertyToolbarLabelItemScope *property = PropertyItemOf(*item);
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->ScopeHW(), channel.Get());
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix.
        EXPECT_EQ(property->TracePrefix.rfind(u"InstrumentToolbar.", 0), 0u);
        EXPECT_EQ(property->TracePrefix.substr(property->TracePrefix.size() - 2), u"2.");
    }
    auto *name = static_cast<TItemScopeName *>(Holder.FindItem("Ch1_TItemScopeName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->ImageIndex, 1);
    EXPECT_TRUE(name->isVisible());

    // The instrument publishes properties, but not the probe gain.
    TJxPropertyToolbarLabelItemProbeGain gain;
    try {
        // Here properties exist but the wanted one does not, so the message differs from the one
        // for a channel without properties.
        gain.SetScopeHW(Query<IScopeHW>(ScopeHold).Get());
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  u"TJxPropertyToolbarLabelItemProbeGain: Scope/Channel does not "
                  u"have property ProbeGain.");
    }
    TItemScopeName instrumentName;
    instrumentName.SetScopeHW(Query<IScopeHW>(ScopeHold).Get());
    // The name item belongs to a channel: bound to the whole instrument it hides, while the one of
    // channel 1 above is visible.
    EXPECT_FALSE(instrumentName.isVisible());
}

TEST_F(ScopeItemsDemoTest, RangeListOfTheDemonstrationSelectsThePresentRange)
{
    TComPtr<IChannel> channel = Scope->GetChannel(0);
    CreateChannelUIItems(Holder, channel.Get());
    auto *ranges = static_cast<TItemScopeRanges *>(Holder.FindItem("Ch0_TItemScopeRanges"));
    auto *label = static_cast<TItemScopeLabelRange *>(Holder.FindItem("Ch0_TItemScopeLabelRange"));
    ASSERT_NE(ranges, nullptr);
    QToolBar toolbar;
    toolbar.addAction(ranges);
    toolbar.show();
    TJxSpTBXComboBox &combo = ranges->Combo();
    // A second row is needed further down, where another range is chosen.
    ASSERT_GT(combo.count(), 1);
    std::int64_t present = 0;
    ASSERT_GE(ChannelSettings(0).Get(TSettingIndex::si8, present), 0);
    // Finds the expected data independently of the item: setting 9 takes an index in entry and
    // returns the range at that index in its place. The walk ends at the present range or at the
    // first index that is refused.
    EXPECT_EQ(combo.currentData().toInt(), [&] {
        for (std::int64_t i = 0;; ++i) {
            std::int64_t entry = i;
            if (ChannelSettings(0).Get(TSettingIndex::si9, entry) < 0 || entry == present) {
                return static_cast<int>(i);
            }
        }
    }());
    // Picks a row that is not current, so that the write must change the range.
    const int other = combo.currentIndex() == 0 ? 1 : 0;
    emit combo.activated(other);
    std::int64_t written = 0;
    ASSERT_GE(ChannelSettings(0).Get(TSettingIndex::si8, written), 0);
    EXPECT_NE(written, present);
    EXPECT_EQ(combo.currentIndex(), other);
    // The label reads like "Range:\n8 V"; section drops the first line, and the rest must equal
    // the text of the chosen row. This shows that one write reaches both items.
    EXPECT_EQ(label->Label().text().section('\n', 1), combo.itemText(other));
}

} // namespace
} // namespace kelvara
