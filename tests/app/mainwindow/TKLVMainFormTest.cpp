/*
 * Runs the program's main window against demonstration instruments and checks what a user or a
 * second program start would see: open devices, graphs, menus, toolbars, dialogs, the settings
 * file and the log. The fixture owns a manual message loop and a temporary folder; a test writes
 * settings and arguments first, then builds the window, shows it and pumps the loop, because the
 * deferred start-up runs from loop messages. Exceptions from the loop gather in FErrors, log lines
 * in one static list and dialog answers in scripted objects. The device list, the command line,
 * the text tables and the settings are shared by the whole process, so they are released between
 * two windows and after each test. Small window subclasses override single steps or open up
 * members where a test needs a hold on the inside.
 */
#include "app/mainwindow/TKLVMainForm.h"

#include "app/desktop/DesktopDevices.h"
#include "app/desktop/DesktopFile.h"
#include "app/desktop/DesktopRecords.h"
#include "app/mainwindow/MainFormTestFolders.h"
#include "app/mainwindow/MainFormTestSupport.h"
#include "app/mainwindow/TDbgLogFrame.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/TProgramHelp.h"
#include "app/mainwindow/TVTObjectTree.h"
#include "app/mainwindow/logic/CombiInstrumentRules.h"
#include "app/mainwindow/logic/TMeasureLog.h"
#include "app/mainwindow/logic/TRecentFiles.h"
#include "app/services/ui/TNotification.h"
#include "app/services/ui/TVelmorLogo.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/TPasswordManager.h"
#include "common/AppIni.h"
#include "common/IUserPrompts.h"
#include "common/RangeVariant.h"
#include "common/SystemRoutines.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "common/tasks/TJxCustomTask.h"
#include "common/tasks/TJxThreadPool.h"
#include "common/tasks/TaskPool.h"
#include "data/objects/JXDataQueries.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TSinkLine.h"
#include "display/meters/output/TSinkAutoDisk.h"
#include "files/objects/ObjectFiles.h"
#include "files/objects/TObjectFileInfo.h"
#include "foundation/IHide.h"
#include "foundation/InterfaceRoutines.h"
#include "foundation/TInterfacedHideObject.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "generator/model/GeneratorWindowHook.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/IFunctionGenerator.h"
#include "generator/model/TDemoFG.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/combi/CoupledInstruments.h"
#include "instruments/combi/TCombiHW.h"
#include "instruments/combined/ICombiInstrument.h"
#include "instruments/demo/TDemoChannel.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/devicelist/TDeviceOpeners.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/gui/SystemColors.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TPublishedObject.h"
#include "processing/blocks/DataCollectorFolder.h"
#include "signals/ISource2.h"
#include "signals/TActiveSignals.h"
#include "support/CatalogueTexts.h"
#include "support/NoKeepAwake.h"
#include "support/RecordingShellService.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedModalWindows.h"
#include "support/SignalGraphTestSupport.h"
#include "support/TemporaryFolder.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TButtonPanel.h"
#include "ui/base/TDialogUserPrompts.h"
#include "ui/base/TEditForm.h"
#include "ui/base/THidePanel.h"
#include "ui/base/TInfoForm.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TJxMenuItemEx.h"
#include "ui/base/TObjectSelectFrm.h"
#include "ui/base/TObjectSelectTreeFrm.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/TPasswordProviderDialog.h"
#include "ui/base/TTBOwnMenuItem.h"
#include "ui/base/TToolbarDock.h"
#include "ui/instrument/InstrumentUIRegistration.h"
#include "ui/instrument/TIMenuItem.h"
#include "ui/instrument/TMaskSelector.h"
#include "ui/instrument/TMethods.h"
#include "ui/instrument/TPortPanel.h"
#include "ui/instrument/TTriggerInputConnectedFrame.h"
#include "ui/instrument/TTriggerInputFrame.h"
#include "ui/instrument/TTriggerPropertiesFrame.h"
#include "ui/instrument/TTriggerPropertiesFrameConnected.h"
#include "ui/instrument/TTriggerSymbol.h"
#include "ui/instrument/TTriggerSystemConnectedFrame.h"
#include "ui/instrument/TriggerPropertiesForms.h"
#include "ui/instrument/core/TriggerInputRules.h"
#include "ui/settings/SettingsReaders.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

// The one list that the log sink fills and the tests search. It is a function-local static because
// the sink is a plain function and carries no state of its own; SetUp empties it, since it
// outlives each test.
std::vector<std::string> &LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// The view is copied into an owned string, so a kept line does not depend on how long the text
// behind the view lives.
void CollectLine(std::string_view line)
{
    LogLines().emplace_back(line);
}

// The index of the first log line that starts with `text`; -1 when none.
int LineIndex(const std::string &text)
{
    for (std::size_t i = 0; i < LogLines().size(); ++i) {
        // With start position 0 rfind can match at the beginning of the line alone, which makes it
        // a starts-with test. A prefix has to be long enough: "[startup] deferred step 1" would
        // also match step 15, so tests add the colon or more of the line.
        if (LogLines()[i].rfind(text, 0) == 0) {
            return static_cast<int>(i);
        }
    }
    // -1 lies below every index, so the tests write presence as "at least 0" and absence as "less
    // than 0" or "equal to -1".
    return -1;
}

// A main window whose first step of the deferred start-up raises.
class TFailingStartupForm final : public TKLVMainForm
{
public:
    using TKLVMainForm::TKLVMainForm;

protected:
    // The exception leaves the start-up step and reaches the hook that SetUp gave the loop; its
    // text is what the test later finds in FErrors.
    void CheckFileSwitches() override { throw Exception("the step failed"); }
};

using testing::TNoKeepAwake;

// Shared ground for the tests of the main window. UseIni and UseArguments belong before the window
// is constructed, because the constructor already acts on the command line; the deferred part of
// the start-up follows once the loop is pumped. A test that builds a second window frees the
// device list in between, otherwise the instruments of the first would still be open.
class TKLVMainFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRangeVariantType();
        // Notes shown once a run are shown again in each test.
        ClearRememberedAnswers();
        // The tests drive time and messages themselves through this loop, with AdvanceTime and
        // ProcessMessages, so a wait of three seconds is a call and not a real pause.
        SetCurrentMessageLoop(&FLoop);
        RegisterInstruments(std::make_unique<TNoKeepAwake>());
        RegisterInstrumentsDemo();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        // Emptied before the sink is set, so that lines of an earlier test cannot answer a search
        // in this one.
        LogLines().clear();
        SetLogSink(&CollectLine);
        // The categories the tests look for by their bracketed prefixes, such as "[startup]". A
        // test that needs another one replaces this list, and TearDown clears it.
        SetLogCategories("startup,commandline,measure");
        // Folders the window makes below the home and data folders stay inside the test's
        // folder (a development build keeps its data beside the program instead).
        testing::UseTestFolders(FFolder, FHome, FDataHome);
        // Called with an exception that left a loop message. Rethrowing is the way to get from an
        // exception_ptr to the object and its text. Types not derived from std::exception are not
        // caught here and pass on out of the hook.
        FLoop.SetExceptionHook([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                FErrors.emplace_back(e.what());
            }
        });
    }
    // Releases what outlives a window: the parsed command line, the device list and the program
    // services. The log sink is removed after them, so lines written while they end still have a
    // place to go, and the next test starts without a sink.
    void TearDown() override
    {
        FreeAppParamStrings();
        FreeDeviceList();
        testing::EndProgramServices(FHome, FDataHome);
        SetLogSink(nullptr);
        SetLogCategories("");
    }

    // Replaces the whole settings file. The settings in use are finalised before the file is
    // written over, then the name is set again so that the new text is read. It also works with a
    // window open: the start-up file test calls it twice that way and the window follows the new
    // text.
    void UseIni(const std::string &text)
    {
        FinalizeAppIni();
        TTemporaryFolder::WriteFile(FFolder / "Kelvara.ini", text);
        SetAppIniFileName(Utf8ToWide((FFolder / "Kelvara.ini").string()));
    }
    // The parsed command line is freed first, so the next use of AppParamStrings starts from these
    // arguments. The first one is the program's name and counts as an item: {"kelvara"} alone
    // gives a count of 1.
    void UseArguments(std::vector<WideString> arguments)
    {
        FreeAppParamStrings();
        SetProcessArguments(std::move(arguments));
    }
    // Reads from disk, so it shows what has been written and not values still held in memory.
    // Tests that look for a window's settings therefore let the window go out of scope first.
    std::string IniText() const { return TTemporaryFolder::ReadFile(FFolder / "Kelvara.ini"); }
    // Shows the window and runs its start-up.
    void ShowAndStart(TKLVMainForm &form)
    {
        form.show();
        // The start-up steps run as messages of this loop. An exception in one of them does not
        // come back through this call but goes to the hook, which is why tests check FErrors right
        // after it.
        FLoop.ProcessMessages();
    }
    // The same in a normal window of 900 x 600 pixels.
    void ShowNormalAndStart(TKLVMainForm &form)
    {
        // The state is set before the size, so that 900 x 600 is the size of the normal window.
        // The tests that compare the widths of the side panel and the view need a window whose
        // size does not depend on the screen.
        form.setWindowState(Qt::WindowNoState);
        form.resize(900, 600);
        ShowAndStart(form);
    }

    // Declared first and so destroyed last: the loop and the two environment overrides, whose
    // folders lie inside it, are gone before the folder is.
    TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    // Texts of the exceptions that left loop messages, oldest first. Empty means that the start-up
    // and all later pumped messages went through.
    std::vector<std::string> FErrors;
    std::optional<testing::TScopedEnvironment> FHome;
    std::optional<testing::TScopedEnvironment> FDataHome;
};

// The window holds the command line back from its constructor until a late step of the deferred
// start-up, seen as an update count above 0. A hand-over that comes in this time must wait, and
// must neither be lost nor be delivered twice.
TEST_F(TKLVMainFormTest, StartsUpThroughItsMessagesAndDeliversAHandOverAfterwards)
{
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    EXPECT_TRUE(form.Initializing());
    EXPECT_GT(AppParamStrings().UpdateCount(), 0);

    // A second start hands its command line over while the window starts.
    AppParamStrings().HandOver(u"-title\r\nx y\r\n");
    form.show();
    FLoop.ProcessMessages();
    EXPECT_TRUE(form.Activated());
    EXPECT_FALSE(form.Initializing());
    EXPECT_EQ(AppParamStrings().UpdateCount(), 0);
    EXPECT_TRUE(FErrors.empty());
    // The data collectors' folder is made in the documents of the home folder.
    EXPECT_TRUE(std::filesystem::is_directory(FFolder / "home/Documents/Velmor/Kelvara"));

    // Delivered once, when the deferred start-up releases the command line.
    const int released = LineIndex("[startup] deferred step 16");
    const int delivered = LineIndex("[commandline] new command line");
    ASSERT_GE(released, 0);
    // One line after the release means that nothing else was logged between the two, so it is the
    // release itself that sets the waiting command line free.
    EXPECT_EQ(delivered, released + 1);
    // The handed-over text is split at its line ends and not at blanks: "-title\r\nx y\r\n" gives
    // the two items "-title" and "x y".
    EXPECT_EQ(LogLines()[static_cast<std::size_t>(delivered)],
              "[commandline] new command line (2 items): \"-title\" \"x y\"");
    // LineIndex finds the first delivery and would not notice a second one, so all lines are
    // counted here.
    EXPECT_EQ(std::count_if(LogLines().begin(),
                            LogLines().end(),
                            [](const std::string &line) {
                                return line.find("new command") != std::string::npos;
                            }),
              1);
}

// With no instrument known, the start-up opens one demonstration oscilloscope and one
// demonstration generator. Without a setting they measure at once; with "Start after opening=0"
// they open in the same way but stand still.
TEST_F(TKLVMainFormTest, WithoutInstrumentsTheDemonstrationInstrumentsMeasure)
{
    struct TCase
    {
        const char *Ini;
        bool Measuring;
    };
    const TCase cases[] = {
        {"", true},
        {"[Instrument]\nStart after opening=0\n", false},
    };
    // Each case is a program start of its own: new settings, new arguments, a new window, and at
    // the end an empty device list. A device left open by the first case would keep the second
    // from being a start without instruments.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ini);
        UseIni(c.Ini);
        UseArguments({u"kelvara"});
        {
            TKLVMainForm form(FLoop);
            form.show();
            FLoop.ProcessMessages();
            // The streamed text is evaluated only when the assertion fails, that is when FErrors
            // has a first element, so front() is not called on an empty list.
            ASSERT_TRUE(FErrors.empty()) << FErrors.front();

            const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
            const auto generators = GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator});
            ASSERT_EQ(scopes.size(), 1u);
            ASSERT_EQ(generators.size(), 1u);
            EXPECT_TRUE(Supports<IDemoInstrument>(scopes[0].Get()));
            const TComPtr<IInstrument> scope = Query<IInstrument>(scopes[0].Get());
            EXPECT_EQ(form.ActiveInstrument(), scope.Get());
            EXPECT_EQ(form.Instruments().size(), 1u);

            TComPtr<IFGSettings> settings;
            Query<IFunctionGenerator>(generators[0].Get())->GetCurrent(settings);
            ASSERT_TRUE(settings);
            EXPECT_TRUE(settings->GetOutputOn());
            EXPECT_EQ(settings->GetFrequency(), 100000);
            EXPECT_EQ(settings->GetAmplitude(), 2);
            EXPECT_EQ(settings->GetOffset(), 0);

            FLoop.AdvanceTime(1000);
            // Both directions are checked: after one second of loop time the measuring case must
            // have at least one block, the other exactly none.
            EXPECT_EQ(form.MeasureLog().BlockCount(scope.Get()) > 0, c.Measuring);
        }
        FreeDeviceList();
    }
}

// The menu handlers and the trigger source window are used as the user would use them, on an
// instrument that is measuring. The values are then read back as raw setting numbers, and the
// measuring must go on under the new trigger.
TEST_F(TKLVMainFormTest, SettingEntriesAndTheSourceWindowWriteTheMeasuringDemonstration)
{
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
    ASSERT_EQ(scopes.size(), 1u);
    IInterface *scope = scopes[0].Get();
    const TComPtr<ISettings> next = Query<ITrigger>(scope)->GetNext();
    // Reads one raw setting. Get fills the value through its reference and reports failure with a
    // result below 0; a failure is recorded with the test, and the value returned is then whatever
    // Get left in v.
    const auto value = [&](TSettingIndex index) {
        std::int64_t v = 0;
        EXPECT_GE(next->Get(index, v), 0);
        return v;
    };

    // The user picks channel 2 alone in the OR group.
    testing::TScriptedModalWindows windows;
    // Runs in place of the user while the modal window is open. The click on OK ends the window,
    // so both masks have to be set before it. The AND group is optional and is cleared only where
    // the panel has one.
    windows.OnTriggerSourceForm = [](TTriggerSourceForm &window) {
        TPortPanel &panel = window.PortPanel();
        ASSERT_TRUE(panel.OrMask());
        // The mask has one bit per channel, counted from bit 0: channel 2 is bit 1, so the mask is
        // 2. The same number is read back from si6, while si7 holds the 0 of the AND group.
        panel.OrMask()->SetMask(2);
        if (panel.AndMask()) {
            panel.AndMask()->SetMask(0);
        }
        window.OkButton().click();
    };
    TIMenuItem sourceEntry;
    sourceEntry.Tag = -1;
    sourceEntry.SetIFace(scope);
    TMethods::TriggerSourceChange(sourceEntry);
    EXPECT_EQ(windows.Shown, 1);
    EXPECT_EQ(value(TSettingIndex::si6), 2);
    EXPECT_EQ(value(TSettingIndex::si7), 0);

    TIMenuItem timeOut;
    timeOut.Tag = 1000;
    timeOut.SetIFace(scope);
    TMethods::TimeOutChange(timeOut);
    // The entry's Tag of 1000 does not arrive as 1000 but as 2^32 = 4294967296. The 64-bit type is
    // needed before the shift, because shifting a 32-bit int by 32 places is undefined.
    EXPECT_EQ(value(TSettingIndex::si5), std::int64_t{1} << 32);

    const TComPtr<IInstrument> instrument = Query<IInstrument>(scope);
    // The count is taken after the settings were changed, so the growth checked below can come
    // only from blocks measured later.
    const auto blocks = form.MeasureLog().BlockCount(instrument.Get());
    // The demonstration goes on measuring under its new trigger.
    FLoop.AdvanceTime(3000);
    EXPECT_GT(form.MeasureLog().BlockCount(instrument.Get()), blocks);
    EXPECT_TRUE(FErrors.empty());
}

