#include "files/ui/ObjectFileDialogs.h"

#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/ui/IFFFileDialogs.h"
#include "common/AppIni.h"
#include "common/TextTable.h"
#include "common/tasks/IShellService.h"
#include "files/objects/ObjectFiles.h"
#include "files/objects/TApplicationFiles.h"
#include "files/objects/TObjectFileInfo.h"
#include "files/ui/GeneratorFileActions.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/TDemoFG.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/CatalogueTexts.h"
#include "support/RecordingShellService.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

class ObjectFileDialogsTest : public ::testing::Test
{
protected:
    ObjectFileDialogsTest()
    {
        test::FillTextTablesFromCatalogue();
        BuildFileFilters();
        SetCurrentMessageLoop(&Loop);
        FinalizeAppIni();
        const auto ini = Folder / "Kelvara.ini";
        TTemporaryFolder::WriteFile(ini, "[Generator]\nStart after load=never\n");
        SetAppIniFileName(Utf8ToWide(ini.string()));
        Generator = CreateObject<TDemoFG>(u"CS31");
        Hold = Generator->Self();
        Generator->GetCurrent(Settings);
    }
    ~ObjectFileDialogsTest() override
    {
        Settings = nullptr;
        Generator->Free();
        Hold = nullptr;
        FreeApplicationFiles();
        FinalizeAppIni();
        SetCurrentMessageLoop(nullptr);
        UITexts = TJXIDWideStrings();
        EnglishTexts = TJXIDWideStrings();
    }

    WideString Path(const std::string &name) const { return Utf8ToWide((Folder / name).string()); }
    TObjectFileInfo &Info() { return *TCustomObjectAttachment::GetFor<TObjectFileInfo>(Hold.Get()); }
    // The save dialog chooses `file`, sets the box and the memo.
    void ScriptSave(const WideString &file, bool checked, const WideString &memo)
    {
        Dialogs.OnCheckSaveDialog = [=, this](TCheckSaveDialogRequest &request) {
            SeenDescription = request.Dialog.Description();
            SeenChecked = request.Dialog.Checked();
            request.Dialog.selectFile(QString::fromStdU16String(file));
            request.Dialog.SetChecked(checked);
            request.Dialog.SetDescription(memo);
            return true;
        };
    }

    TManualMessageLoop Loop;
    TTemporaryFolder Folder;
    testing::TScriptedDialogs Dialogs;
    TDemoFG *Generator = nullptr;
    TComPtr<IInterface> Hold;
    TComPtr<IFGSettings> Settings;
    WideString SeenDescription;
    bool SeenChecked = false;
};

TEST_F(ObjectFileDialogsTest, SaveAsksOnceThenWritesBackAndReloadNeedsNoDialog)
{
    const WideString hint = UITexts.GetItem(0x1001A3);
    const WideString file = Path("first.awg");
    Info().SetFileInfo(u"", u"", 0x1000, 0, false);
    ScriptSave(file, false, hint);
    Settings->SetFrequency(321);
    (void)ExecuteSaveObjectDialog(Hold.Get(), false, false);
    EXPECT_EQ(SeenDescription, hint) << "the hint stands for a missing description";
    EXPECT_TRUE(SeenChecked);
    EXPECT_EQ(Info().FileName(), file);
    EXPECT_EQ(Info().Description(), u"") << "the untouched hint is no description";
    EXPECT_EQ(Info().SaveOptions() & 0x1000, 0u) << "the unchecked box clears the option";
    EXPECT_TRUE(Info().CanSave());

    Dialogs.OnCheckSaveDialog = nullptr; // a plain save asks nothing
    Settings->SetFrequency(654);
    (void)ExecuteSaveObjectDialog(Hold.Get(), false, false);
    Settings->SetFrequency(1);
    (void)ExecuteLoadObjectDialog(Hold.Get(), true);
    EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 654);

    // Cancelled: nothing saved, nothing recorded.
    Dialogs.OnCheckSaveDialog = [](TCheckSaveDialogRequest &) { return false; };
    EXPECT_EQ(ExecuteSaveObjectDialog(Hold.Get(), true, false), 0u);
    EXPECT_EQ(Info().FileName(), file);
}

TEST_F(ObjectFileDialogsTest, TheOpenDialogLoadsThePickedFormAndRemembersTheFilterIndex)
{
    const WideString file = Path("picked.awg");
    Settings->SetFrequency(4321);
    (void)SaveObjectToFile(Query<IIFFLoadSave>(Hold.Get()).Get(), file, 0, 0, u"");
    Settings->SetFrequency(5);
    Info().SetFileInfo(u"", u"", 0, 0, false);
    Dialogs.OnIFFOpenDialog = [&](TIFFOpenDialogRequest &request) {
        const QStringList filters = request.Dialog.nameFilters();
        EXPECT_EQ(filters.size(), 6);
        request.Dialog.selectNameFilter(filters.at(5));
        request.Dialog.Preview(file);
        return request.Dialog.CanClose(file);
    };
    // Reload without a recorded file asks as Load does.
    (void)ExecuteLoadObjectDialog(Hold.Get(), true);
    EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 4321);
    EXPECT_EQ(ApplicationFiles().OpenDialogFilterIndex(), 6);
    EXPECT_TRUE(Info().CanSave());

    Dialogs.OnIFFOpenDialog = [](TIFFOpenDialogRequest &) { return false; };
    EXPECT_EQ(ExecuteLoadObjectDialog(Hold.Get(), false), 0u);
}

TEST_F(ObjectFileDialogsTest, SaveAndEmailHandsTheFileToTheMailProgram)
{
    testing::TShellServiceScope shell;
    const WideString file = Path("mailed.awg");
    ScriptSave(file, true, u"Bench set-up");
    (void)ExecuteSaveObjectDialog(Hold.Get(), true, true);
    Loop.ProcessMessages();
    ASSERT_EQ(shell.Service().Requests.size(), 1u);
    EXPECT_EQ(shell.Service().Requests.front(),
              "mail |Automatically generated email message.\r\n\r\n"
                  + WideToUtf8(UITexts.GetItem(0x1001A3)) + ":\r\n\r\nBench set-up|"
                  + WideToUtf8(file) + "|");
    EXPECT_EQ(Info().SaveOptions() & 0x1000, 0x1000u);
}

TEST_F(ObjectFileDialogsTest, FileActionsFollowTheFileRecord)
{
    TActionGeneratorReLoad reload;
    TActionGeneratorSave save;
    TActionGeneratorSaveAs saveAs;
    for (ICustomActionGenerator *action :
         std::initializer_list<ICustomActionGenerator *>{&reload, &save, &saveAs}) {
        action->SetGenerator(Generator);
    }
    EXPECT_FALSE(reload.isEnabled());
    EXPECT_TRUE(save.isEnabled());
    Info().SetFileInfo(Path("desktop.jxs"), u"", 0, 120, false);
    EXPECT_TRUE(reload.isEnabled());
    EXPECT_FALSE(save.isEnabled()) << "an inner chunk is not written back";
    EXPECT_TRUE(saveAs.isEnabled());
    Info().SetFileInfo(Path("own.awg"), u"", 0, 0, true);
    EXPECT_TRUE(save.isEnabled());
    for (ICustomActionGenerator *action :
         std::initializer_list<ICustomActionGenerator *>{&reload, &save, &saveAs}) {
        action->SetGenerator(nullptr);
    }
    EXPECT_FALSE(reload.Execute());
}

} // namespace
} // namespace kelvara
