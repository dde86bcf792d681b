/*
 * Checks the menus built for the settings of instruments, triggers and channels: which entries
 * appear, their Tags and captions, and which entry is checked. A test writes raw values into a
 * fake device, calls a builder with a kind number and then examines the model item that was
 * filled. Opening the menu through a view makes it read the device again, which is how the tests
 * of checked entries follow a changed value. The fixture swaps the global text tables for the
 * catalogue's texts and puts the old ones back at the end. Builds add to the same Menu, so the
 * newest sub item is the last one.
 */
#include "ui/instrument/SettingMenus.h"

#include "SettingMenuFakes.h"
#include "common/UnitTexts.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "support/CatalogueTexts.h"
#include "ui/base/TJxMenuView.h"
#include "ui/instrument/SettingIndexNames.h"
#include "ui/instrument/SettingQMenus.h"
#include "ui/instrument/TIMenuItem.h"
#include "ui/instrument/TMethods.h"
#include "ui/instrument/core/SettingMenuRules.h"
#include "ui/instrument/core/SettingMenuSeries.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TFakeBound;

// A trigger input whose name holds an ampersand.
class TFakeTriggerInputNamed : public test::TFakeTriggerInput
{
public:
    // In a Qt menu text a single ampersand marks the shortcut letter, so this name shows whether
    // the builder escapes it.
    WideString GetName() override { return u"A&B"; }
};

// A channel and its trigger with hide points, their next settings one fake device.
class TFakeHideChannel : public TInterfaced<TJXObject, IChannel, IChannelTrigger>
{
public:
    TFakeHideChannel() { NextDevice.Values[0] = NextDevice.Values[1] = -1; }

    test::TFakeDevice NextDevice;
    TOwned<test::TFakeScopeSettings> Next =
        NextDevice.MakeSettings<test::TFakeScopeSettings>(Self());

    // Writes the device directly and reports no change; a built menu sees the value when it is
    // opened.
    void Set(TSettingIndex index, std::int64_t value)
    {
        NextDevice.Values[static_cast<std::size_t>(index)] = value;
    }

    TComPtr<ISettings> GetCurrent() override { return nullptr; }
    TComPtr<ISettings> GetNext() override
    {
        return TComPtr<ISettings>(static_cast<IScopeHWSettings *>(Next.get()));
    }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return nullptr; }
    TComPtr<IChannelSettings> GetCurrentChannelSettings() override { return nullptr; }
    TComPtr<IChannelSettings> GetNextChannelSettings() override { return nullptr; }
    TComPtr<IChannelSettings> GetChannelSettings(TSettingsGroup) override { return nullptr; }
    TComPtr<IInstrument> GetInstrument() override { return nullptr; }
    std::int32_t GetChannelNr() override { return 0; }
    double GetProbeGain() override { return 1; }
    void SetProbeGain(double) override {}
    TConnectorKind GetConnectorKind() override { return {}; }
    bool GetIsDifferential() override { return false; }
    TComPtr<IChannelTriggerSettings> GetCurrentTriggerSettings() override { return nullptr; }
    TComPtr<IChannelTriggerSettings> GetNextTriggerSettings() override { return nullptr; }
    ITrigger *Trigger() { return static_cast<IChannelTrigger *>(this); }

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override
    {
        // ITrigger is answered here by way of IChannelTrigger, the same path that Trigger() takes,
        // so both give the same pointer. Other interfaces are left to the base class.
        if (iid == ITrigger::IID) {
            *obj = Trigger();
            return true;
        }
        return TInterfaced::GetInterface(iid, obj);
    }
};

// The factor is 2 to the power 52, so the result is a fixed-point number with 52 fraction bits:
// 0.5 becomes 1 << 51. The cast cuts off what lies below the last bit, so 0.2 ends up slightly
// under its exact value.
constexpr std::int64_t Ratio(double r)
{
    return static_cast<std::int64_t>(r * 4503599627370496.0);
}