// Follows the way from the mouse to the measured data: a right click on the track opens the bar's
// menu, its first submenu marks the present sample frequency, another entry writes a new one, and
// the next measured block must have the matching distance between samples.
TEST_F(TKLVMainFormTest, TheGraphScrollBarsTrackMenuSetsTheDemonstrationsSampleFrequency)
{
    namespace ins = instrument_index;
    test::FillTextTablesFromCatalogue();
    RegisterInstrumentUI();
    // A guard in place of a call at the end: an ASSERT leaves the test by returning, and the
    // instrument windows must be unregistered then too. It is declared before the window, so it
    // runs after the window is gone.
    struct TUnregister
    {
        ~TUnregister() { UnregisterInstrumentUI(); }
    } unregister;
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
    ASSERT_EQ(scopes.size(), 1u);
    const TComPtr<IInstrument> scope = Query<IInstrument>(scopes[0].Get());
    const TComPtr<ISettings> next = scope->GetNext();
    // The value goes in and comes out through the same variable. For SampleFrequencies it carries
    // the number of the entry in and the frequency out; for a plain setting such as
    // SampleFrequency the 0 that goes in is just replaced.
    const auto read = [&](TSettingIndex index, std::int64_t value = 0) {
        EXPECT_GE(next->Get(index, value), 0);
        return value;
    };

    // A right click on the track of graph 1's scroll bar, beside the pre-trigger marker.
    ASSERT_GT(form.View()->GraphCount(), 0);
    TMinMaxScrollBar &bar = form.View()->GetGraph(0)->ScrollBar();
    ASSERT_NE(bar.PreTrigger(), nullptr);
    const TScrollBarGeometry g = bar.Geometry();
    // ElementAt counts from inside the bar's border while widget positions include it. The border
    // is taken off here for the search and added again when the mouse event's position is made.
    const std::int32_t y = bar.height() / 2 - bar.BorderWidth();
    std::int32_t x = g.TrackLeft() + g.TrackLength() / 3;
    // The search starts at a third of the track and moves right in steps of 10 pixels until it is
    // off the pre-trigger marker, because a click on the marker would hit another element than the
    // track.
    while (bar.ElementAt(x, y) == TWhichButton::wbPreTrigger) {
        x += 10;
    }
    const QPointF local(x + bar.BorderWidth(), y + bar.BorderWidth());
    QMouseEvent press(QEvent::MouseButtonPress,
                      local,
                      bar.mapToGlobal(local),
                      Qt::RightButton,
                      Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &press);
    // The window system asks for the context menu after the press; the bar's menu answers it
    // alone, the graph's stays shut.
    QContextMenuEvent request(
        QContextMenuEvent::Mouse, local.toPoint(), bar.mapToGlobal(local.toPoint()));
    QApplication::sendEvent(&bar, &request);
    QMenu *menu = bar.PopupMenu();
    ASSERT_TRUE(menu->isVisible());
    ASSERT_NE(form.View()->GetGraph(0)->Popup(), nullptr);
    EXPECT_FALSE(form.View()->GetGraph(0)->Popup()->isVisible()) << "a second menu opened";
    QStringList captions;
    for (QAction *action : menu->actions()) {
        captions << action->text();
    }
    EXPECT_EQ(captions, (QStringList{"Sample frequency", "Record length", "Pre-trigger"}));

    // Opening the sample frequencies checks the present one.
    QMenu *frequencies = menu->actions().at(0)->menu();
    ASSERT_NE(frequencies, nullptr);
    frequencies->popup(QPoint());
    const QList<QAction *> entries = frequencies->actions();
    // Ends as the number of the checked entry, or stays -1 when none is checked. If several were
    // checked the last one would win.
    int checked = -1;
    for (int i = 0; i < entries.size(); ++i) {
        checked = entries[i]->isChecked() ? i : checked;
    }
    ASSERT_GE(checked, 0);
    EXPECT_EQ(read(ins::SampleFrequencies, checked), read(ins::SampleFrequency));

    // The next lower one is written and measured with.
    ASSERT_LT(checked + 2, entries.size()) << "a lower entry before the dialog entry";
    const std::int64_t lower = read(ins::SampleFrequencies, checked + 1);
    entries[checked + 1]->trigger();
    frequencies->close();
    menu->close();
    EXPECT_EQ(read(ins::SampleFrequency), lower);
    // Data already measured still has the old distance between samples. The advance gives the
    // instrument time to deliver a block with the new frequency before GetData reads it.
    FLoop.AdvanceTime(3000);
    const TComPtr<ISource2> channel = Query<ISource2>(scope->GetChannel(0).Get());
    ASSERT_TRUE(channel);
    const TComPtr<IJXData> data = channel->GetData();
    ASSERT_TRUE(data);
    // The setting is a fixed-point number and is turned into hertz first. The step is its
    // reciprocal, for example 10 microseconds at 100 kHz, and the tolerance is relative to it
    // because such steps are very small numbers.
    const double step = 1 / FixedToDouble(lower, FixedFrequencyBits);
    EXPECT_NEAR(GetLinearBase(data.Get())->GetDelta(), step, step * 1e-9);
    EXPECT_TRUE(FErrors.empty());
}

// The settings decide how many channels of a new oscilloscope enter the first graph. By default
// both do, the first with its scale at the left and the second at the right; "Channels in graph=1"
// leaves one, and "Instruments in graph=0" none.
TEST_F(TKLVMainFormTest, TheScopesChannelsGoToTheFirstGraphFirstHalfLeft)
{
    using enum TObjectPosition;
    struct TCase
    {
        const char *Ini;
        // The expected scale positions, one for each line of the graph in the order of the lines.
        // An empty list means that the graph must have no line at all.
        std::vector<TObjectPosition> Sides;
    };
    const TCase cases[] = {
        {"", {opLeft, opRight}},
        {"[Instrument]\nChannels in graph=1\n", {opLeft}},
        {"[Instrument]\nInstruments in graph=0\n", {}},
    };
    // Time and frequency axes are told apart by their unit texts.
    test::FillTextTablesFromCatalogue();
    InitUnitTexts();
    // Replaces the fixture's categories for this test, so only lines of the graph are looked at;
    // TearDown resets them.
    SetLogCategories("graph");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ini);
        UseIni(c.Ini);
        UseArguments({u"kelvara"});
        // LineIndex reports the first match, so the lines of the case before have to go.
        LogLines().clear();
        {
            TKLVMainForm form(FLoop);
            form.show();
            FLoop.ProcessMessages();
            ASSERT_TRUE(FErrors.empty()) << FErrors.front();
            TDXGraph &graph = *form.View()->GetGraph(0);
            std::vector<TObjectPosition> sides;
            for (std::int32_t i = 0; i < graph.LineCount(); ++i) {
                TSinkLine &line = *graph.GetLine(i);
                sides.push_back(static_cast<TCoupledScale *>(line.GetScale(0))->Position());
                // Line i must show channel i, so this checks the order of the channels as well as
                // their number.
                EXPECT_EQ(Query<IChannel>(line.GetSource(0).Get())->GetChannelNr(), i);
            }
            EXPECT_EQ(sides, c.Sides);
            EXPECT_EQ(graph.GraphType(), gtTime);
            if (!c.Sides.empty()) {
                // The short prefix finds the first line shown in any graph, the long one the first
                // with these values; the same index means that channel 1 went to the left of graph
                // 1 before anything else. The log counts graphs from 1 and GetGraph counts from 0.
                EXPECT_EQ(LineIndex("[graph] line shown graph=1 index=0 side=left colour=$"),
                          LineIndex("[graph] line shown"));
            }
        }
        FreeDeviceList();
    }
    DoneUnitTexts();
}

// Sends a mouse event with the left button to `widget` at its client position.
void SendMouse(QWidget &widget, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers keys = {})
{
    // Follows Qt's rules for mouse events: a move is caused by no button but reports the held
    // ones, and a release names its button but no longer counts it as held. Handlers that ask for
    // either value would otherwise see a drag that cannot happen.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(widget.mapToGlobal(pos)), button, held, keys);
    QApplication::sendEvent(&widget, &event);
}

// Covers the trigger marker from its display to its uses: visibility follows the trigger's Used
// setting, dragging along the scale changes the level, a click opens or closes the trigger window,
// printing draws it, and both its menu and a drag across to another scale move the trigger to
// another channel. The steps build on each other, so each one leaves the state that the next
// expects.
TEST_F(TKLVMainFormTest, TheTriggerMarkerBesideChannelOnesScaleSetsItsTrigger)
{
    test::FillTextTablesFromCatalogue();
    InitUnitTexts();
    RegisterInstrumentUI();
    CreateAppUIItems();
    UseArguments({u"kelvara"});
    {
        // The window lives in an inner block, so it is destroyed before the user interface items,
        // the registered instrument windows and the unit texts are released at the end.
        TKLVMainForm form(FLoop);
        ShowAndStart(form);
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
        ASSERT_EQ(scopes.size(), 1u);
        const TComPtr<IInterface> scope = scopes[0];
        const TComPtr<IInstrument> instrument = Query<IInstrument>(scope.Get());
        // Channels are counted from 0 here: next(0) is the trigger of channel 1. It is asked for
        // anew at each use instead of being kept.
        const auto next = [&](std::int32_t c) {
            return Query<IChannelTrigger>(instrument->GetChannel(c).Get())
                ->GetNextTriggerSettings();
        };
        TDXGraph &graph = *form.View()->GetGraph(0);
        ASSERT_GE(graph.LineCount(), 2);
        // The marker is looked up as a child widget of the line's first scale; the result is null
        // when the scale has none.
        const auto markerOf = [&](std::int32_t line) {
            auto *scale = static_cast<TCoupledScale *>(graph.GetLine(line)->GetScale(0));
            return scale->findChild<TTriggerSymbol *>();
        };
        auto *scale = static_cast<TCoupledScale *>(graph.GetLine(0)->GetScale(0));
        TTriggerSymbol *marker = markerOf(0);
        ASSERT_NE(marker, nullptr);
        ASSERT_NE(markerOf(1), nullptr);

        // Channel 1 triggers on a rising edge at half its range.
        next(0)->SetUsed(true);
        next(0)->SetKind(TTriggerKind::tkRisingEdge);
        next(0)->SetLevel(0.5);
        FLoop.ProcessMessages();
        EXPECT_TRUE(marker->isVisibleTo(scale));
        // The row of the level in the scale's coordinates, interpolated between B for level 0 and
        // E for level 1. With B = 200 and E = 0 a level of 0.5 gives 200 + 0.5 * (0 - 200) = 100.
        // It is worked out again at each call, because the level changes during the test.
        const auto levelRow = [&] {
            const TRangePixels range = marker->RangePixels();
            return static_cast<std::int32_t>(
                std::lround(range.B + next(0)->GetLevel() * (range.E - range.B)));
        };
        EXPECT_GE(levelRow(), marker->y());
        EXPECT_LT(levelRow(), marker->y() + marker->height());
        // Unlike the first display above, the change of visibility is checked without pumping the
        // loop: the marker has to follow the setting at once.
        next(0)->SetUsed(false);
        EXPECT_FALSE(marker->isVisibleTo(scale));
        next(0)->SetUsed(true);
        EXPECT_TRUE(marker->isVisibleTo(scale));

        // Dragging the level up, pausing between the moves, raises it.
        const std::int64_t before = [&] {
            // The raw number of the setting is compared and not the rounded level, so a small
            // change counts too.
            std::int64_t value = 0;
            EXPECT_GE(next(0)->Get(TSettingIndex::si11, value), 0);
            return value;
        }();
        // levelRow is measured in the scale and the event needs a position in the marker, so the
        // marker's top is subtracted.
        const QPoint press(marker->width() / 2, levelRow() - marker->y());
        SendMouse(*marker, QEvent::MouseButtonPress, press);
        // Three moves to 6, 12 and 18 pixels above the press, each after 300 ms of loop time. Rows
        // grow downwards, so a higher level means a smaller y.
        for (int step = 1; step <= 3; ++step) {
            FLoop.AdvanceTime(300);
            SendMouse(*marker, QEvent::MouseMove, press - QPoint(0, 6 * step));
        }
        SendMouse(*marker, QEvent::MouseButtonRelease, press - QPoint(0, 20));
        std::int64_t after = 0;
        ASSERT_GE(next(0)->Get(TSettingIndex::si11, after), 0);
        EXPECT_GT(after, before);

        // A plain click opens the trigger system window, a second one closes it.
        const auto click = [&] {
            const QPoint at(marker->width() / 2, levelRow() - marker->y());
            SendMouse(*marker, QEvent::MouseButtonPress, at);
            SendMouse(*marker, QEvent::MouseButtonRelease, at);
        };
        click();
        TCustomTriggerForm *window = FindTriggerPropertiesForm(scope.Get());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        click();
        window = FindTriggerPropertiesForm(scope.Get());
        // Closed may mean hidden or already deleted. Both are accepted, because a closed window
        // can exist until its deletion is carried out.
        EXPECT_TRUE(window == nullptr || !window->isVisible());

        // Printing graph 1 prints the marker in one colour in its strip beside the scale:
        // moving the level changes nothing else of the print.
        const auto print = [&] {
            // Filled with white before printing, so places the graph does not paint are equal in
            // both pictures and do not count as a difference.
            QImage image(600, 400, QImage::Format_RGB32);
            image.fill(Qt::white);
            TCanvas canvas(image);
            graph.PrintTo(canvas, {0, 0, 600, 400}, nullptr);
            return image;
        };
        const double printedLevel = next(0)->GetLevel();
        const QImage atLevel = print();
        // The second level is at least 0.3 away from the printed one, so the two symbols stand at
        // clearly different rows: 0.55 goes to 0.2, and 0.5 goes to 0.8. The old level is put back
        // after the second print, because the later steps drag from it.
        next(0)->SetLevel(printedLevel > 0.5 ? 0.2 : 0.8);
        const QImage moved = print();
        next(0)->SetLevel(printedLevel);
        std::set<QRgb> colours;
        // Start values for a search of the outermost columns. If the pictures do not differ, left
        // stays at the width and right at -1, and the check that right is not below left fails.
        int left = atLevel.width();
        int right = -1;
        for (int y = 0; y < atLevel.height(); ++y) {
            for (int x = 0; x < atLevel.width(); ++x) {
                if (atLevel.pixel(x, y) != moved.pixel(x, y)) {
                    // Both pictures give their pixel: at the old place the symbol turns into
                    // background, at the new one background into symbol. Only two colours may come
                    // together; softened edges or a moved scale text would add more.
                    colours.insert(atLevel.pixel(x, y));
                    colours.insert(moved.pixel(x, y));
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, left);
        // The symbol's colour on the strip's background.
        EXPECT_EQ(colours.size(), 2U);
        EXPECT_LT(right - left, 3 * marker->width());

        // The context menu moves the trigger to another source channel.
        marker->BuildMenu();
        const TJxMenuItemEx &menu = marker->Menu();
        ASSERT_GT(menu.Count(), 0);
        // The entry for moving the trigger is the last one of the menu, and its caption is checked
        // before it is used. Its first entry is channel 2, as the marker's own channel is not
        // offered.
        TJxMenuItemEx &move = menu.Items(menu.Count() - 1);
        EXPECT_EQ(move.Caption(), UITexts.GetItem(0x1000C4));
        ASSERT_GE(move.Count(), 1);
        EXPECT_EQ(move.Items(0).Caption(), UITexts.GetItem(0x100060) + u"2");
        move.Items(0).Click();
        EXPECT_FALSE(next(0)->GetUsed());
        EXPECT_TRUE(next(1)->GetUsed());
        auto *other = static_cast<TCoupledScale *>(graph.GetLine(1)->GetScale(0));
        TTriggerSymbol *second = markerOf(1);
        EXPECT_FALSE(marker->isVisibleTo(scale));
        EXPECT_TRUE(second->isVisibleTo(other));

        // Dragged further than 40 pixels across its scale the marker itself goes; dropped on
        // channel 1's scale it moves the trigger back there.
        const TRangePixels range = second->RangePixels();
        // The press has to hit the marker at its level. The row is found as in levelRow, but for
        // the second marker and channel 2.
        const QPoint start(
            second->width() / 2,
            static_cast<int>(std::lround(range.B + next(1)->GetLevel() * (range.E - range.B)))
                - second->y());
        SendMouse(*second, QEvent::MouseButtonPress, start);
        SendMouse(*second, QEvent::MouseMove, start - QPoint(50, 0));
        // The drag machine is shared by the painted controls. From here the test tells it directly
        // which widget is under the mouse, since no real pointer stands over channel 1's scale.
        TDragMachine &drag = TPaintedControl::DragMachine();
        ASSERT_EQ(drag.Phase(), TDragMachine::TPhase::Dragging);
        drag.MouseMove({5, 5}, scale);
        drag.MouseUp({5, 5}, scale);
        EXPECT_TRUE(next(0)->GetUsed());
        EXPECT_FALSE(next(1)->GetUsed());
        EXPECT_TRUE(marker->isVisibleTo(scale));
        EXPECT_FALSE(second->isVisibleTo(other));
        EXPECT_TRUE(FErrors.empty());
    }
    // Undoes the setup in the opposite order, after the window and its markers are gone.
    FreeAppUIItems();
    UnregisterInstrumentUI();
    DoneUnitTexts();
}

// The setting "Init file" names a file and, after a question mark, the chunk in it that holds the
// instrument. The test saves such a chunk, starts the program with it, and then checks the answers
// for a missing chunk and a missing file.
TEST_F(TKLVMainFormTest, TheStartUpFileLoadsIntoTheInstrument)
{
    // The start-up file: a demonstration oscilloscope's saved form.
    const std::string fileName = (FFolder / "scope.jxs").string();
    std::string chunkPath;
    {
        TDemoHW *saved = CreateObject<TDemoHW>(u"CS31");
        // Holds a reference for the length of the block, so the instrument lives while it is being
        // written.
        const TComPtr<IInterface> hold = saved->Self();
        TIFFStream *iff = OpenIFFFile(Utf8ToWide(fileName), fmCreate);
        ASSERT_NE(iff, nullptr);
        PChunkItem chunk = iff->Root();
        bool parent = true;
        (void)saved->SaveToIFFStream(iff, chunk, parent, 0);
        // Taken after the save, when the path leads to the written instrument; it becomes the part
        // after the question mark in the setting.
        chunkPath = iff->GetPath(chunk);
        // The file is closed before the window opens it for its start-up.
        iff->Free();
    }
    UseIni("[Instrument]\nInit with file=1\nInit file=" + fileName + "?" + chunkPath + "\n");
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    form.show();
    FLoop.ProcessMessages();
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    IInstrument *scope = form.ActiveInstrument();
    ASSERT_NE(scope, nullptr);
    // 0 means that the settings were loaded. The two calls below give 0x1000, the answer when the
    // file or the chunk is not found, and no exception is raised.
    EXPECT_EQ(form.LoadInstrumentInitFile(scope), 0);

    // A chunk or file that is not there loads nothing.
    UseIni("[Instrument]\nInit with file=1\nInit file=" + fileName + "?RIFF.INST9\n");
    EXPECT_EQ(form.LoadInstrumentInitFile(scope), 0x1000);
    UseIni("[Instrument]\nInit with file=1\nInit file=" + fileName + "x\n");
    EXPECT_EQ(form.LoadInstrumentInitFile(scope), 0x1000);
}

// The counterpart to the normal start: the command line is held back from the constructor on, and
// it has to be released when a step raises too. Otherwise the update count would stay above 0 and
// later program starts would hand over their files without effect.
TEST_F(TKLVMainFormTest, AFailingStartupStepReleasesTheCommandLine)
{
    UseArguments({u"kelvara"});
    TFailingStartupForm form(FLoop);
    form.show();
    FLoop.ProcessMessages();
    // Comparing the whole list shows that the exception was reported exactly once and that nothing
    // after it raised another.
    ASSERT_EQ(FErrors, std::vector<std::string>{"the step failed"});
    EXPECT_FALSE(form.Initializing());
    EXPECT_EQ(AppParamStrings().UpdateCount(), 0);
    EXPECT_LT(LineIndex("[startup] deferred start-up done"), 0);

    // A hand-over is no longer held back.
    AppParamStrings().HandOver(u"-x\r\n");
    FLoop.ProcessMessages();
    EXPECT_GE(LineIndex("[commandline] new command line (1 items): \"-x\""), 0);
    EXPECT_EQ(AppParamStrings().UpdateCount(), 0);
}

// The placement is applied by the constructor, so the window is never shown here. "50%,50%" means
// half the width and half the height of the screen's free area: 1600 x 900 would give 800 x 450.
TEST_F(TKLVMainFormTest, PlacementSwitchAndSavedWindowSettings)
{
    UseIni("[Recent files]\nCount=7\n[Open dialog]\nLast other file type=3\n");
    UseArguments({u"kelvara", u"-mws", u"50%,50%", u"file.jxs"});
    {
        TKLVMainForm form(FLoop);
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(form.geometry().size(), QSize(work.width() / 2, work.height() / 2));
        // The switch is consumed; the other parameters stay.
        EXPECT_EQ(AppParamStrings().Count(), 2);
        // Of the four arguments the switch and its value are taken out, which leaves the program's
        // name at 0 and the file at 1.
        EXPECT_EQ(AppParamStrings().Get(1), u"file.jxs");
    }
    // Read after the block, because the window writes its placement when it is destroyed.
    const std::string ini = IniText();
    for (const char *key : {"Left=", "Top=", "Width=", "Height=", "State=0"}) {
        EXPECT_NE(ini.find(key), std::string::npos) << key;
    }
    // Keys of other parts stay as they were; filters of 0 are not written.
    EXPECT_NE(ini.find("Count=7"), std::string::npos);
    EXPECT_NE(ini.find("Last other file type=3"), std::string::npos);
    // This text does not match the kept key "Last other file type=3", so finding it would mean
    // that a filter of 0 had been written.
    EXPECT_EQ(ini.find("Last file type="), std::string::npos);
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

// The (group, type) pairs of the children of a desktop file's DESK form.
std::vector<std::string> DesktopChildren(const WideString &fileName)
{
    std::vector<std::string> children;
    // A file that cannot be opened gives a null stream and so an empty list.
    TIFFStream *file = OpenIFFFile(fileName, fmOpenRead);
    if (file == nullptr) {
        return children;
    }
    // The root's first child is the DESK form and pDeeper leads on to that form's own first child;
    // pLower goes from one child to its next neighbour, so grandchildren are not listed.
    for (PChunkItem c = file->Root()->pDeeper->pDeeper; c != nullptr; c = c->pLower) {
        children.emplace_back(c->sID.Chars.begin(), c->sID.Chars.end());
        // Every container has the same RIFF identifier, so its form type is appended to tell them
        // apart: "RIFF" and "INST" become "RIFFINST". Plain chunks keep their four characters, for
        // example "TREE".
        if (c->sID == kIFFRiffID) {
            children.back() += std::string(c->sTypeID.Chars.begin(), c->sTypeID.Chars.end());
        }
    }
    file->Free();
    return children;
}

// For each line of the graph: the number of its source's channel when that channel belongs
// to `scope`, else -1.
std::vector<std::int32_t> LineChannels(TDXGraph &graph, IInstrument &scope)
{
    std::vector<std::int32_t> channels;
    for (std::int32_t i = 0; i < graph.LineCount(); ++i) {
        const TComPtr<IChannel> channel = Query<IChannel>(graph.GetLine(i)->GetSource(0).Get());
        // A source that is no channel gives null and ends the test early with -1. The number alone
        // would not do, as each oscilloscope has a channel 0, so the channel is compared with the
        // one scope has under that number. Identity is used because one object can be reached
        // through different interface pointers.
        const bool ofScope = channel
                             && Identity(scope.GetChannel(channel->GetChannelNr()).Get()).Get()
                                    == Identity(channel.Get()).Get();
        channels.push_back(ofScope ? channel->GetChannelNr() : -1);
    }
    return channels;
}

// The reference does not keep the instrument alive: it holds as long as the device list has the
// device open. When no oscilloscope is open, at(0) raises after the failed count was recorded.
IInstrument &TheOpenScope()
{
    const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
    EXPECT_EQ(scopes.size(), 1U);
    return *Query<IInstrument>(scopes.at(0).Get());
}

// Two program runs with one automatic desktop between them. The first window saves it while
// closing, the second finds it at its start and must bring back the graph, the description and the
// file name without any argument.
TEST_F(TKLVMainFormTest, TheAutomaticDesktopOfOneRunIsRestoredByTheNext)
{
    // Lines are added to time graphs by their unit texts.
    test::FillTextTablesFromCatalogue();
    InitUnitTexts();
    const WideString autoSaved = GetAppFolders().AutoFiles() + u"/" + kAutoSavedDesktopName;
    // A desktop left there by an earlier run would be loaded by the first window and change its
    // start.
    std::filesystem::remove(WideToUtf8(autoSaved));
    UseIni("[AutoFiles]\nAutoSaveDesktop=1\nAutoLoadLastAutoSavedDesktop=1\n");
    UseArguments({u"kelvara"});
    {
        TKLVMainForm form(FLoop);
        form.show();
        FLoop.ProcessMessages();
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        ASSERT_EQ(LineChannels(*form.View()->GetGraph(0), TheOpenScope()),
                  (std::vector<std::int32_t>{0, 1}));
        // Gives the desktop a description, which the second run has to read back from the file.
        form.UpdateDesktopCaption(u"", u"Bench", 0, false);
        // This call writes the automatic desktop; the file information and the title are checked
        // while the window still exists.
        form.ApplicationClosing();
        // A hidden file shows only its name.
        EXPECT_TRUE(form.DesktopFileInfo().bIsHiddenFile);
        EXPECT_EQ(form.DesktopFileInfo().wsFileName, autoSaved);
        EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" - AutoSaved.jxs")));
    }
    FreeDeviceList();
    // The exact children in the order of the file. A chunk added to the desktop format has to be
    // added here too.
    EXPECT_EQ(DesktopChildren(autoSaved),
              (std::vector<std::string>{
                  "TREE", "RIFFINST", "RIFFAWG ", "RIFFVWLO", "RIFFGRPH", "CLST", "DESC"}));

    // The next start finds no instrument: demonstration devices stand in for the saved
    // ones, and the graph shows their channels again.
    UseArguments({u"kelvara"});
    {
        TKLVMainForm form(FLoop);
        form.show();
        FLoop.ProcessMessages();
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        EXPECT_EQ(GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator}).size(), 1U);
        ASSERT_EQ(form.View()->GraphCount(), 1);
        EXPECT_EQ(LineChannels(*form.View()->GetGraph(0), TheOpenScope()),
                  (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(form.DesktopFileInfo().wsFileName, autoSaved);
        EXPECT_EQ(form.DesktopFileInfo().wsDescription, u"Bench");
        EXPECT_TRUE(form.DesktopFileInfo().bIsHiddenFile);
        // The desktop is found through the settings and adds nothing to the command line, which
        // still holds just the program's name.
        EXPECT_EQ(AppParamStrings().Count(), 1);
    }
    FreeDeviceList();
    std::filesystem::remove(WideToUtf8(autoSaved));
    DoneUnitTexts();
}

