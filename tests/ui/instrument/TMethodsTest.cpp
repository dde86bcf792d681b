/*
 * Runs the setting menu handlers against fakes that store values by setting index and log each
 * access. Click hands a handler a temporary entry bound to the fake, and the tests compare the
 * stored value with the one the tag stands for. SettingMenuDialogs adds scripted dialogs and a
 * settings file in a temporary folder, for tags that ask for a typed value. The last two tests use
 * fakes of their own: a driver with special functions, and a combined instrument whose members are
 * moved to the device list.
 */
#include "ui/instrument/TMethods.h"

#include "SettingMenuFakes.h"
#include "common/AppIni.h"
#include "foundation/TObjectRef.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "support/ScriptedDialogs.h"
#include "support/SpecialFunctionFakes.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TEditFormMultiKnd.h"
#include "ui/base/TObjectSelectFrm.h"
#include "ui/instrument/TIMenuItem.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kelvara {
namespace {

using test::TFakeBound;
using test::TFakeCombi;
using test::TFakeTriggerInput;
using THandler = void (*)(TJxMenuItemEx &);

// One fake instrument with its trigger, and the entry that clicks on it.
class SettingMenuMethods : public ::testing::Test
{
protected:
    // Bound is declared before Hold, which is taken from it and then keeps the fake alive.
    SettingMenuMethods()
        : Bound(CreateObject<TFakeBound>())
        , Hold(Bound->Self())
    {}

    // The handler is called directly with an entry that belongs to no menu, so anything it needs
    // must come from tag, group and interface.
    void Click(THandler handler, std::int64_t tag, std::int32_t group = 0)
    {
        TIMenuItem item;
        item.Tag = tag;
        item.SetGroupIndex(group);
        item.SetIFace(Hold.Get());
        handler(item);
    }
    // Keeps the log lines that begin with "put ", so an empty result means that nothing was
    // written, even if settings were read.
    std::vector<std::string> Puts() const
    {
        std::vector<std::string> puts;
        for (const std::string &line : Bound->Device.Log) {
            if (line.rfind("put ", 0) == 0) {
                puts.push_back(line);
            }
        }
        return puts;
    }

