/*
 * Drives a real main window and the real settings window it opens, then checks what reaches the
 * ini file on disk, the open graphs, meters and oscilloscopes, and the usage traces. The fixture
 * points the home and data folders into a temporary folder; a test then writes its ini with UseIni
 * and only afterwards builds the form. Modal windows are answered by a handler put into
 * OnOtherWindow before the action is triggered, so the checks inside it run while the window is
 * open. Much of the state is global (texts, ini, statistics, device list, colour pool, looks), so
 * TearDown and some tests put it back for the next one.
 */
#include "app/mainwindow/MainFormTestFolders.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/TProgramHelp.h"
#include "app/mainwindow/logic/LookSchemes.h"
#include "app/services/ui/TAboutBox.h"
#include "app/startup/TParamStrings.h"
#include "common/AppIni.h"
#include "common/ComponentRoutines.h"
#include "common/RangeVariant.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/core/TColorPool.h"
#include "display/lines/GraphOptions.h"
#include "display/meters/TMeterSettings.h"
#include "display/meters/TSinkMeter.h"
#include "generator/display/TGeneratorDisplaySettings.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/devicelist/TDeviceOpeners.h"
#include "instruments/settings/ControlInterface.h"
#include "instruments/settings/TControlDefaultSettings.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/CatalogueTexts.h"
#include "support/NoKeepAwake.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedModalWindows.h"
#include "support/TemporaryFolder.h"
#include "support/TextFit.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/THidePanel.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TTBOwnMenuItem.h"
#include "ui/settings/ColorListSchemes.h"
#include "ui/settings/GeneratorDisplayScheme.h"
#include "ui/settings/MeterLook.h"
#include "ui/settings/ScopeControlSettings.h"
#include "ui/settings/ui/GraphLooks.h"
#include "ui/settings/ui/TAppGeneralFrame.h"
#include "ui/settings/ui/TAppUpdatesFrame.h"
#include "ui/settings/ui/TGraphAppearanceFrame.h"
#include "ui/settings/ui/TScopeControlFrame.h"
#include "ui/settings/ui/TSetGraphGeneral.h"
#include "ui/settings/ui/TSettingsWindow.h"
#include "ui/settings/ui/TSourceColorListFrame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

// Both first-run questions answered with no, so a form built on this ini does not open the
// question window and upset the count of shown windows. Tests append further sections to it, which
// is why it ends with a line break.
constexpr const char *Answered = "[CheckForUpdates]\r\nEnabled=0\r\n[UsageStatistics]\r\nEnabled=0\r\n";

// The main window's Tools and Help commands and the first-run question.
class TKLVMainFormSettingsTest : public ::testing::Test
{
protected:
    // The order matters: the environment is redirected before the application folders and
    // parameters are dropped, so that whatever is looked up afterwards finds the temporary folder
    // and the plain argument list.
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        ClearRememberedAnswers();
        SetCurrentMessageLoop(&FLoop);
        RegisterInstruments(std::make_unique<testing::TNoKeepAwake>());
        RegisterInstrumentsDemo();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        std::filesystem::create_directories(FFolder / "home");
        FHome.emplace("HOME", (FFolder / "home").string());
        FDataHome.emplace("XDG_DATA_HOME", (FFolder / "data").string());
        FreeAppFolders();
        FreeAppParamStrings();
        SetProcessArguments({u"kelvara"});
        RegisterSettingsPages();
        // Errors raised inside the message loop would not reach the test body, so their texts are
        // collected in FErrors for the test to check. The pointer is rethrown because that is the
        // way to get at the exception's text; only types derived from std::exception are caught
        // here.
        FLoop.SetExceptionHook([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                FErrors.emplace_back(e.what());
            }
        });
    }
    void TearDown() override
    {
        // The registry of settings frames is global, so these names are given a null class again
        // before the next test registers its pages.
        RegisterSettingsFrameClass("TAppUpdatesFrame", nullptr);
        RegisterSettingsFrameClass("TChannelColorListFrame", nullptr);
        RegisterSettingsFrameClass("TSourceColorListFrame", nullptr);
        FreeGraphColorPool();
        GetDeviceOpenerList().Clear();
        FreeUsageStatistics();
        FreeAppParamStrings();
        FreeDeviceList();
        testing::EndProgramServices(FHome, FDataHome);
        // The text tables are globals too; they are emptied here and filled again from the
        // catalogue by the next SetUp.
        UITexts = TJXIDWideStrings();
        EnglishTexts = TJXIDWideStrings();
    }
    // Makes `text` the program's ini. The ini in use is finalized first, so that nothing held from
    // it is written over the new file, and the name is set last. Call it before building the form,
    // which takes its settings from there.
    void UseIni(const std::string &text)
    {
        FinalizeAppIni();
        TTemporaryFolder::WriteFile(FFolder / "Kelvara.ini", text);
        SetAppIniFileName(Utf8ToWide((FFolder / "Kelvara.ini").string()));
    }
    // Reads the file itself and not the program's ini object, so a setting shows up here only once
    // it has been written to disk.
    std::string IniText() const { return TTemporaryFolder::ReadFile(FFolder / "Kelvara.ini"); }
    // Tells whether a trace line ends with a bar followed by `name`. The bar makes the match cover
    // the whole last field: "Help(46)" is found in a line ending in "|Help(46)", but not in one
    // ending in "|MainHelp(46)". Statistics must have been created before the traced action runs.
    static bool Traced(std::u16string_view name)
    {
        const std::vector<WideString> &traces = GlobalUsageStatistics().Traces();
        return std::any_of(traces.begin(), traces.end(),
                           [&](const WideString &line) { return line.ends_with(WideString(u"|") + WideString(name)); });
    }

    // Declared first and therefore destroyed last, after the loop and the environment scopes that
    // were set up with paths inside it.
    TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    std::vector<std::string> FErrors;
    // Optional because the redirection can start only in SetUp, once the folder for it has been
    // created, and has to end at a chosen point of TearDown, not with the fixture object.
    std::optional<testing::TScopedEnvironment> FHome;
    std::optional<testing::TScopedEnvironment> FDataHome;
};