// The list of recent files holds two entries by its setting. A saved file goes to the front and
// pushes the last one out, so "two.jxs" drops off, while the file saved as hidden does not enter
// the list.
TEST_F(TKLVMainFormTest, ADesktopSavedByNameIsARecentFileAndReloads)
{
    test::FillTextTablesFromCatalogue();
    InitUnitTexts();
    UseIni("[Recent files]\nCount=2\nFile1=/old/one.jxs\nFile2=/old/two.jxs\n");
    UseArguments({u"kelvara"});
    const WideString bench = Utf8ToWide((FFolder / "bench.jxs").string());
    {
        TKLVMainForm form(FLoop);
        form.show();
        FLoop.ProcessMessages();
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        form.SaveDesktopFile(bench, u"", 0, false);
        form.SaveDesktopFile(Utf8ToWide((FFolder / "hidden.jxs").string()), u"", 0, true);
        EXPECT_EQ(form.RecentFiles().Items(), (std::vector<WideString>{bench, u"/old/one.jxs"}));

        // Reload brings back what the current file holds.
        form.SaveDesktopFile(bench, u"", 0, false);
        TDXGraph &graph = *form.View()->GetGraph(0);
        // With the graph emptied, its lines can come back only from the file.
        graph.Clear();
        ASSERT_EQ(graph.LineCount(), 0);
        form.ReloadDesktop();
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        EXPECT_EQ(LineChannels(*form.View()->GetGraph(0), TheOpenScope()),
                  (std::vector<std::int32_t>{0, 1}));
    }
    FreeDeviceList();
    EXPECT_NE(IniText().find("File1=" + WideToUtf8(bench) + "\r\nFile2=/old/one.jxs\r\n"),
              std::string::npos)
        << IniText();
    DoneUnitTexts();
}

// An encrypted desktop is opened three times: cancelled while a save of the same file is asked
// for, cancelled alone, and with the password typed. Without the password the program starts with
// its usual setup, and that setup must not be written over the locked file.
TEST_F(TKLVMainFormTest, AnEncryptedDesktopAsksOnceForItsPasswordAndStaysOutWithout)
{
    test::FillTextTablesFromCatalogue();
    InitUnitTexts();
    InstallPasswordDialogs(true);
    const std::filesystem::path plain = FFolder / "bench.jxs";
    UseArguments({u"kelvara"});
    {
        TKLVMainForm form(FLoop);
        ShowAndStart(form);
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        // The second graph marks the saved desktop: a start without a desktop has one graph, so a
        // count of two proves that the file was loaded.
        ASSERT_NE(form.View()->CreateEmptyGraph(), nullptr);
        form.SaveDesktopFile(Utf8ToWide(plain.string()), u"Bench", 0, false);
    }
    FreeDeviceList();
    TTemporaryFolder::WriteFile(
        FFolder / "locked.jxs",
        testing::LockedChunkFile(TTemporaryFolder::ReadFile(plain), "sesame"));
    const WideString locked = Utf8ToWide((FFolder / "locked.jxs").string());

    {
        // A save of the same file must not replace the locked desktop with the stand-in setup.
        SCOPED_TRACE("cancelled, with a save of the same file");
        const std::string before = TTemporaryFolder::ReadFile(FFolder / "locked.jxs");
        testing::TScriptedDialogs dialogs;
        dialogs.OnEditForm = [](TEditForm &) { return mrCancel; };
        // The same file is both loaded and saved by the arguments, which is what makes the save
        // dangerous after a refused load.
        UseArguments({u"kelvara", u"-d", locked, u"-SaveAll", locked});
        LogLines().clear();
        {
            TKLVMainForm form(FLoop);
            ShowAndStart(form);
            // The operations need loop time, posted messages and Qt events, so each round gives
            // all three. The wait ends with the "done" line and at the latest after 500 rounds of
            // 20 ms, that is 10 seconds of loop time, so a line that does not come cannot hang the
            // test.
            for (int step = 0; step < 500 && LineIndex("[commandline] operations done") < 0; ++step) {
                FLoop.AdvanceTime(20);
                FLoop.ProcessMessages();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            EXPECT_GE(LineIndex("[commandline] reported: "), 0);
            EXPECT_GE(LineIndex("[commandline] desktop not loaded: " + WideToUtf8(locked)), 0);
        }
        FreeDeviceList();
        // Compared as a plain truth value, so that a difference does not print two binary files
        // into the test's output.
        EXPECT_TRUE(TTemporaryFolder::ReadFile(FFolder / "locked.jxs") == before)
            << "the locked desktop was replaced";
    }
    struct TCase
    {
        const char *Name;
        WideString Typed;
    };
    // The cancelled run comes first, while no password has been given yet. An empty Typed stands
    // for Cancel in the dialog's answer below.
    for (const TCase &test : {TCase{"cancelled", u""}, TCase{"typed", u"sesame"}}) {
        SCOPED_TRACE(test.Name);
        testing::TScriptedDialogs dialogs;
        std::vector<WideString> captions;
        dialogs.OnEditForm = [&](TEditForm &form) {
            captions.push_back(form.Caption);
            form.EditText = test.Typed;
            return test.Typed.empty() ? mrCancel : mrOk;
        };
        UseArguments({u"kelvara", u"-d", locked});
        {
            TKLVMainForm form(FLoop);
            ShowAndStart(form);
            ASSERT_TRUE(FErrors.empty()) << FErrors.front();
            // Exactly one caption means one question for the whole file, both when it is answered
            // and when it is refused.
            EXPECT_EQ(captions, std::vector<WideString>{u"Password of locked.jxs"});
            if (test.Typed.empty()) {
                // Without the password the program starts as without a desktop.
                EXPECT_EQ(form.DesktopFileInfo().wsFileName, u"");
                EXPECT_EQ(form.View()->GraphCount(), 1);
                EXPECT_EQ(LineChannels(*form.View()->GetGraph(0), TheOpenScope()),
                          (std::vector<std::int32_t>{0, 1}));
            } else {
                EXPECT_EQ(form.DesktopFileInfo().wsFileName, locked);
                EXPECT_EQ(form.DesktopFileInfo().wsDescription, u"Bench");
                EXPECT_EQ(form.View()->GraphCount(), 2);
                EXPECT_EQ(LineChannels(*form.View()->GetGraph(0), TheOpenScope()),
                          (std::vector<std::int32_t>{0, 1}));
                EXPECT_EQ(GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator}).size(), 1U);
            }
        }
        FreeDeviceList();
    }
    // The password dialogs, the password manager and the key texts serve the whole process. They
    // are reset here so that no later test opens a file with a password given in this one.
    InstallPasswordDialogs(false);
    FreePasswordManager();
    SetIFFFileKeyTexts({});
    DoneUnitTexts();
}

// A main window whose combined stand-in for a recorded four-channel instrument is the open
// two-channel one itself.
class TCombiningForm final : public TKLVMainForm
{
public:
    using TKLVMainForm::TKLVMainForm;

protected:
    TComPtr<IInstrument> CreateCombiWithDemo(IInstrument *open) override { return open; }
};

