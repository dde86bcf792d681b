/*
 * Runs the main window's file commands from end to end: save, save as, mail, image export, load,
 * reload, close and recent files. Each test triggers an action by its name, answers the dialog
 * that comes up through a scripted handler, then compares the file on disk, the form's desktop
 * info and the recorded messages. The fixture holds what the two sides share, so a handler has to
 * be installed before the action that opens its dialog. It stays installed for later dialogs until
 * a test replaces it. The background check of recent files reports through a message loop that the
 * tests pump by hand.
 */
#include "app/desktop/DesktopFile.h"
#include "app/desktop/FileLoadRules.h"
#include "app/desktop/MainWindowRoutines.h"
#include "app/mainwindow/MainFormTestFolders.h"
#include "app/mainwindow/MainFormTestSupport.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/logic/TRecentFiles.h"
#include "app/mainwindow/logic/TRecentFilesCheck.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFTreeRules.h"
#include "chunkfiles/TPasswordManager.h"
#include "chunkfiles/ui/IFFFileDialogs.h"
#include "common/AppIni.h"
#include "common/IUserPrompts.h"
#include "common/RangeVariant.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/tasks/TJxThreadPool.h"
#include "common/tasks/TaskPool.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/devicelist/TDeviceList.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/CatalogueTexts.h"
#include "support/DrawnTexts.h"
#include "support/FileListFit.h"
#include "support/LockedChunkFile.h"
#include "support/NoKeepAwake.h"
#include "support/RecordingShellService.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedModalWindows.h"
#include "support/TemporaryFolder.h"
#include "support/TextFit.h"
#include "ui/base/FileDialogColumns.h"
#include "ui/base/TDialogUserPrompts.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TPasswordProviderDialog.h"
#include "ui/base/TTBOwnMenuItem.h"
#include "ui/settings/ui/TGraphImageSaveDialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace kelvara {
namespace {

// The main window with an empty setup, a task pool for the recent files' check and
// scripted dialogs; desktops go into the test's folder.
class TKLVMainFormFileCommandsTest : public ::testing::Test
{
protected:
    // The services, the test's folders and the process arguments are all in place before the form
    // is built, so its constructor already meets the test's surroundings and not those of the
    // machine.
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        BuildFileFilters();
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&FLoop);
        StartTaskPool(FLoop, 2);
        // Set before the form exists, so no idle report caused by the form can be missed.
        // FinishChecks waits for this count.
        TaskPool()->OnIdle = [this](TJxThreadPool &) { ++FIdle; };
        RegisterInstruments(std::make_unique<testing::TNoKeepAwake>());
        InitializeGlobalImages();
        InitializeDisplayGraph();
        CreateUsageStatistics(u"test");
        testing::UseTestFolders(FFolder, FHome, FDataHome);
        FreeAppParamStrings();
        SetProcessArguments({u"kelvara"});
        // The form sits in an optional so that it can be built here, after the services, and
        // destroyed in TearDown before them.
        FForm.emplace(FLoop);
        FForm->show();
        // Handles what building and showing the form has posted, so a test starts from a settled
        // window.
        FLoop.ProcessMessages();
    }
    void TearDown() override
    {
        // The form goes first. Left to the fixture's destructor it would outlive TearDown, and
        // with it the task pool and the lists freed below.
        FForm.reset();
        StopTaskPool();
        FreeAppParamStrings();
        FreeDeviceList();
        FreeUsageStatistics();
        testing::EndProgramServices(FHome, FDataHome);
    }

    TKLVMainForm &Form() { return *FForm; }
    // The result of Find is dereferenced unchecked, so the name must be that of an existing
    // action.
    TJXAction &Action(std::string_view name) { return *Form().Actions().Find(name); }
    WideString Name(const std::string &name) const { return Utf8ToWide((FFolder / name).string()); }
    // The folder of the dialogs' lists: its name is longer than the folder box of a dialog at
    // its first size shows.
    std::filesystem::path ListedFolder() const
    {
        return FFolder / "recordings of the long bench run, every channel with its probe";
    }
    // Setting files for the dialogs' lists, one of some kilobytes.
    static constexpr int ListedFiles = 2;
    // The folder must not be listed before this has run. Both files carry the settings extension
    // from the text catalogue, so a filter on that type lists them, and ListedFiles has to match
    // the number written here.
    void WriteListedFiles() const
    {
        const std::string extension = "." + WideToUtf8(UITexts.GetItem(0x100009));
        std::filesystem::create_directory(ListedFolder());
        // 4 + 24060 = 24064 bytes, or 23.5 KB, which gives the size column a longer text than the
        // 4 bytes of the other file.
        testing::TTemporaryFolder::WriteFile(ListedFolder() / ("bench set-up" + extension),
                                             "RIFF" + std::string(24060, '\0'));
        testing::TTemporaryFolder::WriteFile(ListedFolder() / ("probe" + extension), "RIFF");
    }
    // Shows the dialog on those files in its detail view; their columns show whole.
    bool ShowListedFiles(QFileDialog &dialog) const
    {
        // Folder and view mode are set before the dialog shows, and the events are handled before
        // measuring, because the columns have their widths only after layout. A cut text fails the
        // test here with a report. The return value only tells whether the dialog was visible.
        dialog.setDirectory(QString::fromStdString(ListedFolder().string()));
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        QCoreApplication::processEvents();
        const std::vector<std::string> cut = testing::CutFileListTexts(dialog, ListedFiles);
        EXPECT_TRUE(cut.empty()) << testing::TTextFit::Report(cut);
        return dialog.isVisible();
    }
    WideString SettingsFile(const std::string &stem) const
    {
        return Name(stem + "." + WideToUtf8(UITexts.GetItem(0x100009)));
    }
    // The save dialog chooses `file` with the memo as it found it.
    void ChooseOnSave(const WideString &file)
    {
        // The file is captured by value because the handler runs long after this method has
        // returned. Returning true accepts the dialog.
        FDialogs.OnCheckSaveDialog = [this, file](TCheckSaveDialogRequest &request) {
            FSeenMemo = request.Dialog.Description();
            FSeenHint = request.Dialog.DescriptionHint();
            // Read before selectFile below, which would replace the offered name with the test's
            // own.
            FSeenFile = request.Dialog.FileName();
            FSaveDialogs++;
            request.Dialog.selectFile(QString::fromStdU16String(file));
            return true;
        };
    }
    // The Load dialog previews `file` and Open is pressed; FClosed tells whether it closed.
    void OpenOnLoad(const WideString &file)
    {
        // Cleared so that a true left from an earlier load cannot pass for this one when the
        // dialog never opens.
        FClosed = false;
        FDialogs.OnIFFOpenDialog = [this, file](TIFFOpenDialogRequest &request) {
            request.Dialog.Preview(file);
            // The dialog's own verdict becomes the answer, so a file that it refuses ends like a
            // cancelled dialog and loads nothing.
            FClosed = request.Dialog.CanClose(file);
            return FClosed;
        };
    }
    // Reads a saved desktop back from disk, independently of the form. When the file does not
    // open, the test is marked as failed, empty fields come back and hasDescription keeps the
    // caller's value.
    static TDesktopFields Fields(const WideString &file, bool &hasDescription)
    {
        const TOwned<TIFFStream> iff = OpenIFFFileToRead(file);
        EXPECT_NE(iff, nullptr);
        // EXPECT_NE does not stop the method, and the ASSERT macros need a void function, so the
        // null case has to return by itself.
        if (iff == nullptr) {
            return {};
        }
        const PChunkItem desk = iff->Root()->pDeeper;
        // An empty description reads the same whether its chunk is empty or absent. This flag
        // tells the two apart.
        hasDescription = iff->FindChunkIn(desk, TFourChars::FromText("DESC"), 1) != nullptr;
        return ReadDesktopFields(iff.get(), desk);
    }
    // Runs the existence checks the menu started and takes their results.
    void FinishChecks()
    {
        // Pumps the loop until the pool has reported idle at least once. The count is not reset
        // here, so a second wait within one test has to set it to 0 first.
        while (FIdle.load() == 0) {
            FLoop.ProcessMessages();
        }
        // A result can be posted between the last pump and the idle report, so one more round
        // takes it in.
        FLoop.ProcessMessages();
    }

    // Declared first and therefore destroyed last, after the members that work with paths inside
    // it.
    testing::TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    testing::TScriptedDialogs FDialogs;
    std::optional<testing::TScopedEnvironment> FHome;
    std::optional<testing::TScopedEnvironment> FDataHome;
    std::optional<TKLVMainForm> FForm;
    // Atomic so that the pool may raise it from another thread while FinishChecks reads it.
    std::atomic<int> FIdle{0};
    // What the latest save dialog held before the test chose a file: memo text, memo hint and
    // offered name.
    WideString FSeenMemo;
    WideString FSeenHint;
    WideString FSeenFile;
    // Counts the dialogs answered by the ChooseOnSave handler. Handlers that a test installs
    // itself do not raise it.
    int FSaveDialogs = 0;
    bool FClosed = false;
};