    TFakeBound *Bound;
    TComPtr<IInterface> Hold;
};

TEST_F(SettingMenuMethods, DirectWritesPerFamilyAndTag)
{
    // Turns a ratio into the fixed-point form of the settings, with FixedFineBits bits after the
    // point.
    const auto ratio = [](double r) { return *FixedFromDouble(r, FixedFineBits); };
    struct TCase
    {
        const char *Name;
        THandler Handler;
        std::int64_t Tag;
        TSettingIndex Index;
        std::int64_t Expected;
    };
    // Tags are converted, each family in its own way. Time-outs are in milliseconds and stored
    // with 32 fraction bits, so -1000 becomes -1 s, which is -(1 << 32). The pre-trigger tag is in
    // percent and the delay tag in microseconds. Hold-off tag -2 stores -1, because tag -1 opens
    // the dialog. Trigger kind 2 is stored as 4 and condition 1 as 2, while counts and lengths go
    // in unchanged.
    const TCase cases[] = {
        {"time-out without limit",
         &TMethods::TimeOutChange,
         -1000,
         TSettingIndex::si5,
         -(std::int64_t{1} << 32)},
        {"time-out 10 ms",
         &TMethods::TimeOutChange,
         10,
         TSettingIndex::si5,
         *FixedFromDouble(0.01, 32)},
        {"hold-off off", &TMethods::HoldOffChange, 0, TSettingIndex::si14, 0},
        {"hold-off -1", &TMethods::HoldOffChange, -2, TSettingIndex::si14, -1},
        {"pre-trigger 30 %", &TMethods::PreSamplesChange, 30, TSettingIndex::si3, ratio(0.3)},
        {"delay 20 us",
         &TMethods::TriggerDelayChange,
         20,
         TSettingIndex::si17,
         *FixedFromDouble(20e-6, 40)},
        {"trigger kind 2", &TMethods::TriggerKindChange, 2, TSettingIndex::si9, 4},
        {"trigger condition 1", &TMethods::TriggerConditionChange, 1, TSettingIndex::si21, 2},
        {"channel count", &TMethods::ChannelCountChange, 3, TSettingIndex::si2, 3},
        {"block mode", &TMethods::ModeChange, 1, TSettingIndex::si5, 2},
        {"internal clock", &TMethods::ClockChange, 1, TSettingIndex::si20, 2},
        {"record length", &TMethods::DataSizeChange, 5000, TSettingIndex::si15, 5000},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // No case expects 77, so a handler that writes nothing fails, even where the expected
        // value is 0.
        Bound->SetValue(c.Index, 77);
        Click(c.Handler, c.Tag);
        EXPECT_EQ(Bound->Value(c.Index), c.Expected);
    }
}

TEST_F(SettingMenuMethods, ListEntriesCopyTheirListValue)
{
    // The fake answers a list read of index i with the stored list value, so the entry's
    // index reaches the read and its answer the setting.
    Bound->SetValue(TSettingIndex::si13, 123456);
    Click(&TMethods::SampleFreqChange, 2);
    // The list is read through si13 and the chosen value lands in si12. The log check below proves
    // that the list was asked.
    EXPECT_EQ(Bound->Value(TSettingIndex::si12), 123456);
    EXPECT_NE(std::find(Bound->Device.Log.begin(), Bound->Device.Log.end(), "get 13"),
              Bound->Device.Log.end());
}

TEST_F(SettingMenuMethods, TimeBaseEntriesGoThroughTheTimeBase)
{
    struct TCase
    {
        THandler Handler;
        std::int64_t Tag;
        double Seconds;
    };
    // The tag holds the digit in its upper part and a signed 16-bit power of ten in the lower 16
    // bits. 0xFFFA is -6, so the first tag means 5e-6 s, and 2 << 16 has the power 0 and means 2
    // s. Time per division is multiplied by ten divisions, which turns 5e-6 into 5e-5.
    const TCase cases[] = {
        {&TMethods::MeasurementTimeChange, (5 << 16) | 0xFFFA, 5e-6},
        {&TMethods::MeasurementTimeChange, 2 << 16, 2.0},
        {&TMethods::TimePerDivChange, (5 << 16) | 0xFFFA, 5e-5},
    };
    for (const TCase &c : cases) {
        Click(c.Handler, c.Tag);
        // To the setting's resolution of 2^-40 s.
        EXPECT_NEAR(
            FixedToDouble(Bound->Value(TSettingIndex::si25), 40), c.Seconds, std::ldexp(1.0, -40))
            << c.Tag;
    }
}

TEST_F(SettingMenuMethods, TriggerSourcesWithInputsUnderOneHold)
{
    for (int i = 0; i < 3; ++i) {
        Bound->Inputs.emplace_back(new TFakeTriggerInput());
    }
    // Slot 2 of a trigger input tells whether the input is in use.
    const auto used = [&] {
        std::vector<std::int64_t> values;
        for (const auto &input : Bound->Inputs) {
            values.push_back(input->Device.Values[2]);
        }
        return values;
    };
    struct TCase
    {
        std::int64_t Tag;
        std::int64_t OR;
        std::int64_t AND;
        std::vector<std::int64_t> Used;
    };
    // Tag 7 sets bit 7 of the OR mask, which is 0x80. Tag 101 fills the AND mask and tag 104 the
    // OR mask, the latter with all inputs in use. Tag 202 takes input 2 alone: it clears the low
    // bits of both masks but keeps bits 60 and 58. It follows 104 so that the inputs switched on
    // there have to be switched off again.
    const TCase cases[] = {
        {7, 0x80, 0, {0, 0, 0}},
        {101, 0, 0xFFFFFFFF, {0, 0, 0}},
        {104, -1, 0, {1, 1, 1}},
        {202, std::int64_t{1} << 60, std::int64_t{1} << 58, {0, 0, 1}},
    };
    for (const TCase &c : cases) {
        // Each mask starts with one high bit and some low bits, so a case shows which part the
        // handler keeps and which it replaces.
        Bound->SetValue(TSettingIndex::si6, (std::int64_t{1} << 60) | 5);
        Bound->SetValue(TSettingIndex::si7, (std::int64_t{1} << 58) | 2);
        test::TChangeLog changes;
        // Added after both masks are seeded, so the log holds just the changes that come from the
        // click.
        Bound->Next->AddChangeHandler(changes.Handler());
        Click(&TMethods::TriggerSourceChange, c.Tag);
        Bound->Next->RemoveChangeHandler(changes.Handler());
        EXPECT_EQ(Bound->Value(TSettingIndex::si6), c.OR) << c.Tag;
        EXPECT_EQ(Bound->Value(TSettingIndex::si7), c.AND) << c.Tag;
        EXPECT_EQ(used(), c.Used) << c.Tag;
        // Held for the whole write: one delivery with both masks.
        ASSERT_EQ(changes.Masks.size(), 1U) << c.Tag;
        // 0xC0 is bit 6 and bit 7, one for each of the settings si6 and si7.
        EXPECT_EQ(changes.Masks[0] & 0xC0, 0xC0U) << c.Tag;
    }
}

TEST_F(SettingMenuMethods, RefusedSendersAndObjects)
{
    // An entry that is no TIMenuItem has no interface to act on, and the handlers refuse it with
    // an exception instead of ignoring it.
    TJxMenuItemEx plain;
    EXPECT_THROW(TMethods::TimeOutChange(plain), EInvalidCast);
    EXPECT_THROW(TMethods::TriggerSourceChange(plain), EInvalidCast);

    // Without the family's interface nothing is written.
    Bound->IsTrigger = false;
    Click(&TMethods::TimeOutChange, 10);
    Click(&TMethods::TriggerSourceChange, 3);
    // Put back so that the next two clicks fail for want of the instrument interface alone.
    Bound->IsTrigger = true;
    Bound->IsInstrument = false;
    Click(&TMethods::ChannelCountChange, 2);
    Click(&TMethods::MeasurementTimeChange, 2 << 16);
    EXPECT_TRUE(Puts().empty());
}

TEST_F(SettingMenuMethods, CloseInstrumentAnnouncesTheEnd)
{
    int hides = 0;
    Bound->OnHideNotify = [&] { ++hides; };
    Click(&TMethods::CloseInstrument, 0);
    EXPECT_EQ(hides, 1);
    // The fixture's last release announces the end once more, after `hides` is gone.
    Bound->OnHideNotify = nullptr;
}

// The value dialogs, answered by a script, with the settings file in a temporary folder.
class SettingMenuDialogs : public SettingMenuMethods
{
protected:
    // The file is written before its name is set, so the stored kind 2 is there to be read. The
    // fake gets 1000 samples, a frequency of 1 MHz with 24 fraction bits, and a pre-trigger part
    // of 0.25; the expected dialog texts follow from these.
    SettingMenuDialogs()
    {
        testing::TTemporaryFolder::WriteFile(Folder / "Kelvara.ini",
                                             "[Input kinds]\nPresamples=2\n");
        SetAppIniFileName(Utf8ToWide((Folder / "Kelvara.ini").string()));
        Bound->SetValue(TSettingIndex::si15, 1000);
        Bound->SetValue(TSettingIndex::si12, std::int64_t{1000000} << 24);
        Bound->SetValue(TSettingIndex::si3, *FixedFromDouble(0.25, FixedFineBits));
    }
    // Runs before the members are destroyed, so Folder still exists when the settings are
    // finalized.
    ~SettingMenuDialogs() override { FinalizeAppIni(); }