TEST_F(TKLVMainFormTest, ACombinedStandInIsAnnouncedAfterTheLoad)
{
    test::FillTextTablesFromCatalogue();
    const WideString desktop = Utf8ToWide((FFolder / "four.jxs").string());
    {
        // Its fourth channel is on, so that no open two-channel instrument fits it.
        const TComPtr<IInstrument> four = CreateDemoInstrumentWithChannels(4);
        four->GetChannel(3)->GetNextChannelSettings()->SetEnabled(true);
        TDesktopContent content;
        // The desktop is written from a content list made by hand, without a window, so it can
        // hold an instrument that the program itself would not open here.
        content.Oscilloscopes.push_back(four);
        TDesktopFileInfoEx info;
        SaveDesktopFile(desktop, u"", 0, content, info);
    }
    // The window must start without the four-channel instrument, otherwise the recorded one would
    // have a fitting partner.
    FreeDeviceList();
    UseArguments({u"kelvara"});
    testing::TScriptedDialogs dialogs;
    TCombiningForm form(FLoop);
    form.show();
    FLoop.ProcessMessages();
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    ASSERT_EQ(form.LoadFile(desktop, u"l", 1), 0);
    EXPECT_TRUE(dialogs.Messages.empty());
    FLoop.ProcessMessages();
    ASSERT_EQ(dialogs.Messages.size(), 1U);
    EXPECT_EQ(dialogs.Messages[0].Text, UITexts.GetItem(0x100421));
    EXPECT_EQ(dialogs.Messages[0].DlgType, TMsgDlgType::mtInformation);
    EXPECT_EQ(form.DesktopFileInfo().wsFileName, desktop);
    const WideString none = Utf8ToWide((FFolder / "none.jxs").string());
    (void)form.LoadFile(none, u"l", 1);
    ASSERT_EQ(dialogs.Messages.size(), 2U);
    // Named as a file that is not there, not as one of an unknown kind.
    EXPECT_EQ(dialogs.Messages[1].Text,
              u"The file \"" + none + u"\" cannot be read. " + Utf8ToWide(std::strerror(ENOENT)));
    // A load that failed does not change the desktop's file information: it still names the
    // desktop loaded before.
    EXPECT_EQ(form.DesktopFileInfo().wsFileName, desktop);
}

// Whether a graph of the window shows the channel.
bool ShownInAGraph(TKLVMainForm &form, IChannel *channel)
{
    for (std::int32_t g = 0; g < form.View()->GraphCount(); ++g) {
        TDXGraph &graph = *form.View()->GetGraph(g);
        for (std::int32_t i = 0; i < graph.LineCount(); ++i) {
            // Compared by identity, since the line's source and the channel may be different
            // interface pointers of the same object.
            if (Identity(graph.GetLine(i)->GetSource(0).Get()) == Identity(channel)) {
                return true;
            }
        }
    }
    return false;
}

using testing::OpenScopes;

// The second argument of LoadFile says where a file may go. A settings file is tried with a device
// number that does not exist, with a switch that does not accept it and with the number of the
// open oscilloscope; the messages and the recent files show what came of each.
TEST_F(TKLVMainFormTest, ASettingsFileGoesWhereItsSwitchSaysOrIsReported)
{
    UseArguments({u"kelvara"});
    testing::TScriptedDialogs dialogs;
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    const std::vector<TComPtr<IInterface>> scopes = OpenScopes();
    ASSERT_FALSE(scopes.empty());
    const WideString settings = Utf8ToWide((FFolder / "scope.jxs").string());
    (void)SaveObjectToFile(Query<IIFFLoadSave>(scopes.front().Get()).Get(), settings, 0, 0, u"");
    // A copy from before the first try. A file that was not loaded must leave the list exactly as
    // it was.
    const std::vector<WideString> recent = form.RecentFiles().Items();

    // A device index beyond the open oscilloscopes loads nothing: no message, no recent file.
    (void)form.LoadFile(settings, u"s" + Utf8ToWide(std::to_string(scopes.size() + 1)), 1);
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(form.RecentFiles().Items(), recent);

    (void)form.LoadFile(settings, u"d", 1);
    ASSERT_EQ(dialogs.Messages.size(), 1U);
    EXPECT_EQ(dialogs.Messages[0].Text, UITexts.GetItem(0x1002A6) + u" " + settings);
    EXPECT_EQ(form.RecentFiles().Items(), recent);

    (void)form.LoadFile(settings, u"s0", 1);
    // Still the one message from the refused load before: a successful load shows nothing.
    EXPECT_EQ(dialogs.Messages.size(), 1U);
    ASSERT_FALSE(form.RecentFiles().Items().empty());
    EXPECT_EQ(form.RecentFiles().Items().front(), settings);
    // A settings file is no desktop: the current desktop stays as it was.
    EXPECT_TRUE(form.DesktopFileInfo().wsFileName.empty());

    // Dropped files load in order; files of no kind the program loads are passed over.
    const WideString text = Utf8ToWide((FFolder / "notes.txt").string());
    TTemporaryFolder::WriteFile(FFolder / "notes.txt", "x");
    // Answers Cancel should the window ask which oscilloscope is meant, so the test cannot wait
    // for a user.
    dialogs.OnObjectSelect = [](TObjectSelectFrm &) { return mrCancel; };
    form.FilesDropped({text, settings});
    EXPECT_EQ(dialogs.Messages.size(), 1U);
    // The text file came first in the list, was neither reported nor remembered, and did not stop
    // the settings file behind it.
    EXPECT_EQ(form.RecentFiles().Items().front(), settings);
}

// The program's texts for the time of a test, for rules that know files by the extensions
// the texts give; the texts as they were afterwards.
class TCatalogueTexts
{
public:
    // The copies are made in the member initialisers and so before the body fills the tables; the
    // other way round they would keep the catalogue's texts.
    TCatalogueTexts()
        : FUITexts(UITexts),
          FEnglishTexts(EnglishTexts)
    {
        test::FillTextTablesFromCatalogue();
    }
    // Running in the destructor, the tables are put back also when an ASSERT leaves the test
    // early.
    ~TCatalogueTexts()
    {
        UITexts = FUITexts;
        EnglishTexts = FEnglishTexts;
    }
    // Not copyable, because each copy would put the tables back at its own end, perhaps while the
    // test still needs the texts.
    TCatalogueTexts(const TCatalogueTexts &) = delete;
    TCatalogueTexts &operator=(const TCatalogueTexts &) = delete;

private:
    TJXIDWideStrings FUITexts;
    TJXIDWideStrings FEnglishTexts;
};

// The demonstration amplitude of an oscilloscope's first channel, which its settings carry.
TDemoChannel &FirstDemoChannel(IInterface *scope)
{
    // The cast to a reference raises std::bad_cast for an oscilloscope that is no demonstration
    // one, so a wrong device ends the test instead of giving a null channel.
    return *dynamic_cast<TDemoHW &>(*InterfaceToObject(scope)).DemoChannel(0);
}

// The amplitude of the first channel serves as a mark that shows which file reached which
// oscilloscope. The two files carry 1.25 and 3.5, and both are dropped with one oscilloscope open,
// then one file is offered to three.
TEST_F(TKLVMainFormTest, SettingsGoToTheTickedOscilloscopesAndDroppedFilesLoadInOrder)
{
    const TCatalogueTexts texts;
    UseArguments({u"kelvara"});
    testing::TScriptedDialogs dialogs;
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    // Sets the amplitude just for the save and puts the old one back, so making the files leaves
    // the oscilloscope as it was and a later 3.5 can come only from loading.
    const auto saveSettings = [&](const char *name, double amplitude) {
        const WideString file = Utf8ToWide((FFolder / name).string());
        IInterface *scope = OpenScopes().front().Get();
        const double before = FirstDemoChannel(scope).GetAmplitudeDemo();
        FirstDemoChannel(scope).SetAmplitudeDemo(amplitude);
        (void)SaveObjectToFile(Query<IIFFLoadSave>(scope).Get(), file, 0, 0, u"");
        FirstDemoChannel(scope).SetAmplitudeDemo(before);
        return file;
    };
    const WideString one = saveSettings("one.jxs", 1.25);
    const WideString two = saveSettings("two.jxs", 3.5);
    const double initial = FirstDemoChannel(OpenScopes().front().Get()).GetAmplitudeDemo();

    // With one oscilloscope open both dropped files go into it, the second after the first.
    form.FilesDropped({one, two});
    EXPECT_TRUE(dialogs.Messages.empty());
    // 1.25 would mean that the files were loaded in the wrong order or that the second was left
    // out.
    EXPECT_EQ(FirstDemoChannel(OpenScopes().front().Get()).GetAmplitudeDemo(), 3.5);
    ASSERT_GE(form.RecentFiles().Items().size(), 2U);
    // The list has the latest file first, so files dropped as one, two appear as two, one.
    EXPECT_EQ(form.RecentFiles().Items()[0], two);
    EXPECT_EQ(form.RecentFiles().Items()[1], one);

    // Each call adds one demonstration oscilloscope; with the one from the start-up there are
    // three.
    form.CreateDemoDeviceExecute(12);
    form.CreateDemoDeviceExecute(12);
    FLoop.ProcessMessages();
    const std::vector<TComPtr<IInterface>> scopes = OpenScopes();
    ASSERT_EQ(scopes.size(), 3U);
    const auto amplitudes = [&] {
        std::vector<double> values;
        for (const TComPtr<IInterface> &scope : OpenScopes()) {
            values.push_back(FirstDemoChannel(scope.Get()).GetAmplitudeDemo());
        }
        return values;
    };
    // The first oscilloscope still has the 3.5 of the dropped files and goes back to its first
    // value, so that none of the three carries a mark.
    FirstDemoChannel(scopes[0].Get()).SetAmplitudeDemo(initial);
    const std::vector<double> before = amplitudes();

    // Among several the user picks: Cancel loads nothing.
    int asked = 0;
    dialogs.OnObjectSelect = [&](TObjectSelectFrm &window) {
        ++asked;
        EXPECT_EQ(window.ListView().size(), 3U);
        return mrCancel;
    };
    (void)form.LoadFile(one, u"l", 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(amplitudes(), before);
    EXPECT_TRUE(dialogs.Messages.empty());

    // The ticked ones receive the settings.
    dialogs.OnObjectSelect = [&](TObjectSelectFrm &window) {
        ++asked;
        for (std::int32_t row = 0; row < 3; ++row) {
            // Ticks rows 1 and 2 and leaves row 0 empty. The expected amplitudes are therefore the
            // old value followed by 1.25 twice.
            window.SetChecked(row, row != 0);
        }
        return mrOk;
    };
    (void)form.LoadFile(one, u"l", 1);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(amplitudes(), (std::vector<double>{before[0], 1.25, 1.25}));
}

// A generator restored from a desktop carries a file information object that names the desktop as
// its source, so its settings can be loaded from there again. It hangs on the generator as an
// attachment.
TEST_F(TKLVMainFormTest, AGeneratorOfALoadedDesktopKnowsItsFile)
{
    UseArguments({u"kelvara"});
    testing::TScriptedDialogs dialogs;
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    const WideString desktop = Utf8ToWide((FFolder / "with-generator.jxs").string());
    {
        TDesktopContent content;
        content.Oscilloscopes = GetOpenOscilloscopes();
        for (const TComPtr<IFunctionGenerator> &generator : GetOpenGenerators()) {
            // The content takes plain interfaces, so each generator is entered by its identity.
            content.Generators.push_back(Identity(generator.Get()));
        }
        TDesktopFileInfoEx info;
        SaveDesktopFile(desktop, u"", 0, content, info);
    }
    ASSERT_EQ(form.LoadFile(desktop, u"l", 1), 0);
    EXPECT_TRUE(dialogs.Messages.empty());
    const std::vector<TComPtr<IFunctionGenerator>> generators = GetOpenGenerators();
    ASSERT_EQ(generators.size(), 1U);
    const TObjectFileInfo &info =
        *TCustomObjectAttachment::GetFor<TObjectFileInfo>(generators.front().Get());
    EXPECT_TRUE(info.CanLoad());
    EXPECT_EQ(info.FileName(), desktop);
}

// A template that holds only an oscilloscope may describe a signal that the oscilloscope made by
// itself. When it fits the generator's range it moves to the open generator and the channel is
// switched to that source; otherwise generator and signal stay apart.
TEST_F(TKLVMainFormTest, ATemplateWithoutGeneratorHandsItsDemonstrationSignalToTheGenerator)
{
    // Templates are known by their extension's text.
    const TCatalogueTexts texts;
    UseArguments({u"kelvara"});
    testing::TScriptedDialogs dialogs;
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    const std::vector<TComPtr<IInstrument>> scopes = GetOpenOscilloscopes();
    const std::vector<TComPtr<IFunctionGenerator>> generators = GetOpenGenerators();
    ASSERT_EQ(scopes.size(), 1U);
    ASSERT_EQ(generators.size(), 1U);
    auto *scope = dynamic_cast<TDemoHW *>(InterfaceToObject(scopes.front().Get()));
    ASSERT_NE(scope, nullptr);
    TDemoChannel &channel = *scope->DemoChannel(0);
    channel.SetDemoSignalSource(TDemoSignalSource::dssInternal);
    channel.SetSignalTypeDemo(TDemoSignalKind::dkTriangle);
    channel.SetAmplitudeDemo(1.5);
    channel.SetOffsetDemo(0.5);
    channel.SetFrequencyDemo(2500);
    channel.SetPhaseDemo(0.25);
    const auto saveTemplate = [&](const char *name) {
        const WideString file = Utf8ToWide((FFolder / name).string());
        TDesktopContent content;
        content.Oscilloscopes = scopes;
        TDesktopFileInfoEx info;
        SaveDesktopFile(file, u"", 0, content, info);
        return file;
    };
    const WideString fitting = saveTemplate("fits.jxt");
    // Changed after the first template was written, so the two files differ in the amplitude
    // alone: 1.5 fits the generator and 40 does not.
    channel.SetAmplitudeDemo(40);
    const WideString tooLarge = saveTemplate("large.jxt");
    // Reads the settings anew from the generator open at the moment, so a check does not look at
    // values taken before a load.
    const auto generatorSettings = [&] {
        TComPtr<IFGSettings> settings;
        GetOpenGenerators().front()->GetCurrent(settings);
        return settings;
    };
    // With the output switched off first, the output being on at the end must come from the
    // template.
    generatorSettings()->SetOutputOn(false);
    generatorSettings()->Stop();

    // A signal beyond the generator's output range stays in the oscilloscope.
    ASSERT_EQ(form.LoadFile(tooLarge, u"l", 0), 0);
    // The file that does not fit is loaded first, while the output is still off; after the other
    // one the check would say nothing.
    EXPECT_FALSE(generatorSettings()->GetOutputOn());

    ASSERT_EQ(form.LoadFile(fitting, u"l", 0), 0);
    EXPECT_TRUE(dialogs.Messages.empty());
    ASSERT_EQ(GetOpenGenerators().size(), 1U);
    const TComPtr<IFGSettings> settings = generatorSettings();
    EXPECT_EQ(settings->GetSignalType(), TGeneratorSignalType::gstTriangle);
    EXPECT_DOUBLE_EQ(settings->GetAmplitude(), 1.5);
    EXPECT_DOUBLE_EQ(settings->GetOffset(), 0.5);
    EXPECT_DOUBLE_EQ(settings->GetFrequency(), 2500);
    EXPECT_DOUBLE_EQ(settings->GetPhase(), 0.25);
    EXPECT_TRUE(settings->GetOutputOn());
    // The oscilloscope is taken from the open devices again instead of using the pointer from
    // before the load.
    auto *loaded = dynamic_cast<TDemoHW *>(InterfaceToObject(GetOpenOscilloscopes().front().Get()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->DemoChannel(0)->GetDemoSignalSource(),
              TDemoSignalSource::dssFunctionGenerator);
}

// The combination is made as a user makes it: the menu is opened, the command started, the dialog
// first cancelled and then accepted. After that the combined instrument must take the place of
// both single ones and behave like any other.
TEST_F(TKLVMainFormTest, TwoDemonstrationScopesAreCombinedFromTheInstrumentMenu)
{
    UseArguments({u"kelvara"});
    testing::TScriptedDialogs dialogs;
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    form.CreateDemoDeviceExecute(12);
    FLoop.ProcessMessages();
    const std::vector<TComPtr<IInterface>> singles = OpenScopes();
    ASSERT_EQ(singles.size(), 2U);
    // Two demonstration oscilloscopes have two numbers, neither of them 0.
    QStringList serials;
    for (const TComPtr<IInterface> &single : singles) {
        const std::uint32_t serial = Query<IInstrument>(single.Get())->GetSerialNumber();
        EXPECT_NE(serial, 0u);
        serials.append(QString::number(serial));
    }
    // Sorted, the two ends of the list differ when the numbers do, and the list can later be
    // compared with the numbers the dialog shows in whatever order they stand there.
    serials.sort();
    EXPECT_NE(serials.front(), serials.back());

    // The signal is sent by hand, as no menu is really opened; it is the moment in which the menu
    // brings its entries up to date.
    Q_EMIT form.MainMenu().Item("tbiInstrument")->SubItems()->aboutToShow();
    TJXAction &command = *form.Actions().Find("FAcCreateCombiDialog");
    EXPECT_TRUE(command.isEnabled());

    // One box unticked: OK is refused, and Cancel makes nothing.
    int shown = 0;
    dialogs.OnObjectSelectTree = [&](TObjectSelectTreeFrm &window) {
        ++shown;
        EXPECT_TRUE(window.btOK->isEnabled()) << "every box starts ticked";
        EXPECT_EQ(window.vstObjects->topLevelItemCount(), 2) << "one group: its instruments";
        // The two instruments are told apart by their own numbers.
        QStringList numbers;
        for (int i = 0; i < window.vstObjects->topLevelItemCount(); ++i) {
            const QString text = window.vstObjects->topLevelItem(i)->text(0);
            // Takes what follows the last opening bracket and drops the closing one: "Name (123)"
            // gives "123)" and then "123". The last bracket is used because the name may contain
            // others.
            numbers.append(text.section(QLatin1Char('('), -1).chopped(1));
        }
        numbers.sort();
        EXPECT_EQ(numbers, serials);
        // One ticked box of two is too few for a combination, so OK has to be disabled at once.
        window.Node(1)->setCheckState(0, Qt::Unchecked);
        EXPECT_FALSE(window.btOK->isEnabled());
        return mrCancel;
    };
    command.trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(OpenScopes().size(), 2U);

    dialogs.OnObjectSelectTree = [](TObjectSelectTreeFrm &) { return mrOk; };
    command.trigger();
    FLoop.ProcessMessages();
    const std::vector<TComPtr<IInterface>> scopes = OpenScopes();
    // The two single oscilloscopes are no longer listed as open devices: the combination stands
    // for them.
    ASSERT_EQ(scopes.size(), 1U);
    const TComPtr<ICombiInstrument> combi = Query<ICombiInstrument>(scopes[0].Get());
    ASSERT_TRUE(combi);
    const TComPtr<IInstrument> instrument = Query<IInstrument>(scopes[0].Get());
    // Two channels of each member make four, so the index 3 used below is the last one and exists
    // only in the combination.
    EXPECT_EQ(instrument->GetChannelCount(), 4);
    EXPECT_EQ(combi->GetInstrumentCount(), 2);

    // It arrives like any oscilloscope: in a graph, measuring.
    EXPECT_TRUE(ShownInAGraph(form, instrument->GetChannel(3).Get()));
    FLoop.AdvanceTime(1000);
    EXPECT_GT(form.MeasureLog().BlockCount(instrument.Get()), 0);

    // The information names the combination and both members.
    QString information;
    dialogs.OnInfoForm = [&](TInfoForm &window) {
        information = window.mmInfo->toPlainText();
        return mrOk;
    };
    form.Actions().Find("FAcInstrumentsInfo")->trigger();
    const WideString expected = DevicesInformationText(scopes);
    EXPECT_EQ(information.toStdU16String(), expected);
    EXPECT_EQ(information.count(QStringLiteral("\n  \n")), 2);
    // The members show their own numbers: their number lines are the lines indented by four
    // blanks.
    QStringList memberNumbers;
    // A line such as "    Number: 123" yields "123": the indent marks it as a member's, and the
    // part after the last colon and blank is the value.
    for (const QString &line : information.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("    ")) && line.contains(QStringLiteral(": "))) {
            memberNumbers.append(line.section(QStringLiteral(": "), -1));
        }
    }
    memberNumbers.sort();
    EXPECT_EQ(memberNumbers, serials);
}