TEST_F(TKLVMainFormFileCommandsTest, SaveAsksForAHiddenFileAndLeavesTheDefaultDescriptionOut)
{
    // A desktop loaded from a template is hidden: Save asks, offering no name.
    Form().UpdateDesktopCaption(Name("plan.jxt"), u"", 0, /*isHiddenFile=*/true);
    const WideString file = SettingsFile("first");
    ChooseOnSave(file);
    Action("FAcSaveDesktop").trigger();
    EXPECT_EQ(FSaveDialogs, 1);
    EXPECT_EQ(FSeenFile.find(u"plan"), WideString::npos);
    EXPECT_EQ(FSeenMemo, u"") << "the default text is the memo's hint";
    EXPECT_EQ(FSeenHint, UITexts.GetItem(0x1001A3));
    // Starts as true, so the check below passes only if Fields really looked for the chunk and did
    // not find it.
    bool hasDescription = true;
    EXPECT_EQ(Fields(file, hasDescription).Description, u"");
    EXPECT_FALSE(hasDescription);
    // The form takes over the chosen name and is no longer hidden. A plain Save depends on both to
    // write without asking.
    EXPECT_EQ(Form().DesktopFileInfo().wsFileName, file);
    EXPECT_FALSE(Form().DesktopFileInfo().bIsHiddenFile);

    // Now named and writable: a plain Save asks nothing, keeps the description and drops
    // "no measured data".
    FDialogs.OnCheckSaveDialog = nullptr;
    Form().UpdateDesktopCaption(file, u"Bench 3", 0x1001, false);
    Action("FAcSaveDesktop").trigger();
    EXPECT_EQ(FSaveDialogs, 1);
    const TDesktopFields fields = Fields(file, hasDescription);
    EXPECT_EQ(fields.Description, u"Bench 3");
    // 0x1001 went in and 0x0001 came out: saving cleared the bit 0x1000 and left the other as it
    // was.
    EXPECT_EQ(fields.SaveOptions, 0x0001U);

    // Save as always asks, starting from the name without its extension.
    ChooseOnSave(SettingsFile("second"));
    Action("FAcSaveDesktopAs").trigger();
    EXPECT_EQ(FSaveDialogs, 2);
    // The description set before the plain Save is now offered as the memo's text, where the first
    // dialog had only the hint.
    EXPECT_EQ(FSeenMemo, u"Bench 3");
    EXPECT_EQ(Form().DesktopFileInfo().wsFileName, SettingsFile("second"));
    EXPECT_TRUE(std::filesystem::exists(WideToUtf8(SettingsFile("second"))));

    // Cancelled: nothing is written.
    FDialogs.OnCheckSaveDialog = [](TCheckSaveDialogRequest &) { return false; };
    Action("FAcSaveDesktopAs").trigger();
    // The name from the previous save is still current, so a cancelled dialog does not touch the
    // form's desktop info.
    EXPECT_EQ(Form().DesktopFileInfo().wsFileName, SettingsFile("second"));
}