    // Reads the file from disk again on each call, so it shows what has really been saved.
    std::string IniText() const
    {
        std::ifstream file(Folder / "Kelvara.ini");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    testing::TTemporaryFolder Folder;
    testing::TScriptedDialogs Dialogs;
};

TEST_F(SettingMenuDialogs, PreSamplesInTheStoredKind)
{
    std::int32_t openedKind = -1;
    WideString openedText;
    Dialogs.OnEditForm = [&](TEditForm &form) {
        auto &kinds = dynamic_cast<TEditFormMultiKnd &>(form);
        openedKind = kinds.CurrentKind();
        openedText = kinds.EditText;
        // The kind is set before the text, because a change of kind converts the text that is in
        // the field.
        kinds.SetCurrentKind(1);
        kinds.EditText = u"50";
        return kinds.OKClicked() ? mrOk : mrCancel;
    };
    Click(&TMethods::PreSamplesChange, -1);
    EXPECT_EQ(openedKind, 2);
    // A quarter of 1000 samples at 1 MHz.
    EXPECT_DOUBLE_EQ(StrToFloat(openedText), 250e-6);
    // Kind 1 counts samples: 50 of 1000 is a ratio of 0.05. Confirming the dialog also stores the
    // kind that was used.
    EXPECT_EQ(Bound->Value(TSettingIndex::si3), *FixedFromDouble(0.05, FixedFineBits));
    EXPECT_NE(IniText().find("Presamples=1"), std::string::npos);
}

TEST_F(SettingMenuDialogs, CancelWritesNothing)
{
    int shown = 0;
    Dialogs.OnEditForm = [&](TEditForm &) {
        ++shown;
        return mrCancel;
    };
    // These tags open the dialogs. Time-out uses -2000 for it, since -1000 already stands for
    // waiting without limit.
    Click(&TMethods::PreSamplesChange, -1);
    Click(&TMethods::TimeOutChange, -2000);
    Click(&TMethods::HoldOffChange, -1);
    Click(&TMethods::DataSizeChange, -1);
    Click(&TMethods::TriggerDelayChange, -1);
    EXPECT_EQ(shown, 5);
    EXPECT_TRUE(Puts().empty());
    EXPECT_NE(IniText().find("Presamples=2"), std::string::npos);
}

TEST_F(SettingMenuDialogs, TypedValuesAreWritten)
{
    struct TCase
    {
        const char *Name;
        THandler Handler;
        std::int64_t Tag;
        const char16_t *Typed;
        TSettingIndex Index;
        std::int64_t Expected;
    };
    Bound->SetValue(TSettingIndex::si16, 100000);
    // Time-outs are typed in seconds and stored with 32 fraction bits: 2.5 * 2^32 is 5 * 2^31. A
    // negative time such as -0.5 is stored as -1 s, the same value as the menu's entry without
    // limit.
    const TCase cases[] = {
        {"time-out",
         &TMethods::TimeOutChange,
         -2000,
         u"2.5",
         TSettingIndex::si5,
         std::int64_t{5} << 31},
        {"time-out below 0 waits",
         &TMethods::TimeOutChange,
         -2000,
         u"-0.5",
         TSettingIndex::si5,
         -(std::int64_t{1} << 32)},
        {"record length", &TMethods::DataSizeChange, -1, u"2000", TSettingIndex::si15, 2000},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The script refers to the case of this pass, so it is replaced on each pass before the
        // click.
        Dialogs.OnEditForm = [&](TEditForm &form) {
            form.EditText = c.Typed;
            return form.OKClicked() ? mrOk : mrCancel;
        };
        Click(c.Handler, c.Tag);
        EXPECT_EQ(Bound->Value(c.Index), c.Expected);
    }
}

TEST(SettingMenuSpecial, FunctionAndSegmentSettingsOfADriver)
{
    testing::TScriptedDialogs dialogs;
    const TComPtr<test::TFakeSpecialHW> special(CreateObject<test::TFakeSpecialHW>());
    test::TFakeSpecialSettings &settings = *special->Settings;
    settings.Offered = {5, 7};
    settings.Current = 7;
    // Mask 0x30 has bits 4 and 5 set. The lowest is bit 4, so the segment count lives in setting
    // 4, which holds 12. The second mask is 0 and names no setting.
    settings.SegmentMasks = {{1, 0x30}, {2, 0}};
    settings.Values = {{4, 12}};
    TIMenuItem item;
    item.SetIFace(static_cast<ISpecialHW *>(special.Get()));

    dialogs.OnSpecialHEXForm = [](QDialog &) { return mrOk; };
    TMethods::InstrumentSetHEX(item);
    // The dialog is confirmed untouched, so the current function 7 is chosen again, although 5 is
    // offered first.
    EXPECT_EQ(settings.Chosen, std::vector<std::uint16_t>{7});

    // The lowest bit of the segment count's mask names its setting.
    WideString shown;
    dialogs.OnEditForm = [&](TEditForm &form) {
        shown = form.EditText;
        form.EditText = u"20";
        return form.OKClicked() ? mrOk : mrCancel;
    };
    TMethods::InstrumentSegmentCount(item);
    EXPECT_EQ(shown, u"12");
    EXPECT_EQ(settings.Values[4], 20);
    // Without a segment size setting no dialog opens.
    dialogs.OnEditForm = nullptr;
    TMethods::InstrumentSegmentSize(item);
}

TEST(SettingMenuExtract, CheckedMembersGoToTheDeviceList)
{
    testing::TScriptedDialogs dialogs;
    auto *combi = CreateObject<TFakeCombi>();
    const TComPtr<IInterface> combiHold(combi->Self());
    for (int i = 0; i < 2; ++i) {
        auto *member = CreateObject<TFakeBound>();
        combi->Members.emplace_back(member);
        // The combination lets go of a member that ends: the handler must hold its own
        // references.
        member->OnHideNotify = [combi, member] {
            // The list holds IInstrument pointers, so the member is converted to that interface
            // before the addresses are compared.
            std::erase_if(combi->Members, [member](const TComPtr<IInstrument> &m) {
                return m.Get() == static_cast<IInstrument *>(member);
            });
        };
    }
    bool combiHidden = false;
    // Watches the combination and raises the flag when it hides. The watcher is freed by hand
    // further down, while the flag and its receiver still exist.
    TObjectRef *watch = new TObjectRef(combiHold.Get());
    struct THidden
    {
        bool &Flag;
        void Hiding(TObject *) { Flag = true; }
    } hidden{combiHidden};
    watch->OnObjectHiding = TNotifyEvent(&hidden, &THidden::Hiding);
    dialogs.OnObjectSelect = [](TObjectSelectFrm &picker) {
        EXPECT_EQ(picker.ListView().size(), 2U);
        picker.SetChecked(0, true);
        picker.SetChecked(1, true);
        return mrOk;
    };
    TIMenuItem item;
    item.SetIFace(combiHold.Get());
    TMethods::ExtractInstrument(item);
    // Both members must reach the device list although the combination drops them on the way. One
    // update and one end are expected for the whole step, not one for each member.
    EXPECT_EQ(GetDeviceList().Count(), 2);
    EXPECT_TRUE(combi->Members.empty());
    EXPECT_EQ(combi->Updates, 1);
    EXPECT_EQ(combi->Ends, 1);
    EXPECT_TRUE(combiHidden);
    watch->Free();
    // The device list is shared beyond this test, so it is emptied here, while combiHold still
    // keeps alive the combination that the members' callbacks use.
    FreeDeviceList();
}

} // namespace
} // namespace kelvara