// The Tags of the value entries below `parent` (separators left out).
std::vector<std::int64_t> Tags(const TJxMenuItemEx &parent)
{
    std::vector<std::int64_t> tags;
    for (std::int32_t i = 0; i < parent.Count(); ++i) {
        if (const auto *entry = dynamic_cast<const TIMenuItem *>(&parent.Items(i))) {
            tags.push_back(entry->Tag);
        }
    }
    return tags;
}

// Captions use a backspace character to divide columns; it is shown as a bar to keep the expected
// texts readable, so " \b5 kSa" reads " |5 kSa".
std::string Caption(const TJxMenuItemEx &entry)
{
    std::string text = WideToUtf8(entry.Caption());
    std::replace(text.begin(), text.end(), '\b', '|');
    return text;
}

// The Tag of the checked entry below `parent`; nothing when none is checked.
std::optional<std::int64_t> CheckedTag(const TJxMenuItemEx &parent)
{
    // Stops at the first checked entry. A second checked entry would go unnoticed, so a test that
    // cares about it looks at the items themselves.
    for (std::int32_t i = 0; i < parent.Count(); ++i) {
        const auto *entry = dynamic_cast<const TIMenuItem *>(&parent.Items(i));
        if (entry && entry->Checked()) {
            return entry->Tag;
        }
    }
    return std::nullopt;
}