// A desktop with a combination of two oscilloscopes is loaded where only one is open. A
// demonstration partner completes it, the user gets one note, and the graph again shows the fourth
// channel, which a single oscilloscope would not have.
TEST_F(TKLVMainFormTest, ADesktopOfACombinationIsRestoredOnOneScopeWithADemonstrationPartner)
{
    const WideString desktop = Utf8ToWide((FFolder / "combined.jxs").string());
    UseArguments({u"kelvara"});
    {
        TKLVMainForm form(FLoop);
        ShowAndStart(form);
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        form.CreateDemoDeviceExecute(12);
        FLoop.ProcessMessages();
        ASSERT_EQ(form.CreateCombiInstrument(DiscoverCoupledInstruments(coupled_kinds::All)).size(),
                  1U);
        FLoop.ProcessMessages();
        const TComPtr<IInstrument> combi = Query<IInstrument>(OpenScopes().front().Get());
        ASSERT_TRUE(ShownInAGraph(form, combi->GetChannel(3).Get()));
        form.SaveDesktopFile(desktop, u"", 0, false);
    }
    // The next window has to start with its one demonstration oscilloscope and not with the
    // combination that is still open.
    FreeDeviceList();
    UseArguments({u"kelvara"});
    testing::TScriptedDialogs dialogs;
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_EQ(OpenScopes().size(), 1U);
    ASSERT_EQ(form.LoadFile(desktop, u"l", 1), 0);
    FLoop.ProcessMessages();
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    const std::vector<TComPtr<IInterface>> scopes = OpenScopes();
    ASSERT_EQ(scopes.size(), 1U);
    ASSERT_TRUE(Supports<ICombiInstrument>(scopes[0].Get()));
    ASSERT_EQ(dialogs.Messages.size(), 1U) << "no question, one note";
    EXPECT_EQ(dialogs.Messages[0].Text, UITexts.GetItem(0x100421));
    EXPECT_TRUE(ShownInAGraph(form, Query<IInstrument>(scopes[0].Get())->GetChannel(3).Get()));
}

// The combination is built and entered in the device list before the window exists, so the
// start-up finds an open device and records it. The trace names the combination with its members
// in square brackets, separated by commas.
TEST_F(TKLVMainFormTest, TheStartTraceNamesACombinationWithItsMembers)
{
    // Must exist before the window starts, because the trace is written during the start-up.
    CreateUsageStatistics(u"test");
    std::vector<TComPtr<IInterface>> pair;
    for (int i = 0; i < 2; ++i) {
        pair.emplace_back(CreateObject<TDemoHW>(WideString(u"CS31"))->Self());
    }
    auto *combi = CreateObject<TCombiHW>();
    const TComPtr<IInterface> hold(combi->Self());
    // The combination gets a copy, so that pair keeps both members in their order for the expected
    // text.
    std::vector<TComPtr<IInterface>> members = pair;
    ASSERT_TRUE(combi->AddMultiple(members));
    GetDeviceList().Add(std::make_unique<TDeviceListItemUnknownOrigin>(hold.Get(), nullptr));
    UseArguments({u"kelvara"});
    {
        TKLVMainForm form(FLoop);
        ShowAndStart(form);
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    }
    const auto name = [](IInterface *device) {
        return Query<IJXObject>(device)->GetName(0, {TNameFlag::nfShort, TNameFlag::nfNoNumber});
    };
    const WideString expected = u"AppStart.OpenOscilloscopes = " + name(hold.Get()) + u"["
                                + name(pair[0].Get()) + u"," + name(pair[1].Get()) + u"]";
    const std::vector<WideString> &traces = GlobalUsageStatistics().Traces();
    EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [&](const WideString &line) {
        return line.ends_with(expected);
    })) << WideToUtf8(expected);
    // Freed last, as traces refers into the statistics object.
    FreeUsageStatistics();
}

// An oscilloscope and a generator cannot be combined. The result must be empty, and both devices
// must still be open and shown, so a refused group may not cost the user the instruments that were
// in it.
TEST_F(TKLVMainFormTest, AGroupThatNoLongerFormsOneCombinationLeavesItsInstrumentsOpen)
{
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    const std::vector<TComPtr<IInterface>> scopes = OpenScopes();
    const std::vector<TComPtr<IInterface>> generators =
        GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator});
    ASSERT_EQ(scopes.size(), 1U);
    ASSERT_EQ(generators.size(), 1U);
    EXPECT_TRUE(form.CreateCombiInstrument({{scopes[0], generators[0]}}).empty());
    EXPECT_EQ(OpenScopes().size(), 1U);
    EXPECT_EQ(GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator}).size(), 1U);
    EXPECT_EQ(form.Instruments().size(), 1U);
}

TEST_F(TKLVMainFormTest, ASavedDesktopLoadsIntoTheSameInstruments)
{
    UseArguments({u"kelvara"});
    const WideString desktop = Utf8ToWide((FFolder / "bench.jxs").string());
    TKLVMainForm form(FLoop);
    form.show();
    FLoop.ProcessMessages();
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    form.SaveDesktopFile(desktop, u"Bench A", 0, false);
    EXPECT_EQ(form.DesktopFileInfo().wsDescription, u"Bench A");
    EXPECT_TRUE(form.windowTitle().endsWith(QString::fromStdU16String(u" - " + desktop)));

    const auto devices =
        GetDeviceList().GetOpenDevices({TDeviceKind::dkScope, TDeviceKind::dkGenerator});
    TIFFStream *file = OpenIFFFile(desktop, fmOpenRead);
    ASSERT_NE(file, nullptr);
    // Takes the DESK form itself, the first child of the root, and not the root. The stream stays
    // the caller's and is freed here afterwards.
    EXPECT_EQ(form.LoadDesktopFromIFF(file, file->Root()->pDeeper, 0), 0);
    file->Free();
    // The open scope and generator took their settings back: nothing stands in for them.
    EXPECT_EQ(
        GetDeviceList().GetOpenDevices({TDeviceKind::dkScope, TDeviceKind::dkGenerator}).size(),
        devices.size());
    // The flag that marks a running load must be down again, since instruments that arrive while
    // it is up are not started.
    EXPECT_FALSE(form.LoadingDesktop());
}

// The value of the desktop file's TREE chunk; -1 without one.
std::int64_t DesktopTreeValue(const WideString &fileName)
{
    TIFFStream *file = OpenIFFFile(fileName, fmOpenRead);
    if (file == nullptr) {
        return -1;
    }
    std::uint32_t value = 0;
    PChunkItem chunk = file->FindChunkIn(file->Root()->pDeeper, TFourChars::FromText("TREE"), 0);
    // The search may give null, and the order of the two conditions keeps ReadChunkData from being
    // called then. The value is read as 32 bits.
    const bool read = chunk != nullptr && file->ReadChunkData(chunk, &value, sizeof value, 0);
    file->Free();
    return read ? value : -1;
}

void PressArrow(THidePanel &panel)
{
    // The bar's width is used for both coordinates: the point is the middle of the square at the
    // bar's upper end, whatever the panel's height. The press alone is enough to switch the panel,
    // so no release is sent.
    const QPoint at(panel.Bar().width() / 2, panel.Bar().width() / 2);
    QMouseEvent press(QEvent::MouseButtonPress,
                      QPointF(at),
                      panel.Bar().mapToGlobal(QPointF(at)),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&panel.Bar(), &press);
}

// The state of the side panel goes the whole way from the arrow through the desktop file to
// another window. One desktop is saved with the panel collapsed and one with it expanded, and the
// second window starts collapsed and follows the file it loads.
TEST_F(TKLVMainFormTest, TheObjectTreeStandsInASidePanelThatTheArrowCollapses)
{
    test::FillTextTablesFromCatalogue();
    InitUnitTexts();
    UseIni("[ApplicationGeneral]\nShow object tree=Always\n");
    UseArguments({u"kelvara"});
    const WideString collapsed = Utf8ToWide((FFolder / "collapsed.jxs").string());
    const WideString expanded = Utf8ToWide((FFolder / "expanded.jxs").string());
    {
        TKLVMainForm form(FLoop);
        ShowNormalAndStart(form);
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        THidePanel &panel = form.HidePanel();
        TVTObjectTree &tree = form.SignalTree();
        EXPECT_EQ(tree.parentWidget(), &panel);
        EXPECT_FALSE(panel.Minimized());
        EXPECT_EQ(panel.width(), 200);
        EXPECT_EQ(tree.property("helpContext").toInt(), 40);

        // The demonstration oscilloscope with its channels, the instruments expanded.
        IInstrument &scope = TheOpenScope();
        const TObjectTreeNode *node = tree.FindNodeOf(&scope);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Parent, tree.Model().InstrumentNode());
        EXPECT_EQ(node->Children.size(), static_cast<std::size_t>(scope.GetChannelCount()));
        EXPECT_TRUE(tree.isExpanded(tree.IndexOf(tree.Model().InstrumentNode())));
        EXPECT_FALSE(tree.Editable());

        const int viewWidth = form.View()->width();
        PressArrow(panel);
        EXPECT_TRUE(panel.Minimized());
        EXPECT_EQ(panel.width(), 12);
        // The panel shrinks from 200 to 12 pixels, and the 188 pixels that become free go to the
        // view. Expanding takes back the same amount.
        EXPECT_EQ(form.View()->width(), viewWidth + 188);
        form.SaveDesktopFile(collapsed, u"", 0, false);

        PressArrow(panel);
        EXPECT_EQ(panel.width(), 200);
        EXPECT_EQ(form.View()->width(), viewWidth);
        form.SaveDesktopFile(expanded, u"", 0, false);
    }
    FreeDeviceList();
    // The chunk holds 0 for the collapsed and 1 for the expanded panel.
    EXPECT_EQ(DesktopTreeValue(collapsed), 0);
    EXPECT_EQ(DesktopTreeValue(expanded), 1);

    // "Never, setting file overrides": collapsed at start, the desktop's TREE decides.
    UseIni("[ApplicationGeneral]\nShow object tree=Never, setting file overrides\n");
    UseArguments({u"kelvara"});
    {
        TKLVMainForm form(FLoop);
        form.show();
        FLoop.ProcessMessages();
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        EXPECT_TRUE(form.HidePanel().Minimized());
        // The window must report the tree as hidden too, not just draw the panel small.
        EXPECT_FALSE(form.ObjectTreeShown());
        ASSERT_EQ(form.LoadFile(expanded, u"l", 1), 0);
        EXPECT_FALSE(form.HidePanel().Minimized());
        EXPECT_EQ(form.HidePanel().width(), 200);
    }
    FreeDeviceList();
    DoneUnitTexts();
}

// The width the user gives the object tree's panel (by its splitter) is kept in the settings
// file, also when the panel was collapsed at the end, and the next window opens with it.
TEST_F(TKLVMainFormTest, TheObjectTreePanelKeepsTheWidthItWasLeftAt)
{
    UseIni("[ApplicationGeneral]\nShow object tree=Always, setting file overrides\n");
    UseArguments({u"kelvara"});
    // The two cases use different widths, 320 and 290, and neither is the 200 of a new window. So
    // a default or a value left over from the first case cannot pass for a kept width.
    for (const bool collapse : {false, true}) {
        SCOPED_TRACE(collapse ? "collapsed" : "expanded");
        {
            TKLVMainForm form(FLoop);
            ShowNormalAndStart(form);
            ASSERT_TRUE(FErrors.empty()) << FErrors.front();
            THidePanel &panel = form.HidePanel();
            panel.resize(collapse ? 290 : 320, panel.height());
            if (collapse) {
                PressArrow(panel);
                ASSERT_TRUE(panel.Minimized());
            }
        }
        FreeDeviceList();
        // For the collapsed panel the width from before collapsing is written and not the 12
        // pixels it has at the end; otherwise the arrow could not bring it back to its size.
        EXPECT_NE(IniText().find(collapse ? "Object tree width=290" : "Object tree width=320"),
                  std::string::npos)
            << IniText();
        {
            TKLVMainForm form(FLoop);
            form.show();
            FLoop.ProcessMessages();
            THidePanel &panel = form.HidePanel();
            if (collapse) {
                // The next window also starts collapsed, because collapsing changed the setting;
                // the width shows only after the arrow expands the panel again.
                ASSERT_TRUE(panel.Minimized());
                PressArrow(panel);
            }
            EXPECT_EQ(panel.width(), collapse ? 290 : 320);
            // The graph area begins right of the panel and its splitter.
            EXPECT_GT(form.View()->geometry().left(), panel.geometry().right());
        }
        FreeDeviceList();
        // Written anew, so the width and the collapsed state of this case do not reach the next
        // one.
        UseIni("[ApplicationGeneral]\nShow object tree=Always, setting file overrides\n");
    }
}

TEST_F(TKLVMainFormTest, AMissingDocumentIsNamedInAnErrorMessage)
{
    UseArguments({u"kelvara"});
    testing::TScriptedDialogs dialogs;
    TKLVMainForm form(FLoop);
    const WideString missing = Utf8ToWide((FFolder / "Manual.pdf").string());
    // The window has not been shown or started up, and the message comes all the same. It names
    // the whole path, so the user can see where the document was looked for.
    form.OpenDocument(missing);
    ASSERT_EQ(dialogs.Messages.size(), 1U);
    EXPECT_EQ(dialogs.Messages[0].Text, u"\"" + missing + u"\" " + UITexts.GetItem(0x100161));
}

// The shown entries of a menu by name, "-" for separators.
std::vector<std::string> ShownEntries(const QMenu &menu)
{
    std::vector<std::string> names;
    for (const QAction *action : menu.actions()) {
        // Hidden entries are left out, so the expected lists are what a user sees. Separators have
        // no telling name and become "-".
        if (action->isVisible()) {
            names.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
        }
    }
    return names;
}

using testing::PressKey;