TEST_F(TKLVMainFormFileCommandsTest, SaveAndEmailHandsTheSavedFileToTheMailProgram)
{
    // Has to be in place before the action is triggered, so that the mail request is recorded
    // here.
    testing::TShellServiceScope shell;
    const WideString file = SettingsFile("mailed");
    ChooseOnSave(file);
    // Without a file name the desktop has to be saved first, which brings up the dialog prepared
    // above. The mail then carries the file chosen there.
    Form().UpdateDesktopCaption(WideString(), u"Engine", 0, false);
    Action("FAcEmail").trigger();
    EXPECT_TRUE(std::filesystem::exists(WideToUtf8(file)));
    // A request is one string with its parts divided by bars: the message, made of a fixed
    // sentence, a catalogue caption and the description, and then the path of the saved file.
    // Comparing the whole vector also proves that a single request was made.
    EXPECT_EQ(shell.Service().Requests,
              std::vector<std::string>{"mail |Automatically generated email message.\r\n\r\n"
                                       + WideToUtf8(UITexts.GetItem(0x1001A3)) + ":\r\n\r\nEngine|"
                                       + WideToUtf8(file) + "|"});
}

TEST_F(TKLVMainFormFileCommandsTest, SaveImageWritesTheSelectedGraphInTheChosenTypeAndSize)
{
    const std::string file = (FFolder / "graph.bmp").string();
    testing::TScriptedModalWindows windows;
    // Capturing by reference is fine here because the dialog runs inside trigger(), while the
    // locals still exist. The cast to a reference throws if some other dialog comes up.
    windows.OnOtherWindow = [&](QDialog &dialog) {
        auto &save = dynamic_cast<TGraphImageSaveDialog &>(dialog);
        save.show();
        EXPECT_EQ(save.nameFilters().size(), 5);
        EXPECT_EQ(save.PreviewGraph(), Form().View()->GetGraph(0));
        save.selectNameFilter(QStringLiteral("Bitmaps (*.bmp)"));
        save.SetImageSize(640, 480);
        save.selectFile(QString::fromStdString(file));
        return mrOk;
    };
    // Qt ignores trigger() on a disabled action, so without this check a disabled command would
    // show up only as a dialog that never came.
    ASSERT_TRUE(Action("FAcSaveGraphImage").isEnabled());
    Action("FAcSaveGraphImage").trigger();
    EXPECT_EQ(windows.Shown, 1);
    // Loading the file again proves that it holds a readable image. QImage is null when the file
    // is missing or cannot be decoded.
    const QImage written(QString::fromStdString(file));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(640, 480));
}