// Covers the whole round trip of the window's place: the stored rectangle is used on opening, and
// the one the window has when OK is clicked replaces it in the ini.
TEST_F(TKLVMainFormSettingsTest, ToolsSettingsOpensTheWindowWhereItWasAndKeepsItsPlace)
{
    UseIni(std::string(Answered) + "[Settings window]\r\nLeft=12\r\nTop=24\r\nWidth=710\r\nHeight=580\r\n");
    TKLVMainForm form(FLoop);
    QMenu &tools = *form.MainMenu().Item("tbiTools")->SubItems();
    QAction *settings = nullptr;
    // Searches the menu's own actions instead of asking the form's action list, which proves that
    // the command is really in the Tools menu.
    for (QAction *action : tools.actions()) {
        if (action->objectName() == QStringLiteral("FAcSettings")) {
            settings = action;
        }
    }
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(settings->isEnabled());
    const std::string before = IniText();

    // Statistics are started only now, after the form exists, so the trace looked for below comes
    // from the command triggered here.
    CreateUsageStatistics(u"test");
    testing::TScriptedModalWindows windows;
    // Taken inside the handler because the trace cannot be looked up later: applying the updates
    // page ends the statistics before trigger() returns.
    bool tracedWhileOpen = false;
    // Runs in place of the user while trigger() is still busy, and its return value is the modal
    // result. The checks are EXPECT with explicit returns because the ASSERT macros return without
    // a value, which a handler returning a result does not allow.
    windows.OnOtherWindow = [&](QDialog &dialog) {
        auto *window = dynamic_cast<TSettingsWindow *>(&dialog);
        EXPECT_NE(window, nullptr);
        if (!window) {
            return mrCancel;
        }
        tracedWhileOpen = Traced(u"MainMenu.Tools.Settings");
        EXPECT_EQ(window->geometry(), QRect(12, 24, 710, 580));
        // Only the pages that exist; the updates page is the last.
        window->show();
        const int pages = window->Tree->topLevelItemCount();
        EXPECT_GT(pages, 0);
        if (pages == 0) {
            return mrCancel;
        }
        window->Tree->setCurrentItem(window->Tree->topLevelItem(pages - 1));
        EXPECT_NE(dynamic_cast<TAppUpdatesFrame *>(window->ActiveFrame()), nullptr);
        // Moved to a place that differs from the stored one in all four numbers, so each of them
        // must have been written anew for the search below to succeed.
        window->setGeometry(40, 50, 720, 590);
        window->btOK->click();
        return window->result();
    };
    settings->trigger();
    EXPECT_EQ(windows.Shown, 1);
    EXPECT_TRUE(tracedWhileOpen);
    const std::string after = IniText();
    EXPECT_NE(after, before);
    // The four lines are searched as one piece, so the section must hold them in this order with
    // nothing in between.
    EXPECT_NE(after.find("[Settings window]\r\nLeft=40\r\nTop=50\r\nWidth=720\r\nHeight=590\r\n"), std::string::npos)
        << after;
    // The page was applied with statistics off: they stopped at once.
    EXPECT_TRUE(GlobalUsageStatistics().IsNull());
}

