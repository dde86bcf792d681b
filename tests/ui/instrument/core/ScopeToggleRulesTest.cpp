/*
 * Checks the rules of the toggle buttons: simple on/off settings such as auto ranging, and the
 * buttons that choose between DC and AC coupling. A change function gets a mask of what has
 * changed and updates the matching parts of a TToggleLook, leaving the rest as it was. Pressing a
 * button is a separate step, which writes the opposite state for an on/off setting and yields the
 * coupling to choose for a coupling button. The tests therefore start from a deliberately wrong or
 * already used look to see which parts are touched.
 */
#include "ui/instrument/core/ScopeToggleRules.h"

#include "StepSettingsFake.h"
#include "instruments/settings/HWInterfaces.h"
#include "ui/instrument/core/ScopeActionRules.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TStepSettingsFake;

TEST(OnOffToggleRules, CheckedStatePictureAndSwitch)
{
    struct TCase
    {
        const char *Name;
        std::int64_t Value;
        bool Readable;
        bool Checked;
        std::int32_t Image;
        // The state after pressing, empty when the current one cannot be read and there is nothing
        // to invert.
        std::optional<bool> NewState;
    };
    const TCase cases[] = {
        {"on", 1, true, true, ImageAutoRangingOn, false},
        {"any non-zero is on", 7, true, true, ImageAutoRangingOn, false},
        {"off", 0, true, false, ImageAutoRangingOff, true},
        {"unreadable", 1, false, false, ImageAutoRangingOff, std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TStepSettingsFake fake;
        fake.Value(channel_index::AutoRanging) = c.Value;
        if (!c.Readable) {
            fake.RefuseGet.insert(11);
        }
        // Starts with the opposite checked state and an impossible picture, so the comparison
        // fails if the rule leaves one of them alone.
        TToggleLook look{true, !c.Checked, -1};
        OnOffToggleChanged(
            *fake.Settings, channel_index::AutoRanging, AutoRangingPictures, SettingBit(11), look);
        EXPECT_EQ(look, (TToggleLook{true, c.Checked, c.Image}));
        // SwitchOnOff comes after the look has been compared because it writes the setting. The
        // recorded write must match the returned state, and an unreadable setting must cause no
        // write.
        EXPECT_EQ(SwitchOnOff(*fake.Settings, channel_index::AutoRanging), c.NewState);
        if (c.NewState) {
            EXPECT_EQ(fake.Puts, std::vector<std::string>{*c.NewState ? "11=1" : "11=0"});
        } else {
            EXPECT_TRUE(fake.Puts.empty());
        }
    }
}

TEST(OnOffToggleRules, MasksDecideEnabledAndVisible)
{
    TStepSettingsFake fake;
    TToggleLook look;
    fake.SetWritable(~SettingBit(29));
    // The mask reports a changed value, bit 29, so the missing write permission is not looked at
    // yet and the look stays enabled. The next call passes bit 1, which reports a change of the
    // writable mask, and disables it.
    OnOffToggleChanged(
        *fake.Settings, channel_index::SafeGroundEnabled, SafeGroundPictures, SettingBit(29), look);
    EXPECT_TRUE(look.Enabled);
    EXPECT_EQ(look.ImageIndex, ImageSafeGroundOff);
    OnOffToggleChanged(
        *fake.Settings, channel_index::SafeGroundEnabled, SafeGroundPictures, SettingBit(1), look);
    EXPECT_FALSE(look.Enabled);
    fake.SetWritable(AllSettingsBits);
    fake.SetReadable(~SettingBit(29));
    OnOffToggleChanged(
        *fake.Settings, channel_index::SafeGroundEnabled, SafeGroundPictures, SettingBit(0), look);
    EXPECT_FALSE(look.Enabled);

    EXPECT_TRUE(OnOffToggleVisible(nullptr, channel_index::SafeGroundEnabled));
    EXPECT_TRUE(OnOffToggleVisible(fake.Settings.get(), channel_index::SafeGroundEnabled));
    fake.NativeGet = TSettingMask::FromBits(~SettingBit(29));
    EXPECT_FALSE(OnOffToggleVisible(fake.Settings.get(), channel_index::SafeGroundEnabled));
}

TEST(CouplingRules, ButtonsKeepTheUnit)
{
    struct TCase
    {
        std::int64_t Coupling; // 0: unreadable
        bool DCChecked;
        bool ACChecked;
        TToggleLook Toggle;
        const char16_t *DC;
        const char16_t *AC;
        // The coupling the toggle button should choose; nullptr when it has no opposite to offer.
        const char16_t *Toggled; // nil: nothing
    };
    const TCase cases[] = {
        {CouplingDCV, true, false, {true, false, ImageCouplingDC}, u"DCV", u"ACV", u"ACV"},
        {CouplingACV, false, true, {true, true, ImageCouplingAC}, u"DCV", u"ACV", u"DCV"},
        {CouplingDCA, true, false, {true, false, ImageCouplingDC}, u"DCA", u"ACA", u"ACA"},
        {CouplingACA, false, true, {true, true, ImageCouplingAC}, u"DCA", u"ACA", u"DCA"},
        {16, false, false, {false, false, ImageCouplingDC}, u"DCV", u"ACV", nullptr},
        {0, false, false, {false, false, ImageCouplingDC}, u"DCV", u"ACV", nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Coupling);
        TStepSettingsFake fake;
        fake.Value(channel_index::Coupling) = c.Coupling;
        if (c.Coupling == 0) {
            // Setting 7 is the coupling. Refusing the read makes the row with 0 an unreadable
            // coupling rather than a coupling of value 0.
            fake.RefuseGet.insert(7);
        }
        TToggleLook dc{true, !c.DCChecked, -1};
        TToggleLook ac{true, !c.ACChecked, -1};
        TToggleLook toggle{true, !c.Toggle.Checked, -1};
        CouplingButtonChanged(*fake.Settings, TCouplingButton::cbDC, SettingBit(7), dc);
        CouplingButtonChanged(*fake.Settings, TCouplingButton::cbAC, SettingBit(7), ac);
        CouplingButtonChanged(*fake.Settings, TCouplingButton::cbToggle, SettingBit(7), toggle);
        EXPECT_EQ(dc.Checked, c.DCChecked);
        EXPECT_EQ(ac.Checked, c.ACChecked);
        // The toggle is compared as a whole, including its enabled state, which follows from the
        // coupling. Its checked state stands for AC.
        EXPECT_EQ(toggle, c.Toggle);

        const auto pressDC = CouplingButtonChoice(*fake.Settings, TCouplingButton::cbDC);
        const auto pressAC = CouplingButtonChoice(*fake.Settings, TCouplingButton::cbAC);
        const auto pressToggle = CouplingButtonChoice(*fake.Settings, TCouplingButton::cbToggle);
        // The choices are dereferenced below, so the test has to stop here if one is empty.
        ASSERT_TRUE(pressDC && pressAC);
        EXPECT_EQ(pressDC->Trace, c.DC);
        EXPECT_EQ(pressAC->Trace, c.AC);
        // The third letter of the expected name is the unit. A current coupling must stay a
        // current coupling: from ACA, pressing DC gives DCA and not DCV.
        EXPECT_EQ(pressDC->Value, c.DC[2] == u'A' ? CouplingDCA : CouplingDCV);
        EXPECT_EQ(pressAC->Value, c.AC[2] == u'A' ? CouplingACA : CouplingACV);
        ASSERT_EQ(pressToggle.has_value(), c.Toggled != nullptr);
        if (pressToggle) {
            EXPECT_EQ(pressToggle->Trace, c.Toggled);
            EXPECT_NE(pressToggle->Value, c.Coupling);
        }
    }
}

TEST(CouplingRules, EnabledByTheMasksAndVisibleByTheNativeOnes)
{
    TStepSettingsFake fake;
    fake.Value(channel_index::Coupling) = CouplingDCV;
    TToggleLook toggle;
    // The toggle has to know the present coupling to find the other one, so losing read access
    // disables it.
    fake.SetReadable(~SettingBit(7));
    CouplingButtonChanged(*fake.Settings, TCouplingButton::cbToggle, SettingBit(1), toggle);
    EXPECT_FALSE(toggle.Enabled);
    fake.SetReadable(AllSettingsBits);
    fake.SetWritable(~SettingBit(7));
    TToggleLook dc;
    CouplingButtonChanged(*fake.Settings, TCouplingButton::cbDC, SettingBit(1), dc);
    EXPECT_FALSE(dc.Enabled);
    // Only a change of the writable mask decides the DC and AC buttons' state.
    fake.SetWritable(AllSettingsBits);
    // The coupling is writable again, but bit 0 does not report a change of the writable mask, so
    // the earlier disabled state remains.
    CouplingButtonChanged(*fake.Settings, TCouplingButton::cbDC, SettingBit(0), dc);
    EXPECT_FALSE(dc.Enabled);

    // Without native read access the DC button stays visible, since it chooses a fixed kind of
    // coupling, while the toggle disappears. Taking away native write access as well hides the AC
    // button too.
    fake.NativeGet = TSettingMask::FromBits(~SettingBit(7));
    EXPECT_TRUE(CouplingButtonVisible(fake.Settings.get(), TCouplingButton::cbDC));
    EXPECT_FALSE(CouplingButtonVisible(fake.Settings.get(), TCouplingButton::cbToggle));
    fake.NativeSet = TSettingMask::FromBits(~SettingBit(7));
    EXPECT_FALSE(CouplingButtonVisible(fake.Settings.get(), TCouplingButton::cbAC));
    EXPECT_TRUE(CouplingButtonVisible(nullptr, TCouplingButton::cbToggle));
}

} // namespace
} // namespace kelvara
