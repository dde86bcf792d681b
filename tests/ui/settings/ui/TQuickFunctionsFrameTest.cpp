/*
 * Checks that the quick functions page saves both of its settings on OK, although a changed
 * channel count does not mark it as modified.
 */
#include "ui/settings/ui/TQuickFunctionsFrame.h"

#include "ui/settings/QuickFunctionSettings.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace kelvara {
namespace {

constexpr const char *QuickFunctionsPage = "TQuickFunctionsFrame";

class TQuickFunctionsFrameTest : public testing::TSettingsPageTest
{
protected:
    ~TQuickFunctionsFrameTest() override { SetQuickFunctionSettings({}); }
};

TEST_F(TQuickFunctionsFrameTest, OnlyTheBoxMarksThePageAndOkSavesBoth)
{
    TQuickFunctionsFrame &page = Show<TQuickFunctionsFrame>(
        QuickFunctionsPage, u"[Quick functions]\nMax number of channels=40\n");
    EXPECT_EQ(page.GetHelpContext(), 799);
    // The stored 40 is above the limit and shows as 16.
    EXPECT_EQ(page.cbChannelCount->currentText(), "16");
    EXPECT_TRUE(page.chkOnlyEnabled->isChecked());

    // Entries start at 1, so index 2 is three channels.
    page.cbChannelCount->setCurrentIndex(2);
    EXPECT_FALSE(page.GetModified());
    Window.btOK->click();
    EXPECT_EQ(Ini.ReadInteger(u"Quick functions", u"Max number of channels", 0), 3);
    EXPECT_EQ(QuickFunctionSettings(), (TQuickFunctionSettings{true, 3}));

    page.chkOnlyEnabled->click();
    EXPECT_TRUE(page.GetModified());
    // The second click returns to the loaded state, so the mark follows a comparison, not the mere
    // fact of an edit.
    page.chkOnlyEnabled->click();
    EXPECT_FALSE(page.GetModified());
}

} // namespace
} // namespace kelvara