// Checks that Apply changes the graphs while the window is still open, and that the ini keeps the
// name of the scheme and not its colours.
TEST_F(TKLVMainFormSettingsTest, AppliedLineColoursReachEveryGraph)
{
    UseIni(Answered);
    TKLVMainForm form(FLoop);
    // At least two graphs are needed to tell "every graph" from "the first graph". The ASSERT also
    // ends the loop if a graph cannot be created, which would otherwise never finish.
    while (form.View()->GraphCount() < 2) {
        ASSERT_NE(form.View()->CreateEmptyGraph(), nullptr);
    }
    // The eight colours expected from the "Light" scheme, in line order and in the form that
    // ColorsString returns.
    const WideString light = u"$800080;$FF0000;$004000;$004080;$404080;$404000;$004040;$400080";
    testing::TScriptedModalWindows windows;
    windows.OnOtherWindow = [&](QDialog &dialog) {
        auto &window = dynamic_cast<TSettingsWindow &>(dialog);
        window.show();
        // Searched at every depth, since this page may lie below another one. Exactly one hit is
        // required, or the test might change the wrong page.
        const QList<QTreeWidgetItem *> found = window.Tree->findItems(
            ToQString(UITexts.GetItem(0x100213)), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1);
        if (found.size() != 1) {
            return mrCancel;
        }
        window.Tree->setCurrentItem(found.front());
        auto *page = dynamic_cast<TSourceColorListFrame *>(window.ActiveFrame());
        EXPECT_NE(page, nullptr);
        if (page == nullptr) {
            return mrCancel;
        }
        page->cbSchemes->setCurrentIndex(page->Schemes().IndexOf(u"Light"));
        window.btApply->click();
        // Checked after Apply and before OK, so the colours cannot have come from the closing of
        // the window.
        for (std::int32_t i = 0; i < form.View()->GraphCount(); ++i) {
            EXPECT_EQ(form.View()->GetGraph(i)->LineColors().ColorsString(), light);
        }
        window.btOK->click();
        return window.result();
    };
    form.Actions().Find("FAcSettings")->trigger();
    EXPECT_EQ(windows.Shown, 1);
    // The pool must have changed along with the graphs, not only the graphs open at the time.
    EXPECT_EQ(GraphColorPool().ColorsString(), light);
    EXPECT_NE(IniText().find("[Schemes]\r\nSourceColors=Light\r\n"), std::string::npos)
        << IniText();
}

TEST_F(TKLVMainFormSettingsTest, AMissingManualAndAStatusTipOfTwoLines)
{
    UseIni(Answered);
    TKLVMainForm form(FLoop);
    {
        // The scripted dialogs live only in this block; the help and About checks below work
        // without them.
        testing::TScriptedDialogs dialogs;
        form.ManualExecute();
        form.ShortManualExecute();
        ASSERT_EQ(dialogs.Messages.size(), 2U);
        // Each message is made of a text of its own for the manual concerned, a space, and a
        // second text that both share.
        EXPECT_EQ(dialogs.Messages[0].Text, UITexts.GetItem(0x10016F) + u" " + UITexts.GetItem(0x100161));
        EXPECT_EQ(dialogs.Messages[1].Text, UITexts.GetItem(0x100170) + u" " + UITexts.GetItem(0x100161));
    }
    // Only the part after the bar is shown, and its line break becomes a comma and a space, since
    // the status bar has a single line: "Open|Opens a file\r\nof any kind" gives "Opens a file, of
    // any kind".
    QStatusTipEvent tip(QStringLiteral("Open|Opens a file\r\nof any kind"));
    QApplication::sendEvent(&form, &tip);
    EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("Opens a file, of any kind"));

    // Every help request is traced with its context.
    CreateUsageStatistics(u"test");
    ASSERT_TRUE(form.ProgramHelp().OnHelp);
    EXPECT_TRUE(form.ProgramHelp().OnHelp(46));
    EXPECT_TRUE(Traced(u"Help(46)"));

    testing::TScriptedModalWindows windows;
    // Stays false both when no window opens and when the window is of another type, so one check
    // afterwards covers the two cases.
    bool about = false;
    windows.OnOtherWindow = [&](QDialog &dialog) {
        about = dynamic_cast<TAboutBox *>(&dialog) != nullptr;
        return mrOk;
    };
    form.Actions().Find("FAcAbout")->trigger();
    EXPECT_TRUE(about);
    EXPECT_TRUE(Traced(u"MainMenu.Help.About"));
}