// A fake instrument that is its own trigger, with the English texts of the catalogue.
class SettingMenusTest : public ::testing::Test
{
protected:
    // The tables are global, so they are copied in the initialiser list, before the body
    // overwrites them. Hold keeps the object alive while Bound is a plain pointer to it.
    SettingMenusTest()
        : Bound(CreateObject<TFakeBound>())
        , Hold(Bound->Self())
        , SavedUI(UITexts)
        , SavedEnglish(EnglishTexts)
    {
        test::FillTextTablesFromCatalogue();
    }
    ~SettingMenusTest() override
    {
        UITexts = SavedUI;
        EnglishTexts = SavedEnglish;
        // Objects given to deleteLater wait for an event loop, which does not run here, so their
        // deletion is forced. It happens in the destructor body, while Menu and Bound still exist;
        // members are destroyed only afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The object is instrument and trigger at once, so each helper names the side through which
    // the pointer is taken.
    IScopeHW *Scope() { return static_cast<IInstrument *>(Bound); }
    ITrigger *Trigger() { return static_cast<IInstrumentTrigger *>(Bound); }

    // The sub item the last build made.
    TJxMenuItemEx &Sub()
    {
        EXPECT_GT(Menu.Count(), 0);
        return Menu.Items(Menu.Count() - 1);
    }
    // Opens the sub item through a view, as the user does, and closes it again.
    void Open()
    {
        QMenu menu;
        new TJxMenuView(&menu, Menu);
        QMenu *sub = menu.actions().last()->menu();
        ASSERT_NE(sub, nullptr);
        // popup returns at once, unlike exec, but still emits the signal that the menu is about to
        // show; that is the moment at which the entries are checked anew.
        sub->popup(QPoint());
        sub->close();
    }

    TFakeBound *Bound;
    TComPtr<IInterface> Hold;
    // Declared after Hold and so destroyed before it: the entries go while the object they are
    // bound to is still alive.
    TJxMenuItemEx Menu;
    TJXIDWideStrings SavedUI;
    TJXIDWideStrings SavedEnglish;
};

TEST_F(SettingMenusTest, RecordLengthsInTwoColumnsWithTheDialogEntry)
{
    // A maximum of 10000 gives two columns. The first has the maximum and then the powers of two
    // from 8192 down to 64; the second has the 1-2-5 steps from 10000 down to 50. So 10000 appears
    // twice, and Tag -1 at the end is the dialog entry.
    Bound->SetValue(ins::DataSizeMax, 10000);
    BuildInstrumentSettingMenu(Menu, Scope(), 4, /*makeSubItem=*/true);
    ASSERT_EQ(Menu.Count(), 1);
    TJxMenuItemEx &sub = Sub();
    EXPECT_EQ(Caption(sub), "Record length");
    EXPECT_EQ(static_cast<TIMenuItem &>(sub).Tag, setting_family::DataSize);
    EXPECT_EQ(static_cast<TIMenuItem &>(sub).HideAction(), THideAction::hiFree);
    EXPECT_EQ(static_cast<TIMenuItem &>(sub).Name(), "DataSize");
    EXPECT_EQ(Tags(sub),
              (std::vector<std::int64_t>{10000,
                                         8192,
                                         4096,
                                         2048,
                                         1024,
                                         512,
                                         256,
                                         128,
                                         64,
                                         10000,
                                         5000,
                                         2000,
                                         1000,
                                         500,
                                         200,
                                         100,
                                         50,
                                         -1}));
    EXPECT_EQ(Caption(sub.Items(0)), " |10000 Sa");
    EXPECT_EQ(Caption(sub.Items(2)), " |4 KiSa");
    EXPECT_EQ(Caption(sub.Items(10)), " |5 kSa");
    EXPECT_EQ(Caption(sub.Items(17)), "Custom value...");
    for (std::int32_t i = 0; i < sub.Count(); ++i) {
        SCOPED_TRACE(i);
        // The first column fills items 0 to 8, so the break belongs to item 9, the first entry of
        // the second column.
        EXPECT_EQ(sub.Items(i).IsBreak(), i == 9);
        EXPECT_EQ(sub.Items(i).GroupIndex(), setting_family::DataSize);
        EXPECT_TRUE(sub.Items(i).RadioItem());
    }
}

TEST_F(SettingMenusTest, NativeWritableDecidesTheMenuWritableNowTheEnabledState)
{
    // A setting the device can never write gets no menu, not even a disabled one.
    Bound->Device.NativeSet = TSettingMask::All() - TSettingMask{ins::DataSize};
    BuildInstrumentSettingMenu(Menu, Scope(), 4, true);
    EXPECT_EQ(Menu.Count(), 0);

    Bound->Device.NativeSet = TSettingMask::All();
    // Clears bit 5 alone in the mask of settings that are writable now. The menu is still built,
    // but it and its entries are disabled.
    Bound->SetValue(TSettingIndex::si1, ~(std::int64_t{1} << 5));
    // Kind numbers are counted separately for the two builders: 4 is the record length for an
    // instrument and the time-out for a trigger.
    BuildTriggerSettingMenu(Menu, Trigger(), 4, true);
    ASSERT_EQ(Menu.Count(), 1);
    EXPECT_FALSE(Sub().Enabled());
    EXPECT_FALSE(Sub().Items(0).Enabled());

    // Kinds not listed add nothing.
    BuildInstrumentSettingMenu(Menu, Scope(), 13, true);
    BuildTriggerSettingMenu(Menu, Trigger(), 0, true);
    EXPECT_EQ(Menu.Count(), 1);
}

TEST_F(SettingMenusTest, WithoutASubItemTheCallersItemTakesTheValues)
{
    TIMenuItem item;
    // The builder must keep bits that the caller already uses in the Tag; it adds its family to
    // them, as the expectation below shows.
    item.Tag = 0x100;
    BuildTriggerSettingMenu(item, Trigger(), 1, /*makeSubItem=*/false);
    EXPECT_EQ(Tags(item),
              (std::vector<std::int64_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, -1}));
    EXPECT_EQ(item.Tag, 0x100 | setting_family::PreTrigger);
    EXPECT_TRUE(item.OnClick);
    EXPECT_EQ(Caption(item.Items(3)), "30 %");
    auto &last = static_cast<TIMenuItem &>(item.Items(item.Count() - 1));
    // Here the entries sit in an item the caller owns, so at the object's end they have to be
    // cleared out of it, whereas a sub item made by the builder is freed as a whole (hiFree in the
    // record length test).
    EXPECT_EQ(last.HideAction(), THideAction::hiClearParent);

