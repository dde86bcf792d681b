/*
 * Runs the setting menu handlers and their value dialogs against a demonstration oscilloscope and
 * reads the result back from its settings. Click calls a handler directly with a temporary entry,
 * whose tag carries the choice and whose interface names the channel or the scope. Tag -1 opens a
 * dialog in the handlers tested here, and a script or a real Qt window answers it. Tests that
 * depend on stored input kinds first point the application settings at a temporary folder and
 * finalize them before that folder goes.
 */
#include "common/AppIni.h"
#include "foundation/IJxProperty.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/valid/TimeBase.h"
#include "platform/rtl/NumberFormat.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "support/WhenModalOpens.h"
#include "ui/base/PropertyValueEditing.h"
#include "ui/base/TEditFormMultiKnd.h"
#include "ui/base/TQtDialogs.h"
#include "ui/instrument/TIMenuItem.h"
#include "ui/instrument/TMethods.h"
#include "ui/instrument/core/SettingMenuRules.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Channel entries on the demonstration oscilloscope, whose settings validate what they
// are given.
class SettingMenuOnDemo : public test::DemoScopeFixture
{
protected:
    // Channel is a plain pointer into the scope, so MakeScope has to come first and the scope has
    // to outlive its use.
    SettingMenuOnDemo()
    {
        MakeScope(u"CS31");
        Channel = Scope->ChannelObject(0)->Self();
    }
    // The entry lives just for the call, as no menu is needed: the handler reads tag, group and
    // interface from its sender. A null bound means the first channel.
    void Click(void (*handler)(TJxMenuItemEx &),
               std::int64_t tag,
               std::int32_t group = 0,
               IInterface *bound = nullptr)
    {
        TIMenuItem item;
        item.Tag = tag;
        item.SetGroupIndex(group);
        item.SetIFace(bound != nullptr ? bound : Channel);
        handler(item);
    }
    // The record spans ten divisions, so the time per division is samples / (frequency * 10). A
    // record of 20 µs gives 2 µs.
    double TimePerDiv()
    {
        return static_cast<double>(Instrument().GetDataSize())
               / (Instrument().GetSampleFrequency() * 10);
    }
    // Reads from the trigger object behind the channel's trigger interface. A negative result
    // means the read failed, which is reported while the value stays 0.
    std::int64_t TriggerValue(TSettingIndex index)
    {
        std::int64_t value = 0;
        EXPECT_GE(Query<IChannelTrigger>(Channel)->GetNext()->Get(index, value), 0);
        return value;
    }

    IInterface *Channel = nullptr;
};

TEST_F(SettingMenuOnDemo, RangeEntriesPickAListRangeOrToggleAutomaticRanging)
{
    TChannelSettings &settings = ChannelSettings(0);
    // Tag 0 toggles automatic ranging, so two clicks must lead back to the starting state whatever
    // that was.
    const bool automatic = settings.GetAutoRanging();
    Click(&TMethods::RangeChange, 0);
    EXPECT_NE(settings.GetAutoRanging(), automatic);
    Click(&TMethods::RangeChange, 0);
    EXPECT_EQ(settings.GetAutoRanging(), automatic);

    // Tags above 0 count the list ranges from 1: tag 2 picks the range at index 1.
    Click(&TMethods::RangeChange, 2);
    EXPECT_EQ(settings.GetRange(), settings.GetRanges(1));
}