TEST_F(TKLVMainFormSettingsTest, TheFirstStartAsksUntilOkStoresTheAnswer)
{
    // The start without an answer: the updates page alone, nothing ticked; Escape stores
    // nothing. The second start is answered with OK and a tick; the third asks no more.
    struct TRun
    {
        // Whether the handler ticks a box and clicks OK, or presses Escape. In a run that shows no
        // window it only selects which ini contents are expected.
        bool Ok;
        // How many modal windows the start must open.
        int Shown;
    };
    // Each run is a new start on the ini the previous one left behind. The third has Ok set
    // although nothing is asked, so it also checks that the stored answers are still there.
    const TRun runs[] = {{false, 1}, {true, 1}, {true, 0}};
    // Written once, outside the loop: writing it for each run would wipe the answer that the third
    // start depends on.
    UseIni("");
    for (const TRun &run : runs) {
        testing::TScriptedModalWindows windows;
        windows.OnOtherWindow = [&](QDialog &dialog) {
            auto *window = dynamic_cast<TSettingsWindow *>(&dialog);
            EXPECT_NE(window, nullptr);
            if (!window) {
                return mrCancel;
            }
            window->show();
            auto *page = dynamic_cast<TAppUpdatesFrame *>(window->ActiveFrame());
            EXPECT_NE(page, nullptr);
            // isHidden reports whether the widget itself was hidden, whereas isVisible would also
            // depend on its parents.
            EXPECT_TRUE(window->Tree->isHidden());
            EXPECT_TRUE(window->btCancel->isHidden());
            EXPECT_TRUE(window->btApply->isHidden());
            EXPECT_TRUE(window->btResetFrame->isHidden());
            EXPECT_FALSE(window->btOK->isHidden());
            // Sized to its two tick boxes, not to the pages of the full settings window, and
            // showing them whole.
            EXPECT_LT(window->width(), 500);
            EXPECT_LT(window->height(), 300);
            // Lets the pending layout and resize events run, so the texts are measured at the
            // window's final size.
            QApplication::processEvents();
            const std::vector<std::string> cut = testing::TTextFit::CutTexts(*window);
            EXPECT_TRUE(cut.empty()) << testing::TTextFit::Report(cut);
            if (!page) {
                return mrCancel;
            }
            EXPECT_FALSE(page->chkCheckForUpdates->isChecked());
            EXPECT_FALSE(page->chkUsageStatistics->isChecked());
            if (!run.Ok) {
                // The key press is sent straight to the dialog, which needs no keyboard focus this
                // way. QDialog answers Escape by rejecting.
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(window, &escape);
                return window->result() == QDialog::Accepted ? mrOk : mrCancel;
            }
            // Only one of the two boxes is ticked. The ini must then hold 1 for updates and 0 for
            // statistics, which shows that the answers are stored separately and that an unticked
            // box counts as an answer.
            page->chkCheckForUpdates->setChecked(true);
            window->btOK->click();
            // Written to disk at once, before the window is gone.
            return mrOk;
        };
        {
            // The form lives in this block only, so it is gone before the services are reset for
            // the next start.
            TKLVMainForm form(FLoop);
            form.show();
            // The question comes through the message loop after the form is shown, so without this
            // call no window would be counted.
            FLoop.ProcessMessages();
            EXPECT_EQ(windows.Shown, run.Shown);
            // The text after the check is evaluated only when the check fails, so front() is never
            // called on an empty list.
            EXPECT_TRUE(FErrors.empty()) << FErrors.front();
        }
        const std::string ini = IniText();
        if (run.Ok) {
            EXPECT_NE(ini.find("[CheckForUpdates]\r\nEnabled=1\r\n"), std::string::npos) << ini;
            EXPECT_NE(ini.find("[UsageStatistics]\r\nEnabled=0\r\n"), std::string::npos) << ini;
        } else {
            // Neither section may have a value; a stored 0 would count as an answer and keep the
            // second start from asking.
            EXPECT_EQ(ini.find("Enabled="), std::string::npos) << ini;
        }
        // Drops what this start held in memory, so that the next one has to read its answers from
        // the file. The file is named again but, unlike in UseIni, not rewritten.
        FreeDeviceList();
        FinalizeAppIni();
        SetAppIniFileName(Utf8ToWide((FFolder / "Kelvara.ini").string()));
    }
}