    // The object's end empties the caller's item.
    Bound->HideNotify();
    EXPECT_EQ(item.Count(), 0);
    item.FreeEnded();
}

TEST_F(SettingMenusTest, TimeSeriesFromTheFastestSampleFrequency)
{
    Bound->SetValue(ins::SampleFrequencies, std::int64_t{1000000000} << 24);
    Bound->SetValue(ins::SampleFrequency, std::int64_t{1000000} << 24);
    Bound->SetValue(ins::DataSize, 1000);
    BuildInstrumentSettingMenu(Menu, Scope(), 11, true);
    TJxMenuItemEx &times = Sub();
    ASSERT_EQ(times.Count(), 23);
    // The Tag holds the digit above bit 16 and the power of ten in the low 16 bits as two's
    // complement: 0xFFF9 is -7, so 1 and -7 give 1e-7 s, or 100 ns. Three steps per decade over
    // seven decades put 1 s at item 21.
    EXPECT_EQ(static_cast<TIMenuItem &>(times.Items(0)).Tag, (std::int64_t{1} << 16) | 0xFFF9);
    EXPECT_EQ(Caption(times.Items(0)), "100 ns");
    EXPECT_EQ(Caption(times.Items(21)), "1 s");
    EXPECT_EQ(CheckedTag(times), MenuTimeTag(1, -3)) << "1000 samples at 1 MHz";

    BuildInstrumentSettingMenu(Menu, Scope(), 12, true);
    EXPECT_EQ(Caption(Sub().Items(0)), "10 ns/div");
    // The same 1 ms record spread over ten divisions is 100 µs per division, so the power of ten
    // drops from -3 to -4.
    EXPECT_EQ(CheckedTag(Sub()), MenuTimeTag(1, -4));

    // A maximum sample frequency that reads 0 leaves the menu empty.
    Bound->SetValue(ins::SampleFrequencies, 0);
    Bound->SetValue(ins::SampleFrequency, 0);
    BuildInstrumentSettingMenu(Menu, Scope(), 11, true);
    EXPECT_EQ(Sub().Count(), 0);
}

