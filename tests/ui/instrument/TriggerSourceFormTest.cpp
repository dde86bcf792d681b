/*
 * Tests the window in which a user picks the sources of a trigger, from its check boxes up to the
 * modal dialog. A mask selector holds one box for each source bit; a port panel joins an OR group,
 * an AND group and a third selector that switches the groups on and off. The dialog tests set a
 * callback beforehand that acts as the user while the window is open, and the fake device's values
 * and log then show what was written.
 */
#include "ui/instrument/TriggerSourceForm.h"

#include "SettingMenuFakes.h"
#include "instruments/trigger/TriggerTexts.h"
#include "support/ScriptedModalWindows.h"
#include "ui/base/QtTexts.h"
#include "ui/instrument/TIMenuItem.h"
#include "ui/instrument/TMaskSelector.h"
#include "ui/instrument/TMethods.h"
#include "ui/instrument/TPortPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TFakeBound;

TEST(TMaskSelector, OneLabelledBoxPerSourceBit)
{
    const std::int64_t sources = (std::int64_t{1} << 57) | 8;
    // The sources are bits 3 and 57, so the boxes get the tags 3 and 57 in rising order. The mask
    // 8 is bit 3 and ticks only the first.
    TMaskSelector selector(nullptr, sources, 8, true);
    ASSERT_EQ(selector.CheckCount(), 2);
    EXPECT_EQ(selector.CheckTag(0), 3);
    EXPECT_EQ(selector.CheckTag(1), 57);
    EXPECT_TRUE(selector.Check(0)->isChecked());
    EXPECT_FALSE(selector.Check(1)->isChecked());
    for (int i = 0; i < 2; ++i) {
        WideString text;
        TriggerSourceText(selector.CheckTag(i), text);
        EXPECT_EQ(FromQString(selector.CheckLabel(i)->text()), text);
    }
    EXPECT_EQ(selector.height(), 35);
    EXPECT_EQ(selector.GetInputHeights(1), 25);
    EXPECT_EQ(selector.GetInputHeights(2), -1);

    // Without sources the selector keeps the size it was made with.
    TMaskSelector empty(nullptr, 0, 0, true);
    EXPECT_EQ(empty.CheckCount(), 0);
}

TEST(TMaskSelector, OneChangeEventPerMaskChange)
{
    TMaskSelector selector(nullptr, 0xF, 1, false);
    int changes = 0;
    selector.OnMaskChange = [&](TMaskSelector &) { ++changes; };
    // Setting the mask it already has raises no event. Next 0xE, binary 1110, clears box 0 and
    // ticks boxes 1 to 3; clicking box 0 then adds bit 0 and gives 0xF.
    selector.SetMask(1);
    EXPECT_EQ(changes, 0);
    selector.SetMask(0xE);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(selector.Check(0)->isChecked());
    EXPECT_TRUE(selector.Check(3)->isChecked());
    // A box toggles exactly its own bit.
    selector.Check(0)->click();
    EXPECT_EQ(selector.Mask(), 0xF);
    EXPECT_EQ(changes, 2);
}

TEST(TMaskSelector, CornerDiameterFollowsTheHeight)
{
    TMaskSelector selector(nullptr, 1, 0, false);
    selector.resize(60, 40);
    EXPECT_EQ(selector.CornerDiameter(), 40);
    selector.resize(150, 100);
    EXPECT_EQ(selector.CornerDiameter(), 75);
}

TEST(TPortPanel, CombiningSelectorSwitchesGroups)
{
    // The last argument says which groups exist: 3 gives both and the selector that combines them,
    // while 2 gives only the AND group and no combining selector.
    TPortPanel panel(nullptr, 0xF, 1, 2, 3);
    ASSERT_TRUE(panel.OrMask() && panel.AndMask() && panel.LastOrMask());
    EXPECT_EQ(panel.LastOrMask()->CheckCount(), 2);
    panel.LastOrMask()->Check(0)->click();
    EXPECT_FALSE(panel.OrMask()->isEnabled());
    EXPECT_TRUE(panel.AndMask()->isEnabled());
    EXPECT_GT(panel.RequiredWidth(), panel.LastOrMask()->x());

    TPortPanel onlyAnd(nullptr, 0xF, 1, 2, 2);
    EXPECT_FALSE(onlyAnd.OrMask() || onlyAnd.LastOrMask());
    ASSERT_TRUE(onlyAnd.AndMask());
    EXPECT_EQ(onlyAnd.AndMask()->y(), 10);
}