TEST_F(SettingMenuOnDemo, LevelsInPerMilleAndInTheChannelsUnit)
{
    // The tag is the level in per mille of the range, so 250 is stored as the ratio 0.25. Group 9
    // goes with the level that is read back from si11.
    Click(&TMethods::TriggerLevelChange, 250, 9);
    EXPECT_EQ(TriggerValue(TSettingIndex::si11), *FixedFromDouble(0.25, FixedFineBits));

    testing::TTemporaryFolder folder;
    // The stored kind 1 makes the dialog open in the channel's unit instead of in percent.
    testing::TTemporaryFolder::WriteFile(folder / "Kelvara.ini",
                                         "[Input kinds]\nTrigger level=1\n");
    SetAppIniFileName(Utf8ToWide((folder / "Kelvara.ini").string()));
    double low = 0;
    double high = 0;
    GetChannelValueRange(ChannelSettings(0), low, high);
    testing::TScriptedDialogs dialogs;
    WideString opened;
    dialogs.OnEditForm = [&](TEditForm &form) {
        auto &kinds = dynamic_cast<TEditFormMultiKnd &>(form);
        EXPECT_EQ(kinds.CurrentKind(), 1);
        opened = form.EditText;
        // Three quarters of the way up the range, written in the channel's unit. For a range of -4
        // to 4 that would be -4 + 0.75 * 8 = 2.
        form.EditText = FloatToStr(low + 0.75 * (high - low));
        return form.OKClicked() ? mrOk : mrCancel;
    };
    Click(&TMethods::TriggerLevelChange, -1, 9);
    // Opened at a quarter of the range, in the channel's unit.
    EXPECT_NEAR(StrToFloat(opened), low + 0.25 * (high - low), (high - low) * 1e-9);
    EXPECT_NEAR(FixedToDouble(TriggerValue(TSettingIndex::si11), FixedFineBits), 0.75, 1e-9);
    // Done while the temporary folder still exists, since the folder goes at the end of the scope.
    FinalizeAppIni();
}

// The channel's trigger level in percent of the range, typed in the channel's own range
// instead: the value moves with the choice of range.
TEST_F(SettingMenuOnDemo, LevelDialogConvertsTheValueIntoTheChosenRange)
{
    // This range runs from -4 V to 4 V, and the expected texts below rest on it.
    ChannelSettings(0).SetRange(4);
    Click(&TMethods::TriggerLevelChange, 250, 9);
    testing::TTemporaryFolder folder;
    SetAppIniFileName(Utf8ToWide((folder / "Kelvara.ini").string()));
    const TComPtr<IJxProperty> level =
        Query<IJxProperty>(Scope->ChannelObject(0)->InterfaceItems().InterfaceItemOf("Level"));
    ASSERT_NE(level, nullptr);
    testing::TScriptedDialogs dialogs;
    std::vector<WideString> captions;
    std::vector<WideString> texts;
    dialogs.OnEditForm = [&](TEditForm &form) {
        auto &kinds = dynamic_cast<TEditFormMultiKnd &>(form);
        for (std::int32_t k = 0; k < kinds.KindCount(); ++k) {
            captions.push_back(kinds.KindCaption(k));
        }
        texts.push_back(form.EditText);
        // Goes to volts, back to percent and to volts again, to show that the text is converted
        // each time the kind changes.
        kinds.SetCurrentKind(1);
        texts.push_back(form.EditText);
        kinds.SetCurrentKind(0);
        texts.push_back(form.EditText);
        kinds.SetCurrentKind(1);
        form.EditText = u"2 V";
        return form.OKClicked() ? mrOk : mrCancel;
    };
    EXPECT_TRUE(EditPropertyValue(level.Get()));
    EXPECT_EQ(captions, (std::vector<WideString>{u"0 .. 100 [%]", u"-4 .. 4 [V]"}));
    // 25 % of the 8 V span lies at -4 + 2 = -2 V. The text opens as "25.00" but comes back from
    // the conversion as "25 %", so the two forms differ on purpose. The typed 2 V is (2 + 4) / 8 =
    // 0.75 of the range.
    EXPECT_EQ(texts, (std::vector<WideString>{u"25.00", u"-2 V", u"25 %"}));
    EXPECT_NEAR(FixedToDouble(TriggerValue(TSettingIndex::si11), FixedFineBits), 0.75, 1e-9);
    FinalizeAppIni();
}