TEST_F(SettingMenusTest, TriggerValueLists)
{
    struct TCase
    {
        std::int32_t Kind;
        std::vector<std::int64_t> Tags;
        const char *FirstCaption;
    };
    // Delays have 40 fraction bits, which makes 1 << 40 one second.
    Bound->SetValue(trg::DelayMax, std::int64_t{1} << 40); // 1 s
    // The unit of a Tag depends on the kind. Levels count thousandths, so 875 is 87.5 %; the
    // time-out counts milliseconds, with -1000 for infinite and -2000 for the dialog. For the
    // hold-off -2 is a value of its own and -1 the dialog.
    const TCase cases[] = {
        {7, {875, 750, 625, 500, 375, 250, 125, -1}, "87.5 %"},
        {8, {875, 750, 625, 500, 375, 250, 125, 50, -1}, "87.5 %"},
        {4, {-1000, 0, 10, 100, 1000, 10000, -2000}, "Infinite"},
        {2, {0, -2, -1}, "Disabled"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        BuildTriggerSettingMenu(Menu, Trigger(), c.Kind, true);
        EXPECT_EQ(Tags(Sub()), c.Tags);
        EXPECT_EQ(Caption(Sub().Items(0)), c.FirstCaption);
    }
    BuildTriggerSettingMenu(Menu, Trigger(), 4, true);
    EXPECT_EQ(Caption(Sub().Items(2)), "10 ms");
    BuildTriggerSettingMenu(Menu, Trigger(), 7, true);
    EXPECT_EQ(Caption(Sub().Items(1)), "75.0 %");

    BuildTriggerSettingMenu(Menu, Trigger(), 3, true);
    const std::vector<std::int64_t> delays = Tags(Sub());
    // One entry for no delay, 16 steps and the dialog. The steps run 1-2-5 from 10 µs to 1 s: five
    // decades of three steps and the last value. Tags count microseconds, so 1 s is 1000000.
    ASSERT_EQ(delays.size(), 1u + 16 + 1);
    EXPECT_EQ(delays[1], 10);
    EXPECT_EQ(delays[16], 1000000);
    EXPECT_EQ(Caption(Sub().Items(1)), "10 µs");

    // With a maximum of 0 no step fits, and just the zero delay and the dialog remain.
    Bound->SetValue(trg::DelayMax, 0);
    BuildTriggerSettingMenu(Menu, Trigger(), 3, true);
    EXPECT_EQ(Tags(Sub()), (std::vector<std::int64_t>{0, -1}));
}

TEST_F(SettingMenusTest, RangesPerDivisionAndAutomaticRanging)
{
    TFakeHideChannel *channel = CreateObject<TFakeHideChannel>();
    const TComPtr<IInterface> hold(channel->Self());
    channel->Set(chn::RangeCount, 1);
    // Ranges have 32 fraction bits, so this is 8 V. The menu shows a quarter of it per division, 2
    // V/div.
    channel->Set(chn::Ranges, std::int64_t{8} << 32);
    channel->Set(chn::Range, std::int64_t{8} << 32);
    // The coupling cannot be read here, and the caption is still expected in volts.
    channel->NextDevice.RefuseGet = {static_cast<int>(chn::Coupling)};
    BuildInstrumentSettingMenu(Menu, channel, 10, true);
    TJxMenuItemEx &ranges = Sub();
    ASSERT_EQ(ranges.Count(), 2);
    EXPECT_EQ(Caption(ranges.Items(0)), " |2 V/div");
    EXPECT_TRUE(ranges.Items(0).Checked());
    EXPECT_EQ(Caption(ranges.Items(1)), "Auto ranging");
    EXPECT_FALSE(ranges.Items(1).RadioItem());
    EXPECT_EQ(ranges.Items(1).GroupIndex(), setting_family::Range);

    // Automatic ranging checks Tag 0 whatever the range.
    channel->Set(chn::AutoRanging, 1);
    // Unchecked by hand, so that the check mark seen later must come from opening the menu and not
    // from the build.
    ranges.Items(0).SetChecked(false);
    Open();
    EXPECT_TRUE(ranges.Items(1).Checked());
    channel->Set(chn::AutoRanging, 0);
    Open();
    EXPECT_TRUE(ranges.Items(0).Checked());
    // The automatic entry is no radio item, so checking a range does not by itself clear it; both
    // entries are examined for that reason.
    EXPECT_FALSE(ranges.Items(1).Checked());
}

TEST_F(SettingMenusTest, OhmRangesPerDivisionAreEighths)
{
    // The ohm caption needs the unit texts, so they are set up before the build and released at
    // the end of the test.
    InitUnitTexts();
    TFakeHideChannel *channel = CreateObject<TFakeHideChannel>();
    const TComPtr<IInterface> hold(channel->Self());
    channel->Set(chn::RangeCount, 1);
    // Unlike volts, ohms are divided by eight: 8000 Ω gives 1 kΩ/div. Coupling 16 is what makes
    // the channel an ohm channel here.
    channel->Set(chn::Ranges, std::int64_t{8000} << 32);
    channel->Set(chn::Coupling, 16);
    BuildInstrumentSettingMenu(Menu, channel, 10, true);
    EXPECT_EQ(Caption(Sub().Items(0)), " |1 kΩ/div");
    DoneUnitTexts();
}

TEST_F(SettingMenusTest, OpeningChecksTheChannelTriggersLevels)
{
    TFakeHideChannel *channel = CreateObject<TFakeHideChannel>();
    const TComPtr<IInterface> hold(channel->Self());
    struct TCase
    {
        std::int32_t Kind;
        TSettingIndex Index;
        double Ratio;
        std::int64_t Checked;
    };
    // A ratio is matched to its Tag in thousandths, so 0.75 checks 750. One that is not in the
    // list, such as 0.3, checks the dialog entry -1. The 0.05 case uses kind 8, whose list goes
    // down to 50.
    const TCase cases[] = {
        {7, TSettingIndex::si11, 0.75, 750},
        {7, TSettingIndex::si11, 0.3, -1},
        {8, TSettingIndex::si12, 0.05, 50},
        {9, TSettingIndex::si19, 0.125, 125},
        {10, TSettingIndex::si20, 0.2, -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        BuildTriggerSettingMenu(Menu, channel->Trigger(), c.Kind, true);
        // Set after the build, so the expected check mark can only come from opening.
        channel->Set(c.Index, Ratio(c.Ratio));
        Open();
        EXPECT_EQ(CheckedTag(Sub()), c.Checked);
    }
}

TEST_F(SettingMenusTest, CouplingRowsAreCheckedAtOnce)
{
    TFakeHideChannel *channel = CreateObject<TFakeHideChannel>();
    const TComPtr<IInterface> hold(channel->Self());
    // With the list of couplings unreadable, two rows are still expected, AC V and DC V, and one
    // of them is checked by the build itself, before any opening.
    channel->NextDevice.RefuseGet = {static_cast<int>(chn::Couplings)};
    channel->Set(chn::Coupling, 0);
    BuildInstrumentSettingMenu(Menu, channel, 8, true);
    TJxMenuItemEx &couplings = Sub();
    ASSERT_EQ(couplings.Count(), 2);
    EXPECT_EQ(Caption(couplings.Items(0)), "Coupling : AC V");
    EXPECT_TRUE(couplings.Items(0).Checked());
    EXPECT_EQ(static_cast<TIMenuItem &>(couplings.Items(0)).Name(), "CouplingItemACV");
    EXPECT_EQ(Caption(couplings.Items(1)), "Coupling : DC V");

    // Opening follows the coupling.
    channel->Set(chn::Coupling, 1);
    Open();
    EXPECT_EQ(CheckedTag(couplings), 0);
}

TEST_F(SettingMenusTest, OpeningChecksTheCurrentValues)
{
    struct TCase
    {
        const char *Name;
        std::int32_t Kind;
        TSettingIndex Index;
        std::int64_t Value;
        std::int64_t Checked;
    };
    // Each raw value is converted to the unit of the Tags and looked up; without a match the
    // dialog entry is checked. For the time-out, 5 << 31 is 2.5 s with 32 fraction bits, or 2500
    // ms, which is not listed, so -2000 is expected.
    const TCase cases[] = {
        {"pre-samples 0.333: the dialog", 1, trg::PreSamples, Ratio(0.333), -1},
        {"pre-samples 0.5", 1, trg::PreSamples, Ratio(0.5), 50},
        {"time-out -1 s", 4, trg::TimeOut, -(std::int64_t{1} << 32), -1000},
        {"time-out 2.5 s: the dialog", 4, trg::TimeOut, std::int64_t{5} << 31, -2000},
        {"hold-off -1", 2, trg::HoldOff, -1, -2},
        {"hold-off 0", 2, trg::HoldOff, 0, 0},
        {"hold-off 500: the dialog", 2, trg::HoldOff, 500, -1},
        {"delay 20 us", 3, trg::Delay, *FixedFromDouble(20e-6, FixedTimeBits), 20},
    };
    // The delay list ends at this maximum; at 0 it would have no entry for 20 µs.
    Bound->SetValue(trg::DelayMax, std::int64_t{1} << 40);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        BuildTriggerSettingMenu(Menu, Trigger(), c.Kind, true);
        Bound->SetValue(c.Index, c.Value);
        Open();
        EXPECT_EQ(CheckedTag(Sub()), c.Checked);
    }
}

TEST_F(SettingMenusTest, OpeningTheSourceMenuChecksTheChannelsInOR)
{
    // Each bit is one channel, so 0xF means channels 0 to 3. With all of them in OR and none in
    // AND the entry with Tag 102 is checked.
    Bound->SetValue(trg::Sources, 0xF);
    Bound->SetValue(trg::SourceOR, 0xF);
    Bound->SetValue(trg::SourceAND, 0);
    BuildTriggerSettingMenu(Menu, Trigger(), 5, true);
    TJxMenuItemEx &sources = Sub();
    EXPECT_EQ(Tags(sources), (std::vector<std::int64_t>{0, 1, 2, 3, 100, 101, 102, -1}));
    EXPECT_TRUE(sources.Items(4).IsSeparator());
    Open();
    EXPECT_EQ(CheckedTag(sources), 102);

    // Channels 1 and 3 together match neither a single channel nor one of the combined entries, so
    // the dialog entry is checked.
    Bound->SetValue(trg::SourceOR, 0b1010);
    Open();
    EXPECT_EQ(CheckedTag(sources), -1);
}

TEST_F(SettingMenusTest, AnAmpersandShowsAsItself)
{
    Bound->HasInputs = true;
    Bound->Inputs.emplace_back(new TFakeTriggerInputNamed());
    BuildTriggerSettingMenu(Menu, Trigger(), 5, true);
    EXPECT_EQ(Caption(Sub().Items(0)), "A&&B");
}

TEST_F(SettingMenusTest, APlainEntryWithoutBoundChildrenChangesNothing)
{
    TJxMenuItemEx plain;
    // The child has the group of a setting family but is not a TIMenuItem, so it has no object to
    // read from and its check mark must survive the click.
    auto child = std::make_unique<TJxMenuItemEx>();
    child->SetChecked(true);
    child->SetGroupIndex(setting_family::Mode);
    plain.Add(std::move(child));
    TMethods::ParentMenuClick(plain);
    EXPECT_TRUE(plain.Items(0).Checked());
}

TEST_F(SettingMenusTest, BuildsIntoAQMenuAddToOneModelUntilTheMenuIsCleared)
{
    // 64 is a power of two but no 1-2-5 step, so it appears in the first column alone and the
    // second starts at 50. In the QMenu the break becomes a separator and the column mark a tab.
    Bound->SetValue(ins::DataSizeMax, 64);
    QMenu menu;
    BuildInstrumentSettingQMenu(menu, Hold.Get(), 4, true);
    BuildTriggerSettingQMenu(menu, Trigger(), 1, true);
    TJxMenuItemEx &model = SettingMenuModelOf(menu);
    ASSERT_EQ(model.Count(), 2);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), QString("Record length"));
    QMenu *lengths = menu.actions()[0]->menu();
    ASSERT_NE(lengths, nullptr);
    QStringList shown;
    for (QAction *action : lengths->actions()) {
        shown << (action->isSeparator() ? QString("-") : action->text());
    }
    EXPECT_EQ(shown, (QStringList{" \t64 Sa", "-", " \t50 Sa", "Custom value..."}));

    // Clearing the menu must also reset the model behind it: the next build gives 12 entries,
    // eleven percentages and the dialog, not 12 on top of the earlier two.
    menu.clear();
    BuildTriggerSettingQMenu(menu, Trigger(), 1, /*makeSubItem=*/false);
    EXPECT_EQ(SettingMenuModelOf(menu).Count(), 12);
    ASSERT_EQ(menu.actions().size(), 12);
    EXPECT_EQ(menu.actions()[0]->text(), QString("0 %"));

    // The top menu checks its values as it opens.
    Bound->SetValue(trg::PreSamples, Ratio(0.2));
    // Without a sub item the values sit in the top menu, so that is the one to open. A ratio of
    // 0.2 is 20 %, the third action.
    menu.popup(QPoint());
    EXPECT_TRUE(menu.actions()[2]->isChecked());
    menu.close();
}

} // namespace
} // namespace kelvara