class TriggerSourceWindow : public ::testing::Test
{
protected:
    TriggerSourceWindow()
        : Bound(CreateObject<TFakeBound>())
        , Hold(Bound->Self())
    {
        Bound->SetValue(TSettingIndex::si8, 0xF);
        Bound->SetValue(TSettingIndex::si6, 1);
        Bound->SetValue(TSettingIndex::si7, 6);
    }
    bool MasksWritten() const
    {
        for (const std::string &line : Bound->Device.Log) {
            // rfind at position 0 tests how the line starts, so a put of any value to setting 6 or
            // 7 counts.
            if (line.rfind("put 6", 0) == 0 || line.rfind("put 7", 0) == 0) {
                return true;
            }
        }
        return false;
    }

    // Hold keeps the reference to the fake and is initialised from Bound, so Bound must be
    // declared first.
    TFakeBound *Bound;
    TComPtr<IInterface> Hold;
    testing::TScriptedModalWindows Windows;
};

TEST_F(TriggerSourceWindow, OkWritesTheGroupsSwitchedOn)
{
    Windows.OnTriggerSourceForm = [](TTriggerSourceForm &form) {
        EXPECT_EQ(form.PortPanel().OrMask()->Mask(), 1);
        EXPECT_EQ(form.PortPanel().AndMask()->Mask(), 6);
        // The AND mask goes from 6, binary 0110, to 1110, which is 14. Box 0 of the combining
        // selector switches the OR group off, so its mask is written as 0 instead of staying 1.
        form.PortPanel().AndMask()->Check(3)->click();
        form.PortPanel().LastOrMask()->Check(0)->click();
        form.OkButton().click();
    };
    EXPECT_EQ(ShowTriggerSourceDialog(Hold.Get(), 300, 200), mrOk);
    EXPECT_EQ(Bound->Value(TSettingIndex::si6), 0);
    EXPECT_EQ(Bound->Value(TSettingIndex::si7), 0xE);
    // OR first, then AND.
    const auto &log = Bound->Device.Log;
    const auto orPut = std::find(log.begin(), log.end(), "put 6=0");
    ASSERT_NE(orPut, log.end());
    EXPECT_NE(std::find(orPut, log.end(), "put 7=14"), log.end());
}

TEST_F(TriggerSourceWindow, SourceMenuDialogEntryOpensTheWindow)
{
    Windows.OnTriggerSourceForm = [](TTriggerSourceForm &form) {
        EXPECT_NE(form.windowTitle().indexOf(QStringLiteral("Fake scope")), -1);
        form.CancelButton().click();
    };
    TIMenuItem item;
    item.Tag = -1;
    item.SetIFace(Hold.Get());
    TMethods::TriggerSourceChange(item);
    EXPECT_EQ(Windows.Shown, 1);
    EXPECT_FALSE(MasksWritten());
}

TEST_F(TriggerSourceWindow, TriggerEndingCancelsTheWindow)
{
    Windows.OnTriggerSourceForm = [this](TTriggerSourceForm &form) {
        // The trigger ends while the window is open, so the result is mrCancel even though OK is
        // clicked afterwards.
        Bound->HideNotify();
        // Whatever the user does next writes nothing.
        form.OkButton().click();
    };
    EXPECT_EQ(ShowTriggerSourceDialog(Hold.Get(), 300, 200), mrCancel);
    EXPECT_FALSE(MasksWritten());
}

TEST_F(TriggerSourceWindow, RefusedObjectsGetNoWindow)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TFakeBound &)> Prepare;
    };
    // Setting 1 holds one bit for each writable setting; ~0xC0 clears bits 6 and 7, the OR and AND
    // masks.
    const TCase cases[] = {
        {"not an instrument", [](TFakeBound &b) { b.IsInstrument = false; }},
        {"not a trigger", [](TFakeBound &b) { b.IsTrigger = false; }},
        {"source masks not writable",
         [](TFakeBound &b) { b.Device.Values[1] = ~std::int64_t{0xC0}; }},
    };
    for (const TCase &c : cases) {
        auto *bound = CreateObject<TFakeBound>();
        const TComPtr<IInterface> hold(bound->Self());
        c.Prepare(*bound);
        EXPECT_EQ(ShowTriggerSourceDialog(hold.Get(), 300, 200), mrCancel) << c.Name;
    }
    EXPECT_EQ(Windows.Shown, 0);
}

TEST_F(TriggerSourceWindow, UnreadableMaskLeavesItsSelectorOut)
{
    Bound->Device.RefuseGet.insert(6);
    // The form is created without being run as a dialog. With setting 6 unreadable the OR group is
    // left out, and with one group there is nothing to combine.
    const auto form = CreateTriggerSourceForm(Hold.Get(), 300, 200);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->PortPanel().OrMask() || form->PortPanel().LastOrMask());
    EXPECT_TRUE(form->PortPanel().AndMask());
    EXPECT_GE(form->width(), form->PortPanel().RequiredWidth());
}

} // namespace
} // namespace kelvara