// Opens Tools > Settings, selects the top-level page captioned by text `captionID` and runs
// `act` on the window while it is shown.
void RunSettingsWindow(TKLVMainForm &form,
                       std::uint32_t captionID,
                       const std::function<void(TSettingsWindow &)> &act)
{
    // Lives until the function returns, so it covers the whole of trigger() below, which comes
    // back only after the handler has answered.
    testing::TScriptedModalWindows windows;
    windows.OnOtherWindow = [&](QDialog &dialog) {
        auto &window = dynamic_cast<TSettingsWindow &>(dialog);
        window.show();
        // Without the recursive flag only top-level pages are found; a page further down has to be
        // selected by `act`, starting from the current item.
        const QList<QTreeWidgetItem *> found =
            window.Tree->findItems(ToQString(UITexts.GetItem(captionID)), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        if (found.size() != 1) {
            return mrCancel;
        }
        window.Tree->setCurrentItem(found.front());
        // `act` returns nothing, so it may use ASSERT. A failed one leaves only `act`; the window
        // then has no accepted result and is closed as cancelled.
        act(window);
        return window.result() == QDialog::Accepted ? mrOk : mrCancel;
    };
    form.Actions().Find("FAcSettings")->trigger();
    EXPECT_EQ(windows.Shown, 1);
}

TEST_F(TKLVMainFormSettingsTest, TheGeneralPageAppliesIconSizesAndTheObjectTreeAtOnce)
{
    // Starts with the object tree open whatever the default is, so that choosing another entry
    // later has a visible effect.
    UseIni(std::string(Answered) + "[ApplicationGeneral]\r\nShow object tree=Always\r\n");
    TKLVMainForm form(FLoop);
    form.show();
    ASSERT_FALSE(form.HidePanel().Minimized());
    RunSettingsWindow(form, 0x1001ED, [&](TSettingsWindow &window) {
        auto *page = dynamic_cast<TAppGeneralFrame *>(window.ActiveFrame());
        ASSERT_NE(page, nullptr);
        page->cbIconSize->setEditText(QStringLiteral("40"));
        window.btApply->click();
        // The size of 40 goes to the toolbar images; the menu images are expected at 24 and do not
        // follow it.
        EXPECT_EQ(ToolbarImageLists().Width(), 40);
        EXPECT_EQ(MenuImageLists().Width(), 24);
        // An Apply that changed only the icon size must leave the object tree as it was.
        EXPECT_FALSE(form.HidePanel().Minimized());
        page->cbShowObjectTree->setCurrentIndex(3);
        // setCurrentIndex does not send activated, which Qt emits only for a choice made by the
        // user, so the signal is sent by hand for the page to notice the choice.
        emit page->cbShowObjectTree->activated(3);
        window.btApply->click();
        EXPECT_TRUE(form.HidePanel().Minimized());
        window.btOK->click();
    });
    // Checked once more after OK, since closing the window must not undo what Apply did.
    EXPECT_TRUE(form.HidePanel().Minimized());
    EXPECT_EQ(ReadShowObjectTree(), TShowObjectTree::sotNever);
    EXPECT_EQ(ReadIconSize(), 40);
}

TEST_F(TKLVMainFormSettingsTest, TheGeneralGraphPageGivesTheGraphViewItsIconSizeAtOnce)
{
    UseIni(Answered);
    // A global that the view takes over when the form is built, so it gets a known value first. It
    // is set back to 24 at the end for the tests that follow.
    GraphIconSize = 24;
    TKLVMainForm form(FLoop);
    ASSERT_EQ(form.View()->ImageListList().Width(), 24);
    RunSettingsWindow(form, 0x1000C7, [&](TSettingsWindow &window) {
        auto *page = dynamic_cast<TSetGraphGeneral *>(window.ActiveFrame());
        ASSERT_NE(page, nullptr);
        page->cbIconSize->setEditText(QStringLiteral("40"));
        window.btApply->click();
        // Read from the existing view before OK, which shows that the new size does not wait for a
        // new form.
        EXPECT_EQ(form.View()->ImageListList().Width(), 40);
        EXPECT_EQ(form.View()->ImageListList().Height(), 40);
        window.btOK->click();
    });
    EXPECT_EQ(GraphIconSize, 40);
    EXPECT_NE(IniText().find("[GraphGeneral]\r\nIconSize=40\r\n"), std::string::npos) << IniText();
    GraphIconSize = 24;
}

TEST_F(TKLVMainFormSettingsTest, TheScreenLookAppliedRecoloursEveryGraphAtOnce)
{
    UseIni(Answered);
    // Turning the settings into text lets a whole look be compared with one string check.
    const WideString night = ComponentToHex(*GraphScheme(u"Display: Night"));
    // The look is a global as well: it is set before the form is built, so that its graphs start
    // with Night, and set back at the end.
    DisplayLooks().Assign(*GraphScheme(u"Display: Night"));
    TKLVMainForm form(FLoop);
    ASSERT_GT(form.View()->GraphCount(), 0);
    RunSettingsWindow(form, 0x1000C7, [&](TSettingsWindow &window) {
        // The screen look is the first page below the graph page.
        QTreeWidgetItem *graphPage = window.Tree->currentItem();
        ASSERT_NE(graphPage, nullptr);
        ASSERT_GT(graphPage->childCount(), 0);
        window.Tree->setCurrentItem(graphPage->child(0));
        auto *page = dynamic_cast<TGraphDisplayAppearanceFrame *>(window.ActiveFrame());
        ASSERT_NE(page, nullptr);
        page->cbSchemes->setCurrentText(QStringLiteral("Display: Arctic"));
        // Choosing a scheme in the list must not touch the graphs yet; only Apply does.
        EXPECT_EQ(ComponentToHex(form.View()->GetGraph(0)->Settings()), night);
        window.btApply->click();
        for (std::int32_t i = 0; i < form.View()->GraphCount(); ++i) {
            EXPECT_EQ(ComponentToHex(form.View()->GetGraph(i)->Settings()),
                      ComponentToHex(*GraphScheme(u"Display: Arctic")));
        }
        window.btCancel->click();
    });
    DisplayLooks().Assign(*GraphScheme(u"Display: Night"));
}

// Whether an entry of a list reads as a name to a user: not blank, not a number of the text
// table, not a name from the code (a class, field or enumeration name such as "TGraphSettings",
// "FColor" or "itColor", or a dotted or underscored path).
bool ReadsAsAName(const QString &entry)
{
    // One alternative for each kind of code name, in turn matching "0x1001BC", "TGraphSettings" or
    // "FColor", "itColor", "GridSettings.Color" and "A_B". None of them allows a blank, so a
    // caption of several words always passes, and "Forest" passes because its second letter is
    // small.
    static const QRegularExpression codeName(
        QStringLiteral("^(0x[0-9A-Fa-f]+|[TFI][A-Z][a-z]+([A-Z]\\w*)?|[a-z]{2,3}[A-Z][A-Za-z]{2,}"
                       "|[A-Za-z]\\w*\\.[A-Z]\\w*|\\w+_\\w+)$"));
    const QString text = entry.trimmed();
    return !text.isEmpty() && !codeName.match(text).hasMatch();
}

// The entries of every list of one page (combo boxes, list and tree views), with the list's
// object name.
std::vector<std::pair<QString, QString>> ListEntries(QWidget &page)
{
    std::vector<std::pair<QString, QString>> entries;
    for (QComboBox *box : page.findChildren<QComboBox *>()) {
        for (int i = 0; i < box->count(); ++i) {
            entries.emplace_back(box->objectName(), box->itemText(i));
        }
    }
    for (QAbstractItemView *view : page.findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *model = view->model();
        // The popup list of a combo box is an item view too. Its entries were already taken from
        // the box above, so a view with a combo box among its parents, up to the page, is left
        // out.
        bool inBox = false;
        for (QWidget *up = view; up != nullptr && up != &page; up = up->parentWidget()) {
            inBox = inBox || qobject_cast<QComboBox *>(up) != nullptr;
        }
        if (model == nullptr || inBox) {
            continue;
        }
        // A std::function because the lambda calls itself for the children of each row. Only the
        // first column is read.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                entries.emplace_back(view->objectName(), index.data(Qt::DisplayRole).toString());
                walk(index);
            }
        };
        walk(view->rootIndex());
    }
    return entries;
}

