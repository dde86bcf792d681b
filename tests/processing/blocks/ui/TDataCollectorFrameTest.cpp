/*
 * Drives the settings page for the auto-save folder through its widgets and checks what it loads,
 * saves and restores. The fixture replaces the page's static folder picker with one that records
 * its arguments and answers with Chosen, so no dialog opens. The page exchanges its state with an
 * in-memory ini file through Load and Save, while Cancel returns to the loaded state.
 */
#include "processing/blocks/ui/TDataCollectorFrame.h"

#include "platform/rtl/TMemIniFile.h"
#include "support/TemporaryFolder.h"
#include "ui/base/QtTexts.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <vector>

namespace kelvara {
namespace {

class DataCollectorFrameTest : public ::testing::Test
{
protected:
    DataCollectorFrameTest()
    {
        Previous = TDataCollectorFrame::SetFolderPicker(
            [this](const WideString &title, const WideString &, const WideString &start,
                   WideString &folder) {
                Titles.push_back(title);
                Starts.push_back(start);
                folder = Chosen;
                // An empty Chosen plays the cancelled dialog. The folder argument has then been
                // overwritten with an empty text, so the page must go by the return value.
                return !Chosen.empty();
            });
    }
    // The picker is shared by all frames and captures this fixture, so it must be put back before
    // the fixture is gone.
    ~DataCollectorFrameTest() override { (void)TDataCollectorFrame::SetFolderPicker(Previous); }

    TDataCollectorFrame::TFolderPicker Previous;
    WideString Chosen;
    std::vector<WideString> Titles;
    std::vector<WideString> Starts;
    testing::TTemporaryFolder Folder;
};

TEST_F(DataCollectorFrameTest, UserFolderNeedsAnExistingFolderAndSavesBothKeys)
{
    TDataCollectorFrame frame;
    TMemIniFile ini;
    frame.Load(&ini);
    EXPECT_TRUE(frame.rbAutoSavePathDefault->isChecked());
    EXPECT_FALSE(frame.edtUserAutoSavePath->isEnabled());
    EXPECT_FALSE(frame.GetCanApply()) << "a page only loaded has nothing to apply";

    frame.rbAutoSavePathUser->click();
    EXPECT_TRUE(frame.edtUserAutoSavePath->isEnabled());
    EXPECT_TRUE(frame.btSelectUserAutoSavePath->isEnabled());
    // The user folder is selected but its edit is still empty, so there is nothing valid to apply.
    EXPECT_FALSE(frame.GetCanApply());

    const WideString there = Utf8ToWide(Folder.Path().string());
    Chosen = there;
    frame.btSelectUserAutoSavePath->click();
    ASSERT_EQ(1u, Titles.size());
    EXPECT_EQ(there, FromQString(frame.edtUserAutoSavePath->text()));
    EXPECT_TRUE(frame.GetCanApply());
    EXPECT_TRUE(frame.GetModified());

    frame.Save(&ini);
    // The fallbacks differ from the expected values, so a key that was not written fails the
    // check.
    EXPECT_TRUE(ini.ReadBool(u"DataCollector", u"UseUserAutoSavePath", false));
    EXPECT_EQ(there, ini.ReadString(u"DataCollector", u"UserAutoSavePath", u""));
}

TEST_F(DataCollectorFrameTest, CancelledPickerLeavesTheEditAndCancelRestoresTheLoadedState)
{
    TMemIniFile ini;
    ini.WriteBool(u"DataCollector", u"UseUserAutoSavePath", true);
    ini.WriteString(u"DataCollector", u"UserAutoSavePath", u"/loaded");
    TDataCollectorFrame frame;
    frame.Load(&ini);
    EXPECT_TRUE(frame.rbAutoSavePathUser->isChecked());
    // Chosen is still empty, so this click is a cancelled dialog. The current text of the edit is
    // passed as the start folder.
    frame.btSelectUserAutoSavePath->click();
    ASSERT_EQ(1u, Starts.size());
    EXPECT_EQ(u"/loaded", Starts[0]);
    EXPECT_EQ(u"/loaded", FromQString(frame.edtUserAutoSavePath->text()));

    frame.rbAutoSavePathDefault->click();
    EXPECT_TRUE(frame.rbAutoSavePathDefault->isChecked());
    frame.Cancel();
    EXPECT_TRUE(frame.rbAutoSavePathUser->isChecked());
    EXPECT_EQ(u"/loaded", FromQString(frame.edtUserAutoSavePath->text()));
}

} // namespace
} // namespace kelvara