// The Time/div field of the value dialog opens with the value as the menu shows it, and takes
// it back typed either way.
TEST_F(SettingMenuOnDemo, TimePerDivisionFieldShowsTheMenusTextAndTakesEitherForm)
{
    IInterface *scope = Scope->Self();
    Click(&TMethods::TimePerDivChange, MenuTimeTag(2, -6), 0, scope);
    ASSERT_NEAR(TimePerDiv(), 2e-6, 1e-12);

    TQtDialogs qtDialogs;
    // The real Qt dialogs replace the current provider. The old one has to be put back before
    // qtDialogs goes out of scope.
    TDialogProvider *before = SetDialogProvider(&qtDialogs);
    for (const QString &typed : {QStringLiteral("2E-6"), QStringLiteral("2 \u00B5s")}) {
        SCOPED_TRACE(typed.toStdString());
        // Starts each pass at 5 µs, so that the typed 2 µs is a change and cannot be left over
        // from the pass before.
        Click(&TMethods::TimePerDivChange, MenuTimeTag(5, -6), 0, scope);
        QString opened;
        // The click further down does not return while the modal dialog is open, so the code that
        // answers the dialog has to be in place first.
        testing::TWhenModalOpens when([&](QWidget &window) {
            auto *edit = window.findChild<QLineEdit *>();
            QPushButton *ok = nullptr;
            for (QPushButton *button : window.findChildren<QPushButton *>()) {
                // The OK button is found as the default button, which does not depend on its
                // caption.
                ok = button->isDefault() ? button : ok;
            }
            if (edit == nullptr || ok == nullptr) {
                ADD_FAILURE() << "no field or OK button";
                // Closes the dialog so that the waiting click can return and the test fails
                // instead of hanging.
                window.close();
                return;
            }
            opened = edit->text();
            edit->setText(typed);
            ok->click();
        });
        Click(&TMethods::TimePerDivChange, -1, 0, scope);
        EXPECT_EQ(when.Opened, 1);
        EXPECT_EQ(opened.toStdString(), "5 \u00B5s");
        EXPECT_NEAR(TimePerDiv(), 2e-6, 1e-12);
    }
    SetDialogProvider(before);
}

// The graph's time axis offers the instrument's measurement time: its dialog opens with the
// time as menus show it, in seconds or per division, and keeps the time on OK as it opened.
TEST_F(SettingMenuOnDemo, MeasurementTimeDialogShowsTheTimeWithItsUnit)
{
    testing::TTemporaryFolder folder;
    SetAppIniFileName(Utf8ToWide((folder / "Kelvara.ini").string()));
    const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(Scope->Self());
    ASSERT_NE(items, nullptr);
    const TComPtr<IJxProperty> time =
        Query<IJxProperty>(FindInterfaceItem(items.Get(), "MeasurementTime").Get());
    ASSERT_NE(time, nullptr);
    Click(&TMethods::TimePerDivChange, MenuTimeTag(2, -6), 0, Scope->Self());
    const double before = TimePerDiv();
    ASSERT_NEAR(before, 2e-6, 1e-12);
    testing::TScriptedDialogs dialogs;
    std::vector<WideString> texts;
    dialogs.OnEditForm = [&](TEditForm &form) {
        auto &kinds = dynamic_cast<TEditFormMultiKnd &>(form);
        texts.push_back(form.EditText);
        kinds.SetCurrentKind(1);
        texts.push_back(form.EditText);
        // Returns to the kind the dialog opened with, so that OK confirms the time through the
        // same kind.
        kinds.SetCurrentKind(0);
        return form.OKClicked() ? mrOk : mrCancel;
    };
    EXPECT_TRUE(EditPropertyValue(time.Get()));
    // Ten divisions of 2 µs make a measurement time of 20 µs.
    EXPECT_EQ(texts, (std::vector<WideString>{u"20 \u00B5s", u"2 \u00B5s/div"}));
    // Compared exactly, not nearly: confirming an untouched value must not shift it through
    // rounding in its text.
    EXPECT_EQ(TimePerDiv(), before);
    EXPECT_TRUE(dialogs.Messages.empty());

    // Typed back with or without the blank, per division too.
    for (const std::u16string_view typed : {u"50\u00B5s", u"5 \u00B5s/div"}) {
        SCOPED_TRACE(WideToUtf8(typed));
        // Sets 2 µs per division again, so that each typed form has to bring about the 5 µs
        // itself.
        Click(&TMethods::TimePerDivChange, MenuTimeTag(2, -6), 0, Scope->Self());
        dialogs.OnEditForm = [&](TEditForm &form) {
            // A text per division needs the matching kind chosen first, and the text is set after
            // it because a change of kind rewrites the field.
            if (typed.ends_with(u"div")) {
                dynamic_cast<TEditFormMultiKnd &>(form).SetCurrentKind(1);
            }
            form.EditText = WideString(typed);
            return form.OKClicked() ? mrOk : mrCancel;
        };
        EXPECT_TRUE(EditPropertyValue(time.Get()));
        // Both forms mean the same time: 50 µs over ten divisions is 5 µs per division.
        EXPECT_NEAR(TimePerDiv(), 5e-6, 1e-12);
    }
    FinalizeAppIni();
}

} // namespace
} // namespace kelvara