TEST_F(TKLVMainFormSettingsTest, EveryListOfTheSettingsWindowNamesItsEntries)
{
    // The rule itself is tried first on known good and bad entries; if it accepted everything, the
    // walk through the pages below would prove nothing.
    const char *const names[] = {"Background", "Grid", "Scale text", "Legend", "Day"};
    for (const char *entry : names) {
        EXPECT_TRUE(ReadsAsAName(QString::fromUtf8(entry))) << entry;
    }
    const char *const codeNames[] = {
        "", " ", "0x1001BC", "itColor", "TGraphSettings", "FColor", "GridSettings.Color", "A_B"};
    for (const char *entry : codeNames) {
        EXPECT_FALSE(ReadsAsAName(QString::fromUtf8(entry))) << entry;
    }

    UseIni(Answered);
    TKLVMainForm form(FLoop);
    testing::TScriptedModalWindows windows;
    int pagesSeen = 0;
    windows.OnOtherWindow = [&](QDialog &dialog) {
        auto &window = dynamic_cast<TSettingsWindow &>(dialog);
        window.show();
        // The whole tree is gathered first, each parent before its children, and the pages are
        // opened in a second pass.
        std::vector<QTreeWidgetItem *> nodes;
        std::function<void(QTreeWidgetItem *)> collect = [&](QTreeWidgetItem *node) {
            nodes.push_back(node);
            for (int i = 0; i < node->childCount(); ++i) {
                collect(node->child(i));
            }
        };
        for (int i = 0; i < window.Tree->topLevelItemCount(); ++i) {
            collect(window.Tree->topLevelItem(i));
        }
        for (QTreeWidgetItem *node : nodes) {
            const QString pageName = node->text(0);
            EXPECT_TRUE(ReadsAsAName(pageName))
                << "a page named \"" << pageName.toStdString() << '"';
            window.Tree->setCurrentItem(node);
            QWidget *page = window.ActiveFrame();
            // An entry without a page still has its caption checked, but does not count as a page
            // seen.
            if (page == nullptr) {
                continue;
            }
            ++pagesSeen;
            for (const auto &[list, entry] : ListEntries(*page)) {
                EXPECT_TRUE(ReadsAsAName(entry))
                    << pageName.toStdString() << " > " << list.toStdString() << ": \""
                    << entry.toStdString() << '"';
            }
        }
        window.btCancel->click();
        return mrCancel;
    };
    form.Actions().Find("FAcSettings")->trigger();
    EXPECT_EQ(windows.Shown, 1);
    // Guards against passing with nothing checked, for instance if the tree came up nearly empty.
    EXPECT_GT(pagesSeen, 10);
}

// The rows of the Tools menu's colour schemes: checked (per scheme) after `menu` opened.
std::vector<bool> ColorSchemeChecks(TKLVMainForm &form, QMenu &menu)
{
    // The menu is not really opened, so the signal that refreshes the check marks is sent by hand.
    emit menu.aboutToShow();
    std::vector<bool> checks;
    // The position in the result is the index of the scheme, as in "FAcColorSchemes" with 4 for
    // Fog.
    for (std::int32_t i = 0; i < 6; ++i) {
        checks.push_back(form.Actions().Find("FAcColorSchemes", i)->isChecked());
    }
    return checks;
}

