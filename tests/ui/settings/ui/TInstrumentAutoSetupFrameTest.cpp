/*
 * Checks the instrument auto setup page: one box per kind of setting, and two time edits that show
 * and accept numbers with unit prefixes. An edit passes through parsing first, and a time that
 * does not parse makes the page invalid, which disables both OK and Apply in the window. Valid
 * values go to the ini on OK, while Cancel brings back the loaded ones.
 */
#include "ui/settings/ui/TInstrumentAutoSetupFrame.h"

#include "ui/settings/ui/SettingsPageFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelvara {
namespace {

using TInstrumentAutoSetupFrameTest = testing::TSettingsPageTest;
constexpr const char *InstrumentAutoSetupPage = "TInstrumentAutoSetupFrame";

TEST_F(TInstrumentAutoSetupFrameTest, DefaultsShowAllKindsAndTheTimesWithPrefixes)
{
    TInstrumentAutoSetupFrame &page = Show<TInstrumentAutoSetupFrame>(InstrumentAutoSetupPage, u"");
    EXPECT_EQ(page.GetHelpContext(), 801);
    for (std::size_t bit = 0; bit < page.FChkUseSetting.size(); ++bit) {
        SCOPED_TRACE(bit);
        QCheckBox &box = *page.FChkUseSetting[bit];
        EXPECT_TRUE(box.isChecked());
        const QPoint at = box.mapTo(page.Page(), QPoint(0, 0));
        // Boxes are stacked from y 8 in steps of 20, so box 2 sits at 8 + 40 = 48.
        EXPECT_EQ(at, QPoint(8, 8 + 20 * static_cast<int>(bit)));
        EXPECT_EQ(box.width(), page.Page()->width() - 16);
    }
    EXPECT_GE(page.lblLimitMeasureTimeTo->mapTo(page.Page(), QPoint(0, 0)).y(), 136);
    // A space separates number and prefix, and it stays when there is no prefix, hence the
    // trailing blank in "2 ". Half a second becomes "500 m"; the label beside the edit carries the
    // unit.
    EXPECT_EQ(page.edtMeasureTimeMaxOnce->text(), "2 ");
    EXPECT_EQ(page.edtMeasureTimeMaxContinuous->text(), "500 m");
    EXPECT_EQ(page.lblUnitContinuous->text(), ToQString(UITexts.GetItem(0x1000A2)));
    EXPECT_FALSE(page.GetModified());
    EXPECT_FALSE(page.GetCanApply());
}

TEST_F(TInstrumentAutoSetupFrameTest, AnUnparsableTimeBlocksOkAndApply)
{
    TInstrumentAutoSetupFrame &page = Show<TInstrumentAutoSetupFrame>(InstrumentAutoSetupPage, u"");
    // Box 2 is stored under the key Range, which is read back as false further down.
    page.FChkUseSetting[2]->click();
    EXPECT_TRUE(page.GetModified());
    EXPECT_TRUE(Window.btApply->isEnabled());

    page.edtMeasureTimeMaxOnce->setText(QStringLiteral("soon"));
    EXPECT_FALSE(page.GetValid());
    EXPECT_FALSE(Window.btOK->isEnabled());
    EXPECT_FALSE(Window.btApply->isEnabled());
    // Applied all the same, the unparsable time keeps its applied value.
    page.Apply();
    page.Save(&Ini);
    EXPECT_EQ(Ini.ReadFloat(u"AutoSetup", u"MeasureTimeMaxOnce", 0), 2.0);
    EXPECT_FALSE(Ini.ReadBool(u"AutoSetup", u"Range", true));

    // A prefix may stand in place of the decimal point: "1k5" is 1.5 times 1000, saved as 1500.
    page.edtMeasureTimeMaxOnce->setText(QStringLiteral("1k5"));
    EXPECT_TRUE(page.GetValid());
    EXPECT_TRUE(Window.btOK->isEnabled());
    EXPECT_TRUE(Window.btApply->isEnabled());
    Window.btOK->click();
    EXPECT_EQ(Ini.ReadFloat(u"AutoSetup", u"MeasureTimeMaxOnce", 0), 1500.0);
}

TEST_F(TInstrumentAutoSetupFrameTest, CancelShowsTheLoadedSettingsAgain)
{
    TInstrumentAutoSetupFrame &page = Show<TInstrumentAutoSetupFrame>(
        InstrumentAutoSetupPage, u"[AutoSetup]\nTrigHyst=0\nMeasureTimeMaxContinuous=0.25\n");
    // TrigHyst=0 clears box 5, so the order of the boxes is tied to the ini keys.
    EXPECT_FALSE(page.FChkUseSetting[5]->isChecked());
    EXPECT_EQ(page.edtMeasureTimeMaxContinuous->text(), "250 m");
    page.FChkUseSetting[5]->click();
    page.edtMeasureTimeMaxContinuous->setText(QStringLiteral("3"));
    Window.btApply->click();
    EXPECT_FALSE(page.GetCanApply());
    // Apply does not move the baseline: the page has nothing left to apply, yet still differs from
    // the loaded 0.25.
    EXPECT_TRUE(page.GetModified());
    Window.btCancel->click();
    EXPECT_FALSE(page.FChkUseSetting[5]->isChecked());
    EXPECT_EQ(page.edtMeasureTimeMaxContinuous->text(), "250 m");
    EXPECT_FALSE(page.GetModified());
}

} // namespace
} // namespace kelvara