// The menu bar is compared by the object names of its entries and not by their captions, so the
// test does not depend on the language texts. Exit is then triggered like a click and must close
// the window, leave a usage trace and have the settings written.
TEST_F(TKLVMainFormTest, WithOnlyItsOwnCommandsTheMenuBarShowsExitAndItClosesTheWindow)
{
    CreateUsageStatistics(u"test");
    UseArguments({u"kelvara"});
    {
        TKLVMainForm form(FLoop);
        form.show();
        FLoop.ProcessMessages();
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        std::vector<std::string> menus;
        for (const QAction *action : form.MenuBarControl().actions()) {
            if (action->isVisible()) {
                menus.push_back(action->objectName().toStdString());
            }
        }
        EXPECT_EQ(menus, (std::vector<std::string>{"tbiFile", "tbiInstrument", "tbiView", "tbiQuick",
                                                   "tbiTools", "tbiHelp"}));
        QMenu &file = *form.MainMenu().Item("tbiFile")->SubItems();
        EXPECT_EQ(ShownEntries(file),
                  (std::vector<std::string>{"FAcLoad",
                                            "FAcReload",
                                            "-",
                                            "FAcSaveDesktop",
                                            "FAcSaveDesktopAs",
                                            "FAcEmail",
                                            "FAcSaveGraphImage",
                                            "-",
                                            "FAcCloseFile",
                                            "-",
                                            "FAcPageSetup",
                                            "FAcPrintDialog",
                                            "FAcPrintPreview",
                                            "-",
                                            "FAcExit"}));
        // Exit must be the last entry; its name is checked before it is triggered, so another
        // command is not started by mistake.
        QAction *exit = file.actions().back();
        ASSERT_EQ(exit->objectName(), QStringLiteral("FAcExit"));
        EXPECT_TRUE(exit->isEnabled());
        exit->trigger();
        EXPECT_FALSE(form.isVisible());
        // Each trace line ends in its name.
        const std::vector<WideString> &traces = GlobalUsageStatistics().Traces();
        EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [](const WideString &line) {
            return line.ends_with(u"|MainMenu.File.Exit");
        }));
    }
    // The window's settings are written as it goes.
    EXPECT_NE(IniText().find("[ApplicationGeneral]"), std::string::npos);
    FreeUsageStatistics();
}

TEST_F(TKLVMainFormTest, CtrlAndADigitMakesThatOscilloscopeActive)
{
    UseArguments({u"kelvara"});
    TOwnActionManagersKeyFilter keys;
    // The filter sits on the application and so sees the keys before a widget does. It is told the
    // main window once that exists, and it is taken off after the window is gone.
    qApp->installEventFilter(&keys);
    {
        TKLVMainForm form(FLoop);
        keys.SetMainWindow(&form);
        form.show();
        FLoop.ProcessMessages();
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        TDemoDeviceChunkInfo second;
        second.sSettings = "CS21";
        // A second oscilloscope from a chunk's description; it opens beside the first and must not
        // take over as the active one.
        const TComPtr<IInstrument> added = CreateDemoInstrumentFromInfo(second);
        ASSERT_TRUE(added);
        const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
        ASSERT_EQ(scopes.size(), 2U);
        // Interface pointers of one object can differ by type, so both sides are brought to the
        // same interface before they are compared.
        const auto identity = [](IInterface *object) { return Query<IInterface>(object).Get(); };
        EXPECT_EQ(identity(form.ActiveInstrument()), identity(scopes[0].Get()));

        PressKey(form, Qt::Key_2, Qt::ControlModifier);
        EXPECT_EQ(identity(form.ActiveInstrument()), identity(scopes[1].Get()));
        // There is no third oscilloscope, so the key has no effect and the second stays active.
        PressKey(form, Qt::Key_3, Qt::ControlModifier);
        EXPECT_EQ(identity(form.ActiveInstrument()), identity(scopes[1].Get()));
        PressKey(form, Qt::Key_1, Qt::ControlModifier);
        EXPECT_EQ(identity(form.ActiveInstrument()), identity(scopes[0].Get()));
    }
    qApp->removeEventFilter(&keys);
}

// The page is found by the number of the help context, such as 37.html for 37. A number without a
// page, here 99, falls back to the index. Three ways lead there: F1 in the window, the help of a
// signal object and a menu command.
TEST_F(TKLVMainFormTest, HelpOpensThePageOfTheContextAsked)
{
    // Help pages of the test, named by the help text as seen from the program's folder.
    const std::filesystem::path help = FFolder / "help";
    std::filesystem::create_directories(help);
    for (const char *page : {"37.html", "12.html", "index.html"}) {
        TTemporaryFolder::WriteFile(help / page, "<html></html>");
    }
    // The help text holds a path relative to the program's folder, so the test has to express its
    // own folder that way.
    const std::filesystem::path programFolder =
        std::filesystem::path(WideToUtf8(GetModuleFileNameText())).parent_path();
    UITexts = TJXIDWideStrings();
    UITexts.AddItem(
        0x100171,
        Utf8ToWide(std::filesystem::relative(help / "index.html", programFolder).string()));
    test::AddEnglishCatalogueTexts(UITexts);
    EnglishTexts = UITexts;
    UseArguments({u"kelvara"});
    testing::TShellServiceScope shell;
    // Gives the path of the latest request: the first five characters of the recorded text stand
    // before it and are cut off. Without a request the result is empty.
    const auto openedPage = [&] {
        const std::vector<std::string> &requests = shell.Service().Requests;
        return requests.empty() ? std::string() : requests.back().substr(5);
    };
    {
        TKLVMainForm form(FLoop);
        std::vector<std::int32_t> asked;
        form.ProgramHelp().OnHelp = [&](std::int32_t context) {
            asked.push_back(context);
            return true;
        };
        PressKey(form, Qt::Key_F1, Qt::NoModifier);
        EXPECT_EQ(openedPage(), (help / "37.html").string());

        // A signal object offers its help and opens its own page, else the index.
        auto *object = CreateObject<graph_test::TSampleSource>();
        const TComPtr<IInterface> hold = object->Self();
        object->SetHelpContext(0);
        object->SetHelpContext(12);
        EXPECT_NE(object->InterfaceItems().InterfaceItemObjectOf("ShowHelp"), nullptr);
        CallPublishedMethod(*object, "ShowHelp");
        EXPECT_EQ(openedPage(), (help / "12.html").string());
        object->SetHelpContext(99);
        CallPublishedMethod(*object, "ShowHelp");
        EXPECT_EQ(openedPage(), (help / "index.html").string());
        // The handler was asked once for each context, in this order, and with the original number
        // 99 and not with that of the page that replaced it.
        EXPECT_EQ(asked, (std::vector<std::int32_t>{37, 12, 99}));

        // Help > Keyboard short cuts without a program for the page: one message with the
        // page and the reason.
        testing::TScriptedDialogs dialogs;
        // Returns the prompts set before, which are put back below. The object is shared by the
        // process, and the scripted dialogs live only in this block.
        IUserPrompts *before = SetUserPrompts(&DialogUserPrompts());
        shell.Service().ExitCode = 3;
        shell.Service().Answers = 2;
        form.Actions().Find("FAcHotkeys")->trigger();
        EXPECT_EQ(openedPage(), (help / "index.html").string());
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text,
                  UITexts.GetItem(0x100187) + u" \"" + Utf8ToWide((help / "index.html").string())
                      + u"\"\r\n(No program is set up to open it.)");
        SetUserPrompts(before);
    }
    UITexts = TJXIDWideStrings();
    EnglishTexts = TJXIDWideStrings();
}

// Writes one line to the debug log from its pool thread.
class TDebugLogTask final : public TJxTask
{
protected:
    // Runs on a thread of the pool, which is the point of the test: the pane is a widget and can
    // only be made on the window's own thread, so the line has to travel through the loop.
    void Execute() override { PostDebugLog(u"from a pool thread"); }
};

TEST_F(TKLVMainFormTest, TheFirstDebugLogLineOfAPoolThreadMakesThePaneAtTheBottom)
{
    UseArguments({u"kelvara"});
    StartTaskPool(FLoop, 2);
    // Atomic, because the pool may set it from another thread while the test's thread reads it in
    // the waiting loop.
    std::atomic<bool> idle{false};
    TaskPool()->OnIdle = [&](TJxThreadPool &) { idle = true; };
    {
        TKLVMainForm form(FLoop);
        form.show();
        FLoop.ProcessMessages();
        // Looks for the pane afresh at each call, as it does not exist before the first line. A
        // missing child gives null, and the cast passes null on.
        const auto pane = [&form] {
            return dynamic_cast<TDbgLogFrame *>(
                form.findChild<QWidget *>(QStringLiteral("DbgLogFrame")));
        };
        EXPECT_EQ(pane(), nullptr);
        (new TDebugLogTask)->Start();
        // The loop is pumped while waiting, so work that the pool hands to the test's thread can
        // be done and the wait can end.
        while (!idle.load()) {
            FLoop.ProcessMessages();
        }
        // The pool can turn idle after the last pumping inside the loop, with the line still
        // waiting; one more round picks it up. The Qt events after it let the new pane get its
        // place and height.
        FLoop.ProcessMessages();
        QApplication::processEvents();

        const TDbgLogFrame *frame = pane();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Memo->toPlainText(), "from a pool thread");
        EXPECT_EQ(frame->height(), 200);
        EXPECT_GE(frame->mapTo(&form, QPoint(0, 0)).y(), form.centralWidget()->geometry().bottom());
    }
    EXPECT_NE(IniText().find("[Debug]"), std::string::npos);
    // The window has gone: a thread's line is no longer shown, and posting does not fail.
    std::thread([] { PostDebugLog(u"after the window"); }).join();
    FLoop.ProcessMessages();
    // The pool's handler refers to the local flag idle, so the pool has to end before the function
    // does.
    StopTaskPool();
}

// The toolbars can be switched from two places. The View menu offers numbers 1 to 5; the popup of
// the dock also has number 0, the menu bar itself. The dock draws its edges and takes its height
// as long as at least one toolbar is shown.
TEST_F(TKLVMainFormTest, TheViewCommandsAndTheDockPopupShowAndHideTheMainToolbars)
{
    CreateUsageStatistics(u"test");
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    TToolbarDock &dock = form.MainDock();
    const TDockBoundLines lines = dblTop | dblLeft | dblRight;

    // The menu bar, the File toolbar (print), the View and the Quick functions toolbars stand
    // in the dock; the other toolbars have no command yet and take no room, the series
    // navigation toolbar is hidden.
    ASSERT_EQ(&form.StandardToolbar(0), &form.MenuBarControl());
    EXPECT_TRUE(dock.Contains(form.MenuBarControl()));
    EXPECT_FALSE(form.MenuBarControl().isHidden());
    EXPECT_FALSE(form.StandardToolbar(2).isHidden());
    EXPECT_FALSE(form.StandardToolbar(1).isHidden());
    EXPECT_FALSE(form.StandardToolbar(3).isHidden());
    EXPECT_TRUE(form.SeriesIndexToolbar().isHidden());
    EXPECT_EQ(dock.BoundLines(), lines);

    const QMenu &toolbarsMenu = *form.MainMenu().Item("tbiViewToolbars")->SubItems();
    EXPECT_EQ(ShownEntries(toolbarsMenu),
              (std::vector<std::string>{"FAcViewToolbars1",
                                        "FAcViewToolbars2",
                                        "FAcViewToolbars3",
                                        "FAcViewToolbars4",
                                        "FAcViewToolbars5"}));
    EXPECT_EQ(ShownEntries(form.MainDockPopup()),
              (std::vector<std::string>{"FAcViewToolbars0",
                                        "FAcViewToolbars1",
                                        "FAcViewToolbars2",
                                        "FAcViewToolbars3",
                                        "FAcViewToolbars4",
                                        "FAcViewToolbars5"}));

    // The five from the View menu: the menu bar stays, and so do the bound lines.
    for (QAction *item : toolbarsMenu.actions()) {
        // Each entry is a switch that starts checked, so one trigger hides its toolbar and must
        // leave the entry unchecked.
        item->trigger();
        EXPECT_FALSE(item->isChecked());
    }
    EXPECT_TRUE(form.StandardToolbar(2).isHidden());
    EXPECT_FALSE(form.MenuBarControl().isHidden());
    EXPECT_EQ(dock.BoundLines(), lines);

    // The sixth from the popup: no bound lines, and the dock keeps 4 pixels.
    QAction *menuBarItem = form.MainDockPopup().actions().front();
    menuBarItem->trigger();
    EXPECT_TRUE(form.MenuBarControl().isHidden());
    // Now no toolbar is visible, so there are no edges to draw; the dock keeps a strip of 4
    // pixels, which still offers a place to call its popup.
    EXPECT_EQ(dock.BoundLines(), 0);
    EXPECT_EQ(dock.height(), 4);
    // The logo's dock at the right is as high as the main dock.
    const auto *logoDock = form.findChild<TToolbarDock *>(QStringLiteral("FLogoDock"));
    ASSERT_NE(logoDock, nullptr);
    EXPECT_EQ(logoDock->height(), 4);

    // Any one back brings the lines back.
    form.MainDockPopup().actions()[2]->trigger();
    EXPECT_FALSE(form.StandardToolbar(2).isHidden());
    EXPECT_EQ(dock.BoundLines(), lines);
    EXPECT_GT(dock.height(), 4);
    EXPECT_EQ(logoDock->height(), dock.height());

    const std::vector<WideString> &traces = GlobalUsageStatistics().Traces();
    // The trace ends with the state after the switch: False from the round that hid the toolbars,
    // True from the View toolbar that came back.
    for (const char16_t *trace : {u"|MainMenu.View.Toolbars.QuickFunctions(False)",
                                  u"|MainMenu.View.Toolbars.View(True)"}) {
        EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [trace](const WideString &line) {
            return line.ends_with(trace);
        })) << WideToUtf8(trace);
    }
    FreeUsageStatistics();
}

// The pictures come from shared lists, so one change of the size has to reach the buttons, the
// menus and the lists of the window together, without a new start.
TEST_F(TKLVMainFormTest, TheCommandsShowTheirPicturesOnTheToolbarsAndInTheMenus)
{
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();

    auto &view = static_cast<QToolBar &>(form.StandardToolbar(2));
    TJXAction *objectTree = form.Actions().Find("FAcViewObjectTree");
    ASSERT_NE(objectTree, nullptr);
    auto *button = qobject_cast<QToolButton *>(view.widgetForAction(objectTree));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(view.iconSize(), QSize(16, 16));
    QMenu &file = *form.MainMenu().Item("tbiFile")->SubItems();
    QAction *exit = file.actions().back();
    ASSERT_EQ(exit->objectName(), QStringLiteral("FAcExit"));
    EXPECT_FALSE(exit->icon().isNull());
    // The toolbars submenu has a picture, its entries none.
    TTBOwnMenuItem &toolbars = *form.MainMenu().Item("tbiViewToolbars");
    EXPECT_FALSE(toolbars.icon().isNull());
    EXPECT_TRUE(toolbars.SubItems()->actions().front()->icon().isNull());

    // A new picture size reaches the toolbars and the pictures; menus take at most 24.
    SetAppIconSize(32);
    EXPECT_EQ(view.iconSize(), QSize(32, 32));
    // The size is raised to 32 but the menus stop at 24, so the button must offer a picture of 32
    // pixels and the menu entry one of 24.
    EXPECT_TRUE(button->icon().availableSizes().contains(QSize(32, 32)));
    EXPECT_TRUE(exit->icon().availableSizes().contains(QSize(24, 24)));
    EXPECT_EQ(form.AppMenuImages().Height(), 24);
    EXPECT_EQ(form.ObjectMenuImages().Height(), 24);
    EXPECT_EQ(form.UserToolImages().Height(), 32);
    // The dock grows with the buttons once the toolbars asked for their new layout.
    QApplication::processEvents();
    EXPECT_GE(form.MainDock().height(), 32);
    // The quick-setup picture keeps its own size.
    ASSERT_EQ(form.PreloadSetupImages().Count(), 1);
    EXPECT_EQ(form.PreloadSetupImages().Image(0).size(), QSize(32, 32));
    EXPECT_EQ(form.PreloadSetupImages().Width(), 32);
    // The size applies to the whole process, so it goes back to 16 here, which also checks the way
    // down.
    SetAppIconSize(16);
    EXPECT_EQ(view.iconSize(), QSize(16, 16));
    EXPECT_EQ(form.PreloadSetupImages().Count(), 1);
}

// Three things have to agree whichever of them the user touches: the panel, the check of the View
// command and the stored setting. The button and the panel's own arrow are tried one after the
// other.
TEST_F(TKLVMainFormTest, TheObjectTreeSwitchAndThePanelKeepTheSettingInStep)
{
    UseIni("[ApplicationGeneral]\nShow object tree=Always, setting file overrides\n");
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    TJXAction &treeCommand = *form.Actions().Find("FAcViewObjectTree");
    EXPECT_TRUE(treeCommand.isChecked());

    // The View toolbar's button collapses the side panel.
    auto &viewBar = static_cast<QToolBar &>(form.StandardToolbar(2));
    auto *button = qobject_cast<QToolButton *>(viewBar.widgetForAction(&treeCommand));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(form.HidePanel().Minimized());
    EXPECT_FALSE(treeCommand.isChecked());
    // Only the shown or hidden half of the setting changes; the half that lets a desktop file
    // override it is kept.
    EXPECT_EQ(ReadShowObjectTree(), TShowObjectTree::sotNeverSetFileOverrides);

    // The panel's own arrow expands it again; the View check follows.
    PressArrow(form.HidePanel());
    EXPECT_FALSE(form.HidePanel().Minimized());
    EXPECT_TRUE(treeCommand.isChecked());
    EXPECT_EQ(ReadShowObjectTree(), TShowObjectTree::sotAlwaysSetFileOverrides);
}