TEST_F(TKLVMainFormSettingsTest, EveryLookOfTheColourSchemesIsAPresetOfTheProgram)
{
    // The meter looks can be found by name only between this call and the matching free at the
    // end.
    CreateMeterSettingsPresets();
    // Captions and images are listed in the order of the table, so moving a row there means moving
    // it in both lists. The other actions refer to a scheme by the same position.
    const std::vector<const char16_t *> captions{
        u"Night", u"Ocean", u"Forest", u"Bordeaux", u"Fog", u"Arctic"};
    const std::vector<std::int32_t> images{9, 10, 7, 5, 6, 4};
    const auto hasPreset = [](const TColorListSubject &list, std::u16string_view name) {
        return std::any_of(list.Presets.begin(), list.Presets.end(), [&](const auto &preset) {
            return preset.Name == name;
        });
    };
    const std::array<TColorSchemeRow, 6> &table = ColorSchemeTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TColorSchemeRow &row = table[i];
        // Names the row in every failure message of this pass.
        SCOPED_TRACE(WideToUtf8(row.TraceValue));
        EXPECT_EQ(UITexts.GetItem(row.CaptionTextID), captions[i]);
        EXPECT_EQ(row.ImageIndex, images[i]);
        EXPECT_NE(GraphScheme(row.DisplayLook), nullptr);
        EXPECT_TRUE(hasPreset(ChannelColorList(), row.ChannelColors));
        EXPECT_TRUE(hasPreset(SourceColorList(), row.SourceColors));
        EXPECT_NE(MeterSettingsPreset(row.MeterLook), nullptr);
        EXPECT_NE(FindGeneratorDisplayScheme(row.GeneratorDisplay), nullptr);
    }
    FreeMeterSettingsPresets();
}

TEST_F(TKLVMainFormSettingsTest, AColourSchemeSetsAllFiveLooksOnTheOpenWindowsAndIsCheckedAfter)
{
    UseIni(Answered);
    CreateMeterSettingsPresets();
    CreateUsageStatistics(u"test");
    TGeneratorDisplaySettings savedGenerator;
    savedGenerator.Assign(GeneratorDisplaySettings());
    struct TRestore
    {
        // Only a reference, so the saved settings must be declared before the guard. The
        // destructor also runs when an ASSERT leaves the test early; being declared before the
        // form, the guard acts after the form is gone.
        TGeneratorDisplaySettings &Saved;
        ~TRestore()
        {
            GeneratorDisplaySettings().Assign(Saved);
            FreeMeterSettingsPresets();
        }
    } restore{savedGenerator};
    TKLVMainForm form(FLoop);
    while (form.View()->GraphCount() < 2) {
        ASSERT_NE(form.View()->CreateEmptyGraph(), nullptr);
    }
    TSinkMeter *meter = CreateObject<TSinkMeter>();
    // Holds a reference for the length of the test, while the plain pointer above is used for the
    // calls.
    const TComPtr<ISink> meterRef(static_cast<ISink *>(meter));
    meter->UseOwnForm(false);

    QMenu &menu = *form.MainMenu().Item("tbiColorSchemes")->SubItems();
    EXPECT_EQ(menu.actions().size(), 6);
    for (std::int32_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(form.Actions().Find("FAcColorSchemes", i)->isEnabled()) << i;
    }
    // A fresh ini: Night everywhere but the generator display (Ocean) checks none.
    EXPECT_EQ(ColorSchemeChecks(form, menu), std::vector<bool>(6, false));

    form.Actions().Find("FAcColorSchemes", 4)->trigger();
    EXPECT_TRUE(Traced(u"MainMenu.Tools.ColorScheme(Fog)"));
    EXPECT_EQ(ReadDisplayLookName(), u"Display: Fog");
    // The colour lists have no scheme named after Fog in this row; it uses "Light" for both,
    // whereas the display, meter and generator looks carry the name Fog.
    EXPECT_EQ(ReadColorSchemeName(ChannelColorList()), u"Light");
    EXPECT_EQ(ReadColorSchemeName(SourceColorList()), u"Light");
    EXPECT_EQ(ReadMeterLookName(), u"Fog");
    EXPECT_EQ(ReadGeneratorDisplayScheme(), u"Fog");
    const TColor fogBackground = GraphScheme(u"Display: Fog")->BackGndColor();
    // If Fog and Night had the same background, the comparison in the loop would succeed even if
    // nothing had been applied.
    ASSERT_NE(fogBackground, GraphScheme(u"Display: Night")->BackGndColor());
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(form.View()->GetGraph(i)->Settings().BackGndColor(), fogBackground) << i;
        EXPECT_EQ(form.View()->GetGraph(i)->LineColors().ColorsString(),
                  GraphColorPool().ColorsString());
    }
    EXPECT_EQ(ComponentToHex(meter->Settings()), ComponentToHex(*MeterSettingsPreset(u"Fog")));
    EXPECT_EQ(GeneratorDisplaySettings().LCDColors(), *FindGeneratorDisplayScheme(u"Fog"));

    // Opening the submenu checks Fog alone, whatever was checked before.
    form.Actions().Find("FAcColorSchemes", 0)->setChecked(true);
    EXPECT_EQ(ColorSchemeChecks(form, menu),
              (std::vector<bool>{false, false, false, false, true, false}));
    // Another meter look chosen elsewhere leaves none checked; the Tools toolbar's submenu
    // refreshes the marks too.
    WriteMeterLookName(u"Night");
    QMenu *toolbarMenu = nullptr;
    // An action knows the objects it was added to, and this is how the toolbar's submenu is
    // reached without a name. The last menu in the list is the one kept.
    for (QObject *object : form.Actions().Find("FAcColorSchemes", 0)->associatedObjects()) {
        if (auto *shown = qobject_cast<QMenu *>(object)) {
            toolbarMenu = shown;
        }
    }
    ASSERT_NE(toolbarMenu, nullptr);
    EXPECT_EQ(ColorSchemeChecks(form, *toolbarMenu), std::vector<bool>(6, false));
}

