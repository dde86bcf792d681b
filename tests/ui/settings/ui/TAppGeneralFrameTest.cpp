/*
 * Checks how the general program page moves values between the ini, its controls and the owner of
 * the settings window. Most tests open the page over a given ini text, change controls directly
 * and then press OK, Apply, Cancel or Reset on the window. The owner's side is played by a handler
 * on OnFrameApply, which records or counts what the page hands out. File choices are answered by
 * scripted dialogs, so no real dialog opens.
 */
#include "ui/settings/ui/TAppGeneralFrame.h"

#include "support/ScriptedDialogs.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace kelvara {
namespace {

using TAppGeneralFrameTest = testing::TSettingsPageTest;
constexpr const char *AppGeneralPage = "TAppGeneralFrame";

TEST_F(TAppGeneralFrameTest, LoadsOlderObjectTreeValuesAndSavesTheirText)
{
    // The object tree value is stored here as a number and the icon size is not one of the listed
    // ones. Both must load without marking the page as changed; saving then turns the 1 into its
    // text form.
    TAppGeneralFrame &page = Show<TAppGeneralFrame>(
        AppGeneralPage,
        u"[ApplicationGeneral]\nShow object tree=1\nIconSize=40\nMultiple instances=1\n"
        u"[AutoFiles]\nAutoSaveDesktop=1\n");
    EXPECT_EQ(page.GetHelpContext(), 786);
    EXPECT_EQ(page.cbShowObjectTree->currentIndex(), 1);
    EXPECT_EQ(page.cbIconSize->currentText(), "40") << "a size not listed stands as text";
    EXPECT_TRUE(page.chkAllowMultipleInstances->isChecked());
    // The automatic-desktop boxes follow the folder, their values are loaded all the same.
    EXPECT_EQ(page.chkAutoSaveDesktop->isEnabled(), GetAppFolders().AutoFilesAvailable());
    EXPECT_TRUE(page.chkAutoSaveDesktop->isChecked());
    EXPECT_FALSE(page.GetModified());
    EXPECT_FALSE(Window.btApply->isEnabled());

    Window.btOK->click();
    EXPECT_EQ(Ini.ReadString(u"ApplicationGeneral", u"Show object tree", u""),
              u"Always, setting file overrides");
    EXPECT_EQ(Ini.ReadInteger(u"ApplicationGeneral", u"IconSize", 0), 40);
    EXPECT_TRUE(Ini.ReadBool(u"AutoFiles", u"AutoSaveDesktop", false));
}

TEST_F(TAppGeneralFrameTest, ApplyTakesUsableIconSizesOnlyAndCancelGoesBack)
{
    TAppGeneralFrame &page = Show<TAppGeneralFrame>(AppGeneralPage, u"");
    std::vector<std::pair<std::int32_t, TShowObjectTree>> applied;
    // Stands in for the program: it notes the size and tree choice the page reports at each apply,
    // so both the number of applies and their values can be checked.
    Window.OnFrameApply = [&](TSettingsWindow &, TSettingsFrame &frame) {
        auto &general = dynamic_cast<TAppGeneralFrame &>(frame);
        applied.emplace_back(general.CurrentIconSize(), general.CurrentShowObjectTree());
    };
    // With an empty ini the page falls back to size 24 and tree index 2, the values Cancel must
    // bring back at the end.
    EXPECT_EQ(page.CurrentIconSize(), 24);
    page.cbIconSize->setEditText(QStringLiteral("40"));
    EXPECT_TRUE(page.GetModified());
    EXPECT_TRUE(Window.btApply->isEnabled());
    Window.btApply->click();
    ASSERT_EQ(applied.size(), 1U);
    EXPECT_EQ(applied.back().first, 40);
    EXPECT_FALSE(Window.btApply->isEnabled());

    // A size the program would not take is neither applied nor saved.
    for (const char *text : {"300", "big"}) {
        SCOPED_TRACE(text);
        page.cbIconSize->setEditText(QString::fromLatin1(text));
        // 300 is a number but not an accepted size, and "big" is no number at all; both must block
        // Apply.
        EXPECT_FALSE(page.GetCanApply());
    }
    page.cbShowObjectTree->setCurrentIndex(3);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // sends it itself.
    emit page.cbShowObjectTree->activated(3);
    EXPECT_FALSE(page.GetCanApply()) << "no usable size, nothing to apply";
    page.cbIconSize->setEditText(QStringLiteral("40"));
    // 40 is the size already applied, so the size alone would leave nothing to apply; the changed
    // tree choice is what enables it.
    EXPECT_TRUE(page.GetCanApply()) << "the object-tree choice differs";
    page.cbIconSize->setEditText(QStringLiteral("300"));
    // Saves directly while the edit holds 300. The key must stay absent, since writing it would
    // store a size that the page itself refuses.
    page.Save(&Ini);
    EXPECT_FALSE(Ini.ValueExists(u"ApplicationGeneral", u"IconSize"));

    // Cancel shows the loaded values and applies them, so the owner restores them.
    Window.btCancel->click();
    EXPECT_EQ(page.cbIconSize->currentText(), "24");
    EXPECT_EQ(page.cbShowObjectTree->currentIndex(), 2);
    // The second call comes from Cancel. It is needed because 40 was applied before, and it
    // carries the loaded pair, 24 and index 2.
    ASSERT_EQ(applied.size(), 2U);
    EXPECT_EQ(applied.back(), std::make_pair(24, TShowObjectTree::sotNeverSetFileOverrides));
}

TEST_F(TAppGeneralFrameTest, CancelWithoutApplyLeavesTheProgramAlone)
{
    TAppGeneralFrame &page = Show<TAppGeneralFrame>(AppGeneralPage, u"");
    int applied = 0;
    Window.OnFrameApply = [&](TSettingsWindow &, TSettingsFrame &) { ++applied; };
    page.cbShowObjectTree->setCurrentIndex(0);
    page.cbIconSize->setEditText(QStringLiteral("48"));
    Window.btCancel->click();
    // Nothing was applied before Cancel, so there is nothing for the owner to restore and the
    // handler must not run, although the controls do go back.
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(page.cbShowObjectTree->currentIndex(), 2);
}

TEST_F(TAppGeneralFrameTest, TheCommandLineIsSavedByOkAloneAndBrowsedAsALoadSwitch)
{
    // The space in the name makes the quotes in the resulting switch necessary.
    const std::filesystem::path file = Folder.Path() / "a b.jxs";
    testing::TTemporaryFolder::WriteFile(file, "x");
    TAppGeneralFrame &page = Show<TAppGeneralFrame>(AppGeneralPage, u"");
    testing::TScriptedDialogs dialogs;
    dialogs.ChosenFileName = file.u16string();
    page.btSelectFolder->click();
    ASSERT_EQ(dialogs.FilePrompts.size(), 1U);
    EXPECT_EQ(dialogs.FilePrompts[0].FileName, u"") << "the edit named no file";
    EXPECT_EQ(dialogs.FilePrompts[0].DefaultExt, UITexts.GetItem(0x100009));
    EXPECT_EQ(dialogs.FilePrompts[0].Filter, FileFilterAllDorvik);
    const QString expected = QStringLiteral("-l \"%1\"").arg(QString::fromStdString(file.string()));
    EXPECT_EQ(page.edtCommandLine->text(), expected);

    // A quoted file name that exists is where the dialog starts.
    page.edtCommandLine->setText(
        QStringLiteral("\"%1\"").arg(QString::fromStdString(file.string())));
    page.btSelectFolder->click();
    ASSERT_EQ(dialogs.FilePrompts.size(), 2U);
    // The edit now holds just the quoted path. The dialog must receive it without quotes, and the
    // choice then replaces the whole text with the -l switch again, as the saved value shows.
    EXPECT_EQ(dialogs.FilePrompts[1].FileName, file.u16string());

    // A changed command line does not enable Apply; it reaches the ini through OK.
    EXPECT_FALSE(Window.btApply->isEnabled());
    Window.btOK->click();
    EXPECT_EQ(Ini.ReadString(u"ApplicationGeneral", u"Default command line", u""),
              FromQString(expected));
}

TEST_F(TAppGeneralFrameTest, ResetShowsTheDefaults)
{
    // Each stored value differs from its default, so a control that Reset misses keeps its loaded
    // state and fails its check below.
    TAppGeneralFrame &page = Show<TAppGeneralFrame>(
        AppGeneralPage,
        u"[ApplicationGeneral]\nMultiple instances=1\nIconSize=48\nUse default command line=1\n"
        u"Default command line=-x\nShow object tree=Always\n[AutoFiles]\nAutoSaveDesktop=1\n"
        u"AutoLoadLastAutoSavedDesktop=1\n");
    Window.btResetFrame->click();
    EXPECT_FALSE(page.chkAllowMultipleInstances->isChecked());
    EXPECT_EQ(page.cbIconSize->currentText(), "24");
    EXPECT_FALSE(page.chkAppendCommandLine->isChecked());
    EXPECT_EQ(page.edtCommandLine->text(), "");
    EXPECT_EQ(page.cbShowObjectTree->currentIndex(), 2);
    EXPECT_FALSE(page.chkAutoSaveDesktop->isChecked());
    EXPECT_FALSE(page.chkAutoLoadLastAutoSavedDesktop->isChecked());
    // Reset changes the controls like an edit would: they now differ from the loaded values, so
    // the page counts as modified and can be applied.
    EXPECT_TRUE(page.GetModified());
    EXPECT_TRUE(page.GetCanApply());
}

} // namespace
} // namespace kelvara