// The user's own changes, a toolbar moved and another switched off, must be there at the next
// start. What a template changed holds for the session only and must not get into the settings
// file.
TEST_F(TKLVMainFormTest, TheMainToolbarsAreAsTheUserLeftThemNotAsATemplateSetThem)
{
    UseArguments({u"kelvara"});
    {
        TKLVMainForm form(FLoop);
        ShowAndStart(form);
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        // The first start: every toolbar shown in row 1.
        EXPECT_EQ(form.MainDock().ToolbarRow(form.StandardToolbar(2)), 1);
        // Row 3 is chosen with row 2 left empty, which the last check of the test needs.
        form.MainDock().SetToolbarPlace(form.StandardToolbar(2), 3, 50);
        form.Actions().Find("FAcViewToolbars", 4)->trigger();
        // A template hides File; closing restores it before the keys are written.
        form.ApplyTemplateView("[Main toolbars]\nFile=0\n");
        EXPECT_FALSE(form.Actions().Find("FAcViewToolbars", 1)->isChecked());
    }
    const std::string text = IniText();
    EXPECT_NE(text.find("[Main toolbars]"), std::string::npos);
    EXPECT_NE(text.find("File=1"), std::string::npos);
    EXPECT_NE(text.find("Tools=0"), std::string::npos);
    EXPECT_NE(text.find("View row=3"), std::string::npos);

    // Writing back the text just read makes the second window start from the file and not from
    // settings still in memory.
    UseIni(text);
    UseArguments({u"kelvara"});
    FreeDeviceList();
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    TToolbarDock &dock = form.MainDock();
    EXPECT_EQ(dock.ToolbarRow(form.StandardToolbar(2)), 3);
    EXPECT_EQ(dock.ToolbarPosition(form.StandardToolbar(2)), 50);
    EXPECT_TRUE(dock.ToolbarVisible(form.StandardToolbar(1)));
    EXPECT_FALSE(dock.ToolbarVisible(form.StandardToolbar(4)));
    EXPECT_FALSE(form.Actions().Find("FAcViewToolbars", 4)->isChecked());
    // Row 3 stands right under row 1 (the menu bar and the File toolbar): the empty row 2
    // takes no room.
    EXPECT_EQ(form.StandardToolbar(2).y(),
              std::max(form.MenuBarControl().geometry().bottom(),
                       form.StandardToolbar(1).geometry().bottom())
                  + 1);
}

// A window whose test docks toolbars for its instruments, as the instrument toolbars do.
class TDockingForm final : public TKLVMainForm
{
public:
    using TKLVMainForm::InstrumentDock;
    using TKLVMainForm::InstrumentDockPopup;
    using TKLVMainForm::TKLVMainForm;
};

TEST_F(TKLVMainFormTest, AnInstrumentDockKeepsAndResetsItsToolbarsForItsChannelCount)
{
    // A layout for a number of channels that the demonstration oscilloscope does not have. Neither
    // keeping nor resetting may touch it.
    UseIni("[InstrumentDockbar 99]\nToolbar0 row=7\n");
    UseArguments({u"kelvara"});
    // This subclass makes the instrument dock and its popup reachable for the test by using
    // declarations in its public part; it changes nothing in the behaviour.
    TDockingForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    IInstrument &scope = TheOpenScope();
    ASSERT_EQ(form.Instruments().size(), 1U);
    // The instrument's own dock: its instrument toolbar and first channel toolbar, given an
    // item each (no item classes are registered here) and placed apart.
    ASSERT_NE(form.InstrumentDock(0), nullptr);
    TToolbarDock &dockRef = *form.InstrumentDock(0);
    std::vector<QWidget *> bars(2);
    for (QWidget *bar : dockRef.Toolbars()) {
        const int tag = bar->property("Tag").toInt();
        if (tag == 0 || tag == 1) {
            bars[static_cast<std::size_t>(tag)] = bar;
            bar->addAction(new QAction(QStringLiteral("item"), bar));
            // The rows are crossed on purpose: toolbar 0 goes to row 1 at position 40, toolbar 1
            // to row 0 at position 80. This differs from the order that a reset gives, so both
            // actions can be told from doing nothing.
            dockRef.SetToolbarPlace(*bar, 1 - tag, 40 * (tag + 1));
        }
    }
    ASSERT_NE(bars[0], nullptr);
    ASSERT_NE(bars[1], nullptr);
    const std::string section =
        "[InstrumentDockbar " + std::to_string(scope.GetChannelCount()) + "]";
    // Opens the dock's popup by a context menu event and triggers the entry with the given number:
    // 0 keeps the layout, 1 resets it. The popup is hidden first, so it does not stay open during
    // the checks.
    const auto choose = [&](int tag) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
        QApplication::sendEvent(&dockRef, &event);
        EXPECT_TRUE(form.InstrumentDockPopup().isVisible());
        form.InstrumentDockPopup().hide();
        form.InstrumentDockPopup().actions()[tag]->trigger();
    };

    // Keep: written to disk at once, under the instrument's channel count.
    choose(0);
    std::string text = IniText();
    const std::size_t at = text.find(section);
    ASSERT_NE(at, std::string::npos) << text;
    // The search starts at the instrument's own section, so keys of a section further up in the
    // file cannot be found by mistake.
    EXPECT_NE(text.find("Toolbar0 position=40", at), std::string::npos);
    EXPECT_NE(text.find("Toolbar0 row=1", at), std::string::npos);
    EXPECT_NE(text.find("Toolbar1 position=80", at), std::string::npos);
    EXPECT_NE(text.find("Toolbar1 row=0", at), std::string::npos);

    // Reset: one row in the order of the Tags, and the kept layout is gone; another channel
    // count's layout stays.
    choose(1);
    // Read again from disk: the reset has to remove the section from the file at once, not when
    // the window closes.
    text = IniText();
    EXPECT_EQ(text.find(section), std::string::npos);
    EXPECT_NE(text.find("[InstrumentDockbar 99]"), std::string::npos);
    for (int tag = 0; tag < 2; ++tag) {
        EXPECT_EQ(dockRef.ToolbarRow(*bars[tag]), 0);
        // After the reset both stand in row 0, and each position is the Tag itself, 0 and 1. That
        // is an order and not a distance in pixels, so the two checks below look at the real
        // places.
        EXPECT_EQ(dockRef.ToolbarPosition(*bars[tag]), tag);
    }
    EXPECT_LT(bars[0]->x(), bars[1]->x());
    EXPECT_EQ(bars[0]->y(), bars[1]->y());
}