// Adds what the oscilloscope page tests share: reading the intervals from the open devices
// themselves, and typing a rate into the page. An interval is 1000 divided by the frame rate,
// rounded to the nearest millisecond.
class TKLVMainFormScopeControlTest : public TKLVMainFormSettingsTest
{
protected:
    // Two demonstration oscilloscopes, their repeat intervals in milliseconds.
    std::vector<std::uint32_t> Intervals()
    {
        std::vector<std::uint32_t> intervals;
        for (const TComPtr<IInterface> &scope :
             GetDeviceList().GetOpenDevices({TDeviceKind::dkScope})) {
            // Asked anew from each device on every call, so the result shows what the instrument
            // uses now and not what the settings say.
            intervals.push_back(Query<IControl>(scope.Get())->GetControlSettings()->GetInterval());
        }
        return intervals;
    }
    static void SetRate(TSettingsWindow &window, const char *rate)
    {
        auto *page = dynamic_cast<TScopeControlFrame *>(window.ActiveFrame());
        ASSERT_NE(page, nullptr);
        // Only fills in the field; the devices change when the caller clicks Apply or OK. The
        // oscilloscope page must be the active one.
        page->cbMaxFrameRate->setEditText(QString::fromLatin1(rate));
    }
};

TEST_F(TKLVMainFormScopeControlTest, ApplyGivesEveryOpenOscilloscopeTheNewInterval)
{
    UseIni(Answered);
    TKLVMainForm form(FLoop);
    // Two devices, so that a change reaching only the first would be noticed.
    form.CreateDemoDeviceExecute(12);
    form.CreateDemoDeviceExecute(12);
    FLoop.ProcessMessages();
    // The default of 30 frames per second gives 1000 / 30 = 33.3, thus 33 ms.
    ASSERT_EQ(Intervals(), (std::vector<std::uint32_t>{33, 33}));
    RunSettingsWindow(form, 0x1002EE, [&](TSettingsWindow &window) {
        auto *page = dynamic_cast<TScopeControlFrame *>(window.ActiveFrame());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->cbMaxFrameRate->currentText(), "30");
        SetRate(window, "40");
        window.btApply->click();
        // 1000 / 40 = 25 ms, already in use while the window is open.
        EXPECT_EQ(Intervals(), (std::vector<std::uint32_t>{25, 25}));
        SetRate(window, "15");
        window.btOK->click();
    });
    // 1000 / 15 = 66.7, which is rounded up to 67 ms; cutting off the fraction would give 66. Here
    // OK alone applies the rate, without Apply before it.
    EXPECT_EQ(Intervals(), (std::vector<std::uint32_t>{67, 67}));
    TControlDefaultSettings stored;
    TAppIniUse use;
    // Read into a separate object, so the check is on the stored value and not on the defaults in
    // memory.
    ASSERT_TRUE(ReadControlDefaults(stored, use.Ini()));
    EXPECT_EQ(stored.GetMaxFrameRate(), 15);
}

TEST_F(TKLVMainFormScopeControlTest, CancelAfterApplyPutsTheStoredRateBackOnTheInstruments)
{
    // The program's own writer produces the section in a memory ini, so the test need not repeat
    // its layout and key names.
    TMemIniFile stored;
    TControlDefaultSettings twenty;
    twenty.SetMaxFrameRate(20);
    WriteControlDefaults(stored, twenty);
    UseIni(std::string(Answered) + WideToUtf8(stored.GetText()));
    // As at start-up.
    ASSERT_TRUE(ReadControlDefaults(*ControlDefaultSettings()));
    TKLVMainForm form(FLoop);
    form.CreateDemoDeviceExecute(12);
    form.CreateDemoDeviceExecute(12);
    FLoop.ProcessMessages();
    // The stored 20 frames per second give 1000 / 20 = 50 ms, different from the 33 ms of the
    // default, which shows that the stored rate was used.
    ASSERT_EQ(Intervals(), (std::vector<std::uint32_t>{50, 50}));
    RunSettingsWindow(form, 0x1002EE, [&](TSettingsWindow &window) {
        SetRate(window, "40");
        window.btApply->click();
        EXPECT_EQ(Intervals(), (std::vector<std::uint32_t>{25, 25}));
        window.btCancel->click();
    });
    // Cancel takes back even what Apply had put on the instruments: from 25 ms back to 50, and the
    // defaults in memory return to 20 as well.
    EXPECT_EQ(Intervals(), (std::vector<std::uint32_t>{50, 50}));
    EXPECT_EQ(ControlDefaultSettings()->GetMaxFrameRate(), 20);
}

} // namespace
} // namespace kelvara
