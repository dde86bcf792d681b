/*
 * Checks that the generator's loading page shows the ini's values, falls back to defaults on
 * reset, and saves to the Generator section. Each test shows the page from an ini text, works its
 * controls and presses a button of the shared Window. Saving also reaches the global device
 * openers, which the fixture empties afterwards.
 */
#include "ui/settings/ui/TGeneratorLoadingFrame.h"

#include "instruments/devicelist/TDeviceList.h"
#include "instruments/devicelist/TDeviceOpeners.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kelvara {
namespace {

class TGeneratorLoadingFrameTest : public testing::TSettingsPageTest
{
protected:
    // The openers go first, because the limited opener is built on the device list that is freed
    // next.
    ~TGeneratorLoadingFrameTest() override
    {
        GetDeviceOpenerList().Clear();
        FreeDeviceList();
    }
};

TEST_F(TGeneratorLoadingFrameTest, ResetShowsTheGeneratorDefaults)
{
    TGeneratorLoadingFrame &page = Show<TGeneratorLoadingFrame>(
        "TGeneratorLoadingFrame",
        u"[Generator]\nAuto open count=2\nInit with file=1\nInit file=/a.jxs\n"
        u"Start after opening=1\nStart after load=always\n");
    EXPECT_EQ(page.GetHelpContext(), 893);
    EXPECT_EQ(page.cbAutoOpenMaxCount->currentText(), "2");
    EXPECT_TRUE(page.chkStartOpen->isChecked());
    // The buttons are checked by index: 1 stands for "always", 0 for "never", and 3 is the one a
    // reset selects.
    EXPECT_TRUE(page.StartAfterLoadingButtons[1]->isChecked());
    EXPECT_TRUE(page.lblWarning->text().startsWith(ToQString(UITexts.GetItem(0x1002D7)) + ": "));

    Window.btResetFrame->click();
    EXPECT_EQ(page.cbAutoOpenMaxCount->currentText(), ToQString(UITexts.GetItem(0x100286)));
    EXPECT_FALSE(page.chkInitWithFile->isChecked());
    EXPECT_TRUE(page.edtInitFile->text().isEmpty());
    EXPECT_FALSE(page.chkStartOpen->isChecked());
    EXPECT_TRUE(page.StartAfterLoadingButtons[3]->isChecked());
}

TEST_F(TGeneratorLoadingFrameTest, SavingWritesTheGeneratorSection)
{
    auto &opener =
        GetDeviceOpenerList().Add(std::make_unique<TDeviceOpenerLimited>(GetDeviceList()));
    // Starting from -1 throughout shows which limit the page sets: choosing 1 changes the middle
    // entry only, giving {-1, 1, -1}.
    opener.Limits = {-1, -1, -1};
    TGeneratorLoadingFrame &page = Show<TGeneratorLoadingFrame>("TGeneratorLoadingFrame", u"");
    page.cbAutoOpenMaxCount->setCurrentText("1");
    page.chkStartOpen->setChecked(true);
    page.StartAfterLoadingButtons[0]->setChecked(true);
    Window.btOK->click();
    // The fallback -5 differs from the expected 1, so a missing key cannot pass.
    EXPECT_EQ(Ini.ReadInteger(u"Generator", u"Auto open count", -5), 1);
    EXPECT_EQ(opener.Limits, (std::array<std::int32_t, 3>{-1, 1, -1}));
    EXPECT_TRUE(Ini.ReadBool(u"Generator", u"Start after opening", false));
    EXPECT_EQ(Ini.ReadString(u"Generator", u"Start after load", u""), u"never");
    EXPECT_FALSE(Ini.SectionExists(u"Instrument"));
}

} // namespace
} // namespace kelvara