TEST_F(TKLVMainFormTest, TheLogoStandsInItsPlaceAndNotificationsAboveTheMenuBarNewestFirst)
{
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    TVelmorLogo &logo = form.MainLogo();
    EXPECT_EQ(logo.parentWidget()->objectName(), QStringLiteral("FLogoToolWindow"));
    EXPECT_TRUE(logo.isVisible());
    EXPECT_GT(logo.LogoHeight(), 0);
    EXPECT_GE(logo.parentWidget()->width(), logo.LogoWidth() + 4);

    // Created without a parent here; once shown it is found among the children of the main window.
    auto *older = new TNotification(u"Older");
    older->Show();
    auto *newer = new TNotification(u"Newer");
    newer->Show();
    QApplication::processEvents();
    // The three positions are turned into coordinates of the window, as the widgets have different
    // parents and their own y values could not be compared.
    const int menuTop = form.MenuBarControl().mapTo(&form, QPoint(0, 0)).y();
    const int olderTop = older->mapTo(&form, QPoint(0, 0)).y();
    const int newerTop = newer->mapTo(&form, QPoint(0, 0)).y();
    EXPECT_LT(newerTop, olderTop);
    EXPECT_LT(olderTop, menuTop);
    // Becomes null by itself when the notification is destroyed, so the deletion can be checked
    // without touching the old pointer.
    QPointer<TNotification> closed = newer;
    newer->Close();
    // Close only schedules the deletion. Ordinary event processing would not carry it out here, so
    // the pending deletion of this one object is sent directly.
    QCoreApplication::sendPostedEvents(newer, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(form.findChildren<QWidget *>(QStringLiteral("Notification")).size(), 1);
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

// A known device that opens as a new demonstration oscilloscope or generator, or as what
// `make` makes.
class TDemoDeviceEntry final : public TCustomDeviceListItem
{
public:
    TDemoDeviceEntry(const char16_t *name,
                     std::uint32_t number,
                     TDeviceKind kind,
                     std::function<TComPtr<IInterface>()> make)
        : FMake(std::move(make))
    {
        FName = name;
        FNumber = number;
        FKinds = TDeviceKinds{kind};
    }

protected:
    TComPtr<IInterface> CreateDevice() override
    {
        // An empty function counts as false, and the kind then decides: a generator for
        // dkGenerator, an oscilloscope otherwise.
        if (FMake) {
            return FMake();
        }
        if (FKinds.Contains(TDeviceKind::dkGenerator)) {
            return CreateObject<TDemoFG>(u"CS31")->Self();
        }
        return CreateObject<TDemoHW>(u"CS21")->Self();
    }

private:
    std::function<TComPtr<IInterface>()> FMake;
};

TCustomDeviceListItem &AddEntry(const char16_t *name,
                                std::uint32_t number,
                                TDeviceKind kind,
                                std::function<TComPtr<IInterface>()> make = {})
{
    auto entry = std::make_unique<TDemoDeviceEntry>(name, number, kind, std::move(make));
    // The reference is taken before the move, because entry is null afterwards. The object itself
    // does not move in memory, so the reference is good until the list deletes the entry.
    TCustomDeviceListItem &ref = *entry;
    GetDeviceList().Add(std::move(entry));
    return ref;
}

IInstrument *InstrumentOf(const TCustomDeviceListItem &entry)
{
    // Gives a plain pointer without a share in the instrument, so it may be used only while the
    // entry is open.
    return Query<IInstrument>(entry.GetDevice()).Get();
}

// The instrument nodes of the tree with their colours, by caption.
std::vector<std::pair<WideString, std::int32_t>> InstrumentNodes(TKLVMainForm &form)
{
    // The colour tells which instrument is active: the highlight colour for the active one, -1 for
    // the others.
    std::vector<std::pair<WideString, std::int32_t>> nodes;
    for (const auto &node : form.SignalTree().Model().InstrumentNode()->Children) {
        nodes.emplace_back(node->Caption, node->Color);
    }
    return nodes;
}

// A window whose test gives each instrument an action list, as its toolbars do.
class TActionListForm final : public TKLVMainForm
{
public:
    using TKLVMainForm::InstrumentActionList;
    using TKLVMainForm::TKLVMainForm;
};

// Two known devices are open before the window starts, so the start-up takes them over and opens
// no demonstration one. Each change of the active instrument has to show in three places: the
// tree's colours, the short cuts and ActiveInstrument itself.
TEST_F(TKLVMainFormTest, ClosingTheActiveInstrumentMakesTheNextOneActive)
{
    UseArguments({u"kelvara"});
    TCustomDeviceListItem &first = AddEntry(u"First", 11, TDeviceKind::dkScope);
    TCustomDeviceListItem &second = AddEntry(u"Second", 12, TDeviceKind::dkScope);
    first.Open();
    second.Open();
    // The tree names an instrument by its short name.
    const TNameFlags tree{TNameFlag::nfAliasIfAvailable,
                          TNameFlag::nfShort,
                          TNameFlag::nfNoPrefix,
                          TNameFlag::nfPostFix};
    const WideString firstName = InstrumentOf(first)->GetName(0, tree);
    const WideString secondName = InstrumentOf(second)->GetName(0, tree);
    const auto highlight = static_cast<std::int32_t>(clHighlight);
    TActionListForm form(FLoop);
    TJXAction &info = *form.Actions().Find("FAcInstrumentsInfo");
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();

    // Both had opened before the start-up: both are shown, the first is active, and no
    // demonstration instrument was needed.
    using TNodes = std::vector<std::pair<WideString, std::int32_t>>;
    EXPECT_EQ(InstrumentNodes(form), (TNodes{{firstName, highlight}, {secondName, -1}}));
    EXPECT_EQ(form.ActiveInstrument(), InstrumentOf(first));
    EXPECT_TRUE(info.isEnabled());
    for (const char *line :
         {"[startup] deferred step 1: file switches",
          "[startup] deferred step 15: command-line operations",
          "[startup] deferred step 17: measurement-template window"}) {
        EXPECT_GE(LineIndex(line), 0) << line;
    }
    // The step has to take place for real: the remark "(not built)" must not be in the log.
    EXPECT_EQ(LineIndex("[startup] deferred step 12: instruments of the window (not built)"), -1);

    // Only the active instrument's short cuts work.
    std::vector<TOwnActionManager *> lists;
    // One action list for each instrument, in the order in which the instruments were opened. Two
    // lists with short cuts at the same time would answer one key twice.
    for (std::size_t i = 0; i < 2; ++i) {
        lists.push_back(form.InstrumentActionList(i));
        ASSERT_NE(lists.back(), nullptr);
    }
    EXPECT_TRUE(lists[0]->ShortCutsEnabled());
    EXPECT_FALSE(lists[1]->ShortCutsEnabled());
    form.SetActiveInstrument(InstrumentOf(second));
    EXPECT_FALSE(lists[0]->ShortCutsEnabled());
    EXPECT_TRUE(lists[1]->ShortCutsEnabled());
    EXPECT_EQ(InstrumentNodes(form), (TNodes{{firstName, -1}, {secondName, highlight}}));

    // Closing the active one hands over to the other, with its tree node.
    second.Close();
    EXPECT_EQ(form.ActiveInstrument(), InstrumentOf(first));
    EXPECT_EQ(InstrumentNodes(form), (TNodes{{firstName, highlight}}));
    EXPECT_TRUE(lists[0]->ShortCutsEnabled());
    EXPECT_EQ(form.Instruments().size(), 1U);
    EXPECT_TRUE(info.isEnabled());

    first.Close();
    // With the last instrument gone there is no active one: the pointer is null, the tree's group
    // empty and the information command disabled.
    EXPECT_EQ(form.ActiveInstrument(), nullptr);
    EXPECT_TRUE(InstrumentNodes(form).empty());
    EXPECT_FALSE(info.isEnabled());
}

// The measure count the instrument was last asked for; 0 when it was never started.
std::int64_t MeasureCountAsked(IInstrument &instrument)
{
    // The result of Get is ignored, since 0 is already the answer for an instrument without a
    // count.
    std::int64_t count = 0;
    (void)instrument.GetNextInstrumentSettings()->Get(instrument_index::MeasureCount, count);
    return count;
}

// A window that opens a known device while the desktop loads.
class TOpeningWhileLoadingForm final : public TKLVMainForm
{
public:
    using TKLVMainForm::TKLVMainForm;
    TCustomDeviceListItem *ToOpen = nullptr;
    // The instrument's measure count right after it opened.
    std::int64_t CountAfterOpening = 0;

protected:
    void CloseSeriesIndex() override
    {
        // The load of a desktop passes through this step, which the test uses to open a device in
        // the middle of it. The step can run at other times too, so LoadingDesktop is asked, and
        // ToOpen stays null until the desktop has been saved.
        if (ToOpen != nullptr && LoadingDesktop()) {
            ToOpen->Open();
            // Read at once, because the rest of the load may still change the instrument's
            // settings.
            CountAfterOpening = MeasureCountAsked(*Query<IInstrument>(ToOpen->GetDevice()));
        }
    }
};

// During a load the desktop decides about measuring, so an instrument that arrives then is only
// shown and its count stays 0. The same kind of device opened later is started with the count -1.
TEST_F(TKLVMainFormTest, AnInstrumentArrivingWhileADesktopLoadsIsShownButNotStarted)
{
    UseArguments({u"kelvara"});
    TOpeningWhileLoadingForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    const WideString desktop = Utf8ToWide((FFolder / "setup.jxs").string());
    form.SaveDesktopFile(desktop, u"", 0, false);

    TCustomDeviceListItem &during = AddEntry(u"During", 21, TDeviceKind::dkScope);
    TCustomDeviceListItem &after = AddEntry(u"After", 22, TDeviceKind::dkScope);
    form.ToOpen = &during;
    ASSERT_EQ(form.LoadFile(desktop, u"l", 1), 0);
    ASSERT_TRUE(during.GetIsOpen());
    EXPECT_NE(form.SignalTree().FindNodeOf(InstrumentOf(during)), nullptr);
    EXPECT_EQ(form.CountAfterOpening, 0);

    // Opened afterwards, the same kind of device starts as the settings say.
    after.Open();
    EXPECT_NE(form.SignalTree().FindNodeOf(InstrumentOf(after)), nullptr);
    EXPECT_EQ(MeasureCountAsked(*InstrumentOf(after)), -1);
}

// The captions of the entries of an open submenu, and whether the submenu is enabled.
std::pair<std::vector<std::string>, bool> OpenSubMenu(TKLVMainForm &form, std::string_view name)
{
    // The entries are made when the Instrument menu is about to be shown, so the signal is sent
    // before they are read.
    Q_EMIT form.MainMenu().Item("tbiInstrument")->SubItems()->aboutToShow();
    TTBOwnMenuItem &submenu = *form.MainMenu().Item(name);
    std::vector<std::string> captions;
    for (const QAction *entry : submenu.SubItems()->actions()) {
        captions.push_back(entry->text().toStdString());
    }
    return {captions, submenu.isEnabled()};
}

// The submenus list known devices by name and number, and only those that are not open. A
// generator submenu with nothing to offer is disabled and not just empty.
TEST_F(TKLVMainFormTest, TheOpenSubmenusOfferTheKnownDevicesThatAreClosed)
{
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    TCustomDeviceListItem &a = AddEntry(u"Scope A", 1, TDeviceKind::dkScope);
    AddEntry(u"Scope B", 2, TDeviceKind::dkScope);
    TCustomDeviceListItem &c = AddEntry(u"Scope C", 3, TDeviceKind::dkScope);
    c.Open();

    using TMenu = std::pair<std::vector<std::string>, bool>;
    EXPECT_EQ(OpenSubMenu(form, "tbiOpenScope"), (TMenu{{"Scope A (1)", "Scope B (2)"}, true}));
    // The demonstration generator is open: nothing to offer.
    EXPECT_EQ(OpenSubMenu(form, "tbiOpenGenerator"), (TMenu{{}, false}));

    // A click opens the entry it was made for, even after the list changed.
    QAction *entryB = form.MainMenu().Item("tbiOpenScope")->SubItems()->actions().at(1);
    // Each entry shows its model's picture.
    EXPECT_FALSE(entryB->icon().isNull());
    // Deleting the first device moves Scope B from place 1 to place 0 in the list. An entry that
    // remembered its place would now open Scope C or nothing.
    GetDeviceList().Delete(&a);
    entryB->trigger();
    EXPECT_EQ(OpenSubMenu(form, "tbiOpenScope"), (TMenu{{}, false}));
    // The demonstration oscilloscope from the start-up, Scope C opened above and Scope B opened by
    // the entry.
    EXPECT_EQ(GetDeviceList().GetOpenDevices({TDeviceKind::dkScope}).size(), 3U);
}

// A generator window that does nothing: the test needs only its existence, since the button's
// state is checked and not what a window shows.
class TFakeGeneratorWindow final : public TGeneratorWindow
{
public:
    TRect BoundsRect() const override { return {}; }
    void SetBoundsRect(const TRect &) override {}
    bool AlwaysOnTop() const override { return false; }
    void SetAlwaysOnTop(bool) override {}
    void BringForward() override {}
    void Close() override {}
};

// The Generators toolbar's actions by caption.
std::vector<QAction *> GeneratorButtons(TKLVMainForm &form)
{
    std::vector<QAction *> buttons;
    for (QAction *action : form.StandardToolbar(5).actions()) {
        buttons.push_back(action);
    }
    return buttons;
}

// An opened generator gets a node in the tree and a button in the toolbar. The button works only
// where a window can be made for the generator, so the test runs once without a window factory and
// once with one.
TEST_F(TKLVMainFormTest, AnOpenedGeneratorGetsANodeAndAButtonThatShowsItsWindow)
{
    for (const bool withWindows : {false, true}) {
        SCOPED_TRACE(withWindows);
        if (withWindows) {
            // The factory is set for the whole process and is removed at the end of the test.
            SetGeneratorWindowFactory([](TCustomFG &, std::function<void()>) {
                return std::make_unique<TFakeGeneratorWindow>();
            });
        }
        UseArguments({u"kelvara"});
        {
            TKLVMainForm form(FLoop);
            ShowAndStart(form);
            ASSERT_TRUE(FErrors.empty()) << FErrors.front();
            TObjectTreeNode &generators = *form.SignalTree().Model().GeneratorNode();
            // The demonstration generator of the start-up is already there, so the test compares
            // with the counts from before and not with fixed numbers.
            const std::size_t nodes = generators.Children.size();
            const std::size_t buttons = GeneratorButtons(form).size();

            TCustomDeviceListItem &entry = AddEntry(u"Generator", 7, TDeviceKind::dkGenerator);
            entry.Open();
            const TComPtr<IFunctionGenerator> generator =
                Query<IFunctionGenerator>(entry.GetDevice());
            ASSERT_TRUE(generator);
            ASSERT_EQ(generators.Children.size(), nodes + 1);
            EXPECT_EQ(Identity(generators.Children.back()->Object.Get()).Get(),
                      Identity(generator.Get()).Get());
            ASSERT_EQ(GeneratorButtons(form).size(), buttons + 1);
            QAction *button = GeneratorButtons(form).back();
            EXPECT_EQ(button->text(), ToQString(generator->GetName(0, {})));
            EXPECT_FALSE(button->icon().isNull());
            EXPECT_EQ(button->isEnabled(), withWindows);
            if (withWindows) {
                // The button is a switch: the first trigger shows the window, the second hides it.
                // Asking the generator for its window has to set the check as well.
                button->trigger();
                EXPECT_TRUE(button->isChecked());
                button->trigger();
                EXPECT_FALSE(button->isChecked());
                generator->ShowControlForm();
                EXPECT_TRUE(button->isChecked());
            }

            entry.Close();
            EXPECT_EQ(generators.Children.size(), nodes);
            EXPECT_EQ(GeneratorButtons(form).size(), buttons);
        }
        FreeDeviceList();
    }
    SetGeneratorWindowFactory(nullptr);
}

// A device that is no generator itself but carries one.
class TGeneratorCarrier final
    : public TInterfaced<TInterfacedHideObject, IFunctionGeneratorProvider>
{
public:
    TGeneratorCarrier()
        : FGenerator(Query<IFunctionGenerator>(CreateObject<TDemoFG>(u"CS31")->Self()))
    {}
    TComPtr<IFunctionGenerator> GetFunctionGenerator() override { return FGenerator; }

private:
    TComPtr<IFunctionGenerator> FGenerator;
};

// The device that closes is not the object the button was made for: the button belongs to the
// carried generator. The window has to find the way from the one to the other when it removes the
// button.
TEST_F(TKLVMainFormTest, ACarriedGeneratorLosesItsButtonWhenItsDeviceCloses)
{
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    ShowAndStart(form);
    ASSERT_TRUE(FErrors.empty()) << FErrors.front();
    const std::size_t buttons = GeneratorButtons(form).size();
    TCustomDeviceListItem &entry = AddEntry(u"Carrier", 9, TDeviceKind::dkGenerator, [] {
        return TComPtr<IInterface>(CreateObject<TGeneratorCarrier>()->Self());
    });
    entry.Open();
    ASSERT_EQ(GeneratorButtons(form).size(), buttons + 1);

    entry.Close();
    EXPECT_FALSE(entry.GetIsOpen());
    EXPECT_EQ(GeneratorButtons(form).size(), buttons);
}

// A window that counts the series-index questions.
class TSeriesQuestionForm final : public TKLVMainForm
{
public:
    using TKLVMainForm::TKLVMainForm;
    int Questions = 0;

protected:
    // Counts and does not call the base, so no dialog opens.
    void AskLoadSeriesIndex() override { ++Questions; }
};

// When a stream recording ends, the program may offer the index of the recorded series. It does so
// only if the loaded file asked for it; the test sets that wish directly in the desktop's file
// information.
TEST_F(TKLVMainFormTest, AStreamRecordingOffersItsSeriesIndexOnlyWhenTheTemplateAskedForIt)
{
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        UseArguments({u"kelvara"});
        {
            TSeriesQuestionForm form(FLoop);
            ShowAndStart(form);
            ASSERT_TRUE(FErrors.empty()) << FErrors.front();
            IInstrument &scope = TheOpenScope();
            // The mode changes while the instrument stands still.
            scope.SetRemainingMeasureCount(0);
            FLoop.AdvanceTime(100);
            scope.GetNextInstrumentSettings()->SetMode(TMeasuringMode::mmStream);
            scope.SetMeasureCount(-1);
            FLoop.AdvanceTime(1000);
            ASSERT_EQ(scope.GetCurrentInstrumentSettings()->GetMode(), TMeasuringMode::mmStream);
            form.DesktopFileInfoEx().bAskLoadIDX = asked;

            scope.SetRemainingMeasureCount(0);
            FLoop.ProcessMessages();
            EXPECT_EQ(form.Questions, asked ? 1 : 0);
            if (asked) {
                const std::string name = WideToUtf8(form.FilenameAskLoadIDX());
                // Position 0 means that the name starts with the data collectors' folder. The
                // ending is checked apart, as the part between is made by the program.
                EXPECT_EQ(name.rfind(WideToUtf8(GetDataCollectorSavePath()), 0), 0U) << name;
                EXPECT_TRUE(name.ends_with(".jxidx")) << name;
            }
        }
        FreeDeviceList();
    }
}

// The two trigger windows are opened on a measuring instrument, one through the object menu and
// one for a single channel. Values go in through their controls and are read back from the next
// trigger settings; at the end closing the instrument must close both windows.
TEST_F(TKLVMainFormTest, TheTriggerWindowOfTheMeasuringDemonstrationSetsItsTrigger)
{
    test::FillTextTablesFromCatalogue();
    RegisterInstrumentUI();
    CreateAppUIItems();
    UseArguments({u"kelvara"});
    {
        TKLVMainForm form(FLoop);
        ShowAndStart(form);
        const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
        ASSERT_EQ(scopes.size(), 1u);
        TComPtr<IInterface> scope = scopes[0];
        const TComPtr<IInstrument> instrument = Query<IInstrument>(scope.Get());
        const auto nextTrigger = [&](std::int32_t c) {
            return Query<IChannelTrigger>(instrument->GetChannel(c).Get())
                ->GetNextTriggerSettings();
        };
        const TComPtr<IInstrumentTriggerSettings> next =
            Query<IInstrumentTrigger>(scope.Get())->GetNextTriggerSettings();
        ASSERT_NEAR(next->GetTimeOut(), 0.1, 1e-9);

        // The object menu's trigger command opens the trigger system window on the main window.
        TJxMenuItemEx menu;
        form.BuildObjectMenu(menu, {scope}, u"ObjectTree.PopupMenu.");
        TJxMenuItemEx *command = nullptr;
        // The menu is a tree of entries, so the search calls itself for each one. That needs a
        // named std::function, as a lambda cannot refer to itself by name. If a caption came up
        // twice the last match would stay.
        const std::function<void(TJxMenuItemEx &)> find = [&](TJxMenuItemEx &entries) {
            for (std::int32_t i = 0; i < entries.Count(); ++i) {
                if (entries.Items(i).Caption() == UITexts.GetItem(0x100351)) {
                    command = &entries.Items(i);
                }
                find(entries.Items(i));
            }
        };
        find(menu);
        ASSERT_NE(command, nullptr);
        EXPECT_TRUE(command->Enabled());
        command->Click();
        auto *window = dynamic_cast<TTriggerSystemForm *>(FindTriggerPropertiesForm(scope.Get()));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->parentWidget(), &form);
        TTriggerSystemConnectedFrame &frame = window->TriggerSystemConnectedFrame();

        // The source list shows the source the next settings use.
        std::vector<bool> used;
        for (std::int32_t c = 0; c < instrument->GetChannelCount(); ++c) {
            used.push_back(nextTrigger(c)->GetUsed());
        }
        const TInputCollection &inputs = frame.InputFrame().TriggerInputFrame().Inputs();
        for (std::int32_t i = instrument->GetChannelCount(); i < inputs.Count(); ++i) {
            used.push_back(inputs.GetItem(i).Used());
        }
        EXPECT_EQ(frame.SourceBox()->currentIndex(), TriggerSourceItem(false, used));

        // Channel 2 alone, while the demonstration goes on measuring.
        frame.ChooseSource(2);
        for (std::int32_t c = 0; c < instrument->GetChannelCount(); ++c) {
            EXPECT_EQ(nextTrigger(c)->GetUsed(), c == 1) << c;
        }
        const auto blocks = form.MeasureLog().BlockCount(instrument.Get());
        FLoop.AdvanceTime(3000);
        EXPECT_GT(form.MeasureLog().BlockCount(instrument.Get()), blocks);

        // One click goes one step down, from 0.1 to 0.01 seconds.
        frame.TimeOutDown()->click();
        EXPECT_NEAR(next->GetTimeOut(), 0.01, 1e-9);

        // Channel 1's trigger in a window of its own: the demonstration's kinds, the present
        // one selected; a typed level and a chosen kind reach its next settings.
        const TComPtr<IChannelTrigger> channelTrigger =
            Query<IChannelTrigger>(instrument->GetChannel(0).Get());
        ShowTriggerPropertiesForm(channelTrigger.Get());
        auto *properties =
            dynamic_cast<TTriggerPropertiesForm *>(FindTriggerPropertiesForm(channelTrigger.Get()));
        ASSERT_NE(properties, nullptr);
        EXPECT_EQ(properties->parentWidget(), &form);
        TTriggerPropertiesFrame &editor =
            properties->TriggerPropertiesFrameConnected().TriggerPropertiesFrame();
        QListWidget *kinds = editor.KindList();
        EXPECT_EQ(kinds->count(), 9);
        ASSERT_NE(kinds->currentItem(), nullptr);
        EXPECT_EQ(kinds->currentItem()->data(Qt::UserRole).toInt(),
                  static_cast<int>(nextTrigger(0)->GetKind()));
        QLineEdit *level = editor.ValueEdit(TTriggerValue::Level);
        level->setText(QStringLiteral("60 %"));
        // The typed text is taken over with the Enter key; setting it in the field alone changes
        // nothing in the instrument.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(level, &enter);
        std::int64_t stored = 0;
        ASSERT_GE(nextTrigger(0)->Get(TSettingIndex::si11, stored), 0);
        // The stored number is a fraction of 2^52 = 4503599627370496. 60 % is 0.6 of it, about
        // 2.702e15, so the division must give 0.6 again.
        EXPECT_NEAR(static_cast<double>(stored) / 4503599627370496.0, 0.6, 1e-9);
        EXPECT_EQ(editor.Properties().Level(), nextTrigger(0)->GetLevel());
        for (int row = 0; row < kinds->count(); ++row) {
            // The rows carry the number of their kind as data, and the search uses that instead of
            // the position or the caption, both of which may change.
            if (kinds->item(row)->data(Qt::UserRole).toInt()
                == static_cast<int>(TTriggerKind::tkFallingEdge)) {
                kinds->setCurrentRow(row);
            }
        }
        EXPECT_EQ(nextTrigger(0)->GetKind(), TTriggerKind::tkFallingEdge);
        const QPointer<QWidget> channelWindow(properties);

        // Closing the instrument closes its window.
        const QPointer<QWidget> shown(window);
        Query<IHide>(scope.Get())->Hide();
        ASSERT_FALSE(shown.isNull());
        EXPECT_FALSE(shown->isVisible());
        ASSERT_FALSE(channelWindow.isNull());
        EXPECT_FALSE(channelWindow->isVisible());
        // The pending deletion is carried out for this one window, which shows that closing had
        // scheduled it.
        QCoreApplication::sendPostedEvents(channelWindow.data(), QEvent::DeferredDelete);
        EXPECT_TRUE(channelWindow.isNull());
        // The window goes from the loop.
        QCoreApplication::sendPostedEvents(shown.data(), QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());
        EXPECT_TRUE(FErrors.empty());
    }
    FreeAppUIItems();
    UnregisterInstrumentUI();
}

// The command for automatic saving is found in the instrument's menu and clicked. It adds a saver
// to the active signals; as no file is named here, the saver stays without a source.
TEST_F(TKLVMainFormTest, TheInstrumentsObjectMenuStartsAutomaticSaving)
{
    test::FillTextTablesFromCatalogue();
    RegisterInstrumentUI();
    CreateAppUIItems();
    UseArguments({u"kelvara"});
    {
        TKLVMainForm form(FLoop);
        ShowAndStart(form);
        const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
        ASSERT_EQ(scopes.size(), 1u);
        TJxMenuItemEx menu;
        form.BuildObjectMenu(menu, {scopes[0]}, u"ObjectTree.PopupMenu.");
        TJxMenuItemEx *command = nullptr;
        const std::function<void(TJxMenuItemEx &)> find = [&](TJxMenuItemEx &entries) {
            for (std::int32_t i = 0; i < entries.Count(); ++i) {
                // The command asks for a file name: its caption ends in an ellipsis.
                if (entries.Items(i).Caption() == UITexts.GetItem(0x1000B8) + u"...") {
                    command = &entries.Items(i);
                }
                find(entries.Items(i));
            }
        };
        find(menu);
        ASSERT_NE(command, nullptr);
        EXPECT_TRUE(command->Enabled());
        // The number of signals before the click is also the index of the next one added, so it is
        // used to fetch the new saver.
        const std::int32_t before = GetActiveSignals().GetCount();
        command->Click();
        // Nobody names a file here: the saver joins the setup without its channel.
        ASSERT_EQ(GetActiveSignals().GetCount(), before + 1);
        const TComPtr<ISignal> added = GetActiveSignals().GetSignal(before);
        auto *sink = dynamic_cast<TSinkAutoDisk *>(added.Get());
        ASSERT_NE(sink, nullptr);
        EXPECT_EQ(sink->GetSourceCount(), 0);
        EXPECT_TRUE(FErrors.empty());
    }
    // Released after the window's block, in the opposite order of the setup, because the menus and
    // windows made from these items are gone by then.
    FreeAppUIItems();
    UnregisterInstrumentUI();
}

} // namespace
} // namespace kelvara