TEST_F(TKLVMainFormFileCommandsTest, ReloadFollowsTheCurrentFileAndARecentEntryLoadsItsFile)
{
    QMenu &fileMenu = *Form().MainMenu().Item("tbiFile")->SubItems();
    // Finds only visible entries, so an entry that exists but is hidden gives null like a missing
    // one. The menu is searched anew on each call.
    const auto item = [&fileMenu](const char *name) -> QAction * {
        for (QAction *entry : fileMenu.actions()) {
            if (entry->objectName() == QLatin1String(name) && entry->isVisible()) {
                return entry;
            }
        }
        return nullptr;
    };
    for (const char *name : {"FAcLoad", "FAcSaveDesktop", "FAcSaveDesktopAs", "FAcCloseFile"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(item(name), nullptr);
        EXPECT_TRUE(item(name)->isEnabled());
    }
    // Reload has nothing to read until the desktop has a file. Its state is checked three times:
    // off at the start, on after the save, off again after closing.
    ASSERT_NE(item("FAcReload"), nullptr);
    EXPECT_FALSE(item("FAcReload")->isEnabled());

    const WideString file = SettingsFile("bench");
    ChooseOnSave(file);
    Action("FAcSaveDesktopAs").trigger();
    EXPECT_TRUE(item("FAcReload")->isEnabled());
    Action("FAcReload").trigger();
    EXPECT_EQ(Form().DesktopFileInfo().wsFileName, file);
    Action("FAcCloseFile").trigger();
    EXPECT_FALSE(Action("FAcReload").isEnabled());
    EXPECT_EQ(Form().DesktopFileInfo().wsFileName, u"");

    // The saved file heads the recent files; its entry waits for the existence check that
    // opening the File menu starts.
    ASSERT_EQ(Form().RecentFiles().Items(), std::vector<WideString>{file});
    // Closing the file has not removed it from the list, but the entry is still disabled because
    // no check has run yet.
    std::vector<QAction *> entries = Form().RecentFileEntries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_FALSE(entries.front()->isEnabled());
    // Emitting the signal by hand starts the check without a popup, which would wait for the user.
    emit fileMenu.aboutToShow();
    FinishChecks();
    // Fetched again after the check, so the test does not depend on whether the menu keeps its
    // entries or rebuilds them.
    entries = Form().RecentFileEntries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_TRUE(entries.front()->isEnabled());
    EXPECT_TRUE(fileMenu.actions().contains(entries.front()));
    entries.front()->trigger();
    EXPECT_EQ(Form().DesktopFileInfo().wsFileName, file);
    EXPECT_TRUE(Action("FAcReload").isEnabled());
    // Only the end of each line is compared, so whatever is recorded before the last bar does not
    // matter.
    EXPECT_TRUE(std::any_of(
        GlobalUsageStatistics().Traces().begin(),
        GlobalUsageStatistics().Traces().end(),
        [](const WideString &line) { return line.ends_with(u"|MainMenu.File.OpenRecent"); }));
}

TEST_F(TKLVMainFormFileCommandsTest, LoadOffersTheOwnFilesAndLoadsThePickedDesktop)
{
    const WideString file = SettingsFile("picked");
    ChooseOnSave(file);
    Form().UpdateDesktopCaption(WideString(), u"Described", 0, false);
    Action("FAcSaveDesktopAs").trigger();
    // Closing clears the current desktop, so the name and description found after loading can only
    // come from the file.
    Action("FAcCloseFile").trigger();

    FDialogs.OnIFFOpenDialog = [&](TIFFOpenDialogRequest &request) {
        const QStringList filters = request.Dialog.nameFilters();
        EXPECT_EQ(filters.size(), 8);
        request.Dialog.Preview(file);
        // Takes the selection out of the preview's tree before the dialog is asked to close: the
        // desktop has to load without a selected node.
        request.Dialog.IFFTree().SelectNode(nullptr);
        const bool closed = request.Dialog.CanClose(file);
        // Picks the second filter just before the dialog ends, for the second load below to find
        // again. value() gives an empty string when the list is too short, where an index would be
        // out of range.
        request.Dialog.selectNameFilter(filters.value(1));
        return closed;
    };
    Action("FAcLoad").trigger();
    EXPECT_EQ(Form().DesktopFileInfo().wsFileName, file);
    EXPECT_EQ(Form().DesktopFileInfo().wsDescription, u"Described");
    EXPECT_TRUE(Action("FAcReload").isEnabled());

    // The chosen filter is offered first next time.
    FDialogs.OnIFFOpenDialog = [](TIFFOpenDialogRequest &request) {
        EXPECT_EQ(request.Dialog.selectedNameFilter(), request.Dialog.nameFilters().value(1));
        return false;
    };
    Action("FAcLoad").trigger();
}

// File › Open opens at a size where the folder it shows, the whole file type and the file
// list with its columns all show beside the preview.
TEST_F(TKLVMainFormFileCommandsTest, TheOpenDialogOpensWithRoomForTheFolderTheTypesAndTheList)
{
    WriteListedFiles();
    // Set only inside the handler, so the last check also fails when the dialog never opens.
    bool shown = false;
    FDialogs.OnIFFOpenDialog = [&](TIFFOpenDialogRequest &request) {
        QFileDialog &dialog = request.Dialog;
        shown = ShowListedFiles(dialog);
        // These are the object names that Qt gives the parts of its own file dialog. A native
        // dialog has no such children, and both lookups would give null.
        const auto *lookIn = dialog.findChild<QComboBox *>(QStringLiteral("lookInCombo"));
        const auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        if (lookIn == nullptr || types == nullptr) {
            ADD_FAILURE() << "the dialog has no folder or type list";
            return false;
        }
        EXPECT_EQ(lookIn->currentText().toStdString(), ListedFolder().string());
        // Each box shows its text whole as it paints it, or where the screen is too narrow for
        // that the dialog takes its whole width.
        const int screenWidth = dialog.screen()->availableGeometry().width();
        // With a screen 1920 px wide, a dialog of 900 px must show the text whole. On a screen of
        // 800 px, a cut text passes only if the dialog is 800 px wide too.
        for (const QComboBox *combo : {lookIn, types}) {
            SCOPED_TRACE(combo->objectName().toStdString());
            const testing::TDrawnTexts drawn(*combo);
            EXPECT_TRUE(drawn.MissingWidthOf(combo->currentText()) == 0
                        || dialog.width() == screenWidth)
                << combo->currentText().toStdString() << " shows as "
                << drawn.Joined().toStdString() << " in a dialog " << dialog.width() << " of "
                << screenWidth << " px wide";
        }
        EXPECT_TRUE(types->currentText().startsWith(QStringLiteral("Kelvara (")));
        // The file list, in its detail or list view, shows its columns without scrolling, or
        // where the screen is too narrow for that the dialog takes its whole width.
        int lists = 0;
        for (const char *name : {"treeView", "listView"}) {
            const auto *view = dialog.findChild<QAbstractItemView *>(QLatin1String(name));
            if (view != nullptr && view->isVisible()) {
                SCOPED_TRACE(name);
                ++lists;
                EXPECT_TRUE(!view->horizontalScrollBar()->isVisible()
                            || dialog.width() == screenWidth)
                    << dialog.width() << " of " << screenWidth;
            }
        }
        // Exactly one of the two views may be visible. This also catches the case where neither
        // was found, in which the loop would have checked nothing.
        EXPECT_EQ(lists, 1);
        // The handler has shown the dialog itself, so it hides it again. Returning false then
        // cancels the load.
        dialog.hide();
        return false;
    };
    Action("FAcLoad").trigger();
    EXPECT_TRUE(shown);
}

// Save as shows the columns of the folder's files whole.
TEST_F(TKLVMainFormFileCommandsTest, TheSaveDialogShowsTheColumnsOfTheFilesWhole)
{
    WriteListedFiles();
    Form().UpdateDesktopCaption(WideString(), u"Current", 0, false);
    bool shown = false;
    FDialogs.OnCheckSaveDialog = [&](TCheckSaveDialogRequest &request) {
        QFileDialog &dialog = request.Dialog;
        shown = ShowListedFiles(dialog);
        dialog.hide();
        return false;
    };
    Action("FAcSaveDesktopAs").trigger();
    EXPECT_TRUE(shown);
}

// A desktop cut short, plain or encrypted, is accepted by the dialog and named as damaged,
// as it is when the command line names it; the current desktop stays.
TEST_F(TKLVMainFormFileCommandsTest, LoadNamesADamagedDesktopAsSuch)
{
    // This file serves twice: its bytes are the source of the damaged copies, and it stays the
    // form's current desktop, which each failed load has to leave alone.
    const WideString whole = SettingsFile("whole");
    ChooseOnSave(whole);
    Action("FAcSaveDesktopAs").trigger();
    const std::string bytes = testing::TTemporaryFolder::ReadFile(WideToUtf8(whole));
    const std::string locked = testing::LockedChunkFile(bytes, "sesame");
    struct TCase
    {
        const char *Name;
        std::string Bytes;
    };
    const std::vector<TCase> cases{
        {"cut.jxs", bytes.substr(0, bytes.size() / 2)},
        {"locked-cut.jxs", locked.substr(0, locked.size() / 2)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        testing::TTemporaryFolder::WriteFile(FFolder / c.Name, c.Bytes);
        const WideString file = Name(c.Name);
        // Emptied for each case, so that the first message below belongs to this load.
        FDialogs.Messages.clear();
        OpenOnLoad(file);
        Action("FAcLoad").trigger();
        EXPECT_TRUE(FClosed) << "Open left the dialog open";
        // An assertion, because the lines after it index the first message. It also proves that
        // damage is reported once and not followed by a second message.
        ASSERT_EQ(FDialogs.Messages.size(), 1U);
        EXPECT_EQ(FDialogs.Messages[0].Text, DamagedFileMessage(file));
        EXPECT_EQ(FDialogs.Messages[0].DlgType, TMsgDlgType::mtError);
        EXPECT_EQ(Form().DesktopFileInfo().wsFileName, whole);
    }
}

// An intact encrypted desktop asks for its password when Open is pressed, as the command
// line's does, and loads with it; without it (cancelled, or wrong and then cancelled) the
// current desktop stays and the user is told that the file did not load.
TEST_F(TKLVMainFormFileCommandsTest, LoadAsksForThePasswordOfAnEncryptedDesktop)
{
    // Needs a name to last for the whole test. An unnamed object would be gone at the end of its
    // own statement.
    const testing::TPasswordDialogsScope passwords;
    const WideString bench = SettingsFile("bench");
    ChooseOnSave(bench);
    Form().UpdateDesktopCaption(WideString(), u"Bench", 0, false);
    Action("FAcSaveDesktopAs").trigger();
    // The locked file is an encrypted copy of the desktop described as Bench, while the form goes
    // on to hold another one described as Current. The description alone then tells which of the
    // two is loaded.
    testing::TTemporaryFolder::WriteFile(
        FFolder / "locked.jxs",
        testing::LockedChunkFile(testing::TTemporaryFolder::ReadFile(WideToUtf8(bench)), "sesame"));
    const WideString locked = Name("locked.jxs");
    const WideString current = SettingsFile("current");
    ChooseOnSave(current);
    Form().UpdateDesktopCaption(WideString(), u"Current", 0, false);
    Action("FAcSaveDesktopAs").trigger();

    // The program's prompts: a wrong password is said to be wrong before the next question.
    IUserPrompts *before = SetUserPrompts(&DialogUserPrompts());
    const WideString wrong = u"The password of \"locked.jxs\" is wrong.";
    // Nothing in the loop brings the current desktop back, so the cases that do not load must come
    // before one that does.
    for (const testing::TPasswordAnswers &c : testing::PasswordAnswerCases(u"sesame")) {
        SCOPED_TRACE(c.Name);
        FDialogs.Messages.clear();
        std::vector<WideString> captions;
        const auto typePasswords = testing::TypePasswords(c, captions);
        // Holds one entry for each password question, with the messages the user had already been
        // shown when it was asked.
        std::vector<std::vector<WideString>> toldBeforeQuestion;
        FDialogs.OnEditForm = [&](TEditForm &form) {
            toldBeforeQuestion.emplace_back();
            for (const auto &message : FDialogs.Messages) {
                toldBeforeQuestion.back().push_back(message.Text);
            }
            return typePasswords(form);
        };
        OpenOnLoad(locked);
        Action("FAcLoad").trigger();
        EXPECT_TRUE(FClosed) << "Open left the dialog open";
        // Each typed answer stands for one question, and each question names the file without its
        // folder.
        EXPECT_EQ(captions, std::vector<WideString>(c.Typed.size(), u"Password of locked.jxs"));
        // Before question i there must have been i messages about a wrong password: none before
        // the first, one before the second.
        for (std::size_t i = 0; i < toldBeforeQuestion.size(); ++i) {
            EXPECT_EQ(toldBeforeQuestion[i], std::vector<WideString>(i, wrong)) << i;
        }
        if (c.Loads) {
            EXPECT_TRUE(FDialogs.Messages.empty());
            EXPECT_EQ(Form().DesktopFileInfo().wsFileName, locked);
            EXPECT_EQ(Form().DesktopFileInfo().wsDescription, u"Bench");
        } else {
            // Each wrong answer gives one message and the failed load gives the last. Cancelling
            // at once makes 0 + 1 = 1 for one question; a wrong password and then cancelling makes
            // 1 + 1 = 2 for two.
            ASSERT_EQ(FDialogs.Messages.size(), c.Typed.size());
            EXPECT_EQ(FDialogs.Messages.back().Text, UITexts.GetItem(0x18011A) + u" " + locked);
            EXPECT_EQ(FDialogs.Messages.back().DlgType, TMsgDlgType::mtError);
            EXPECT_EQ(Form().DesktopFileInfo().wsFileName, current);
            EXPECT_EQ(Form().DesktopFileInfo().wsDescription, u"Current");
        }
    }
    SetUserPrompts(before);
}

} // namespace
} // namespace kelvara
