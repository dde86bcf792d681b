/*
 * Runs the main window on command lines, given at start-up or handed over to the running program,
 * and checks what they change, save and report. Start fills the process-wide parameter store and
 * makes the form; text passed to HandOver is taken up while RunUntilOperationsDone turns the loop.
 * Results are read from the switches left in the store, the dialogs shown, RunFailed and the log
 * lines in Lines(), where "operations done" marks the end. Lines() must be cleared before a
 * further command line, or the wait ends at once on the old mark.
 */
#include "app/desktop/DesktopDevices.h"
#include "app/mainwindow/MainFormTestFolders.h"
#include "app/mainwindow/MainFormTestSupport.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/registrations/ObjectCatalogue.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "common/RunStatus.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "display/graph/LineNames.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/lines/TSinkLine.h"
#include "files/objects/ObjectFiles.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/HWInterfaces.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/TextFormat.h"
#include "platform/system/GeneratorWriteBlock.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"
#include "support/LateWriteErrors.h"
#include "support/NoKeepAwake.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "support/UncreatableFiles.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/TJxImageList.h"

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// The log sink is a plain function with no object to write to, so its lines go into one static
// list that the tests share and SetUp empties.
std::vector<std::string> &Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Makes a string of its own from the view, whose text need not outlive the call.
void CollectSwitchLine(std::string_view line)
{
    Lines().emplace_back(line);
}

// Finds the text anywhere inside a line, among the lines collected since the last clear.
bool HasLine(std::string_view text)
{
    for (const std::string &line : Lines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A device-list entry that opens a demonstration oscilloscope.
class TDemoScopeEntry final : public TCustomDeviceListItem
{
public:
    // The kind set here is what lets GetOpenDevices({dkScope}) find the entry once it is open.
    TDemoScopeEntry(const char16_t *name, std::uint32_t number)
    {
        FName = name;
        FNumber = number;
        FKinds = TDeviceKinds{TDeviceKind::dkScope};
    }

protected:
    TComPtr<IInterface> CreateDevice() override { return CreateObject<TDemoHW>(u"CS21")->Self(); }
};

// Reads the settings meant for the next measurement, which is where a loaded settings file
// arrives. The device has to offer IInstrument, as the result of the query is used unchecked.
double SampleFrequencyOf(IInterface *device)
{
    return Query<IInstrument>(device)->GetNextInstrumentSettings()->GetSampleFrequency();
}

class TKLVMainFormCommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        ResetRunFailed();
        SetCurrentMessageLoop(&FLoop);
        RegisterInstruments(std::make_unique<testing::TNoKeepAwake>());
        RegisterInstrumentsDemo();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        CreateAppUIItems();
        CreateUsageStatistics(u"test");
        // Reference lines are blocks of the program's catalogue.
        RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
        RegisterAvailableSignals();
        Lines().clear();
        SetLogSink(&CollectSwitchLine);
        SetLogCategories("commandline");
        // Done before a test makes its form, so the form reads and writes the settings file and
        // folders of the test and not those of the user.
        testing::UseTestFolders(FFolder, FHome, FDataHome);
    }
    void TearDown() override
    {
        // The form goes before the services it works with: the signals, the parameter store and
        // the device list are freed while nothing shows them any more.
        FForm.reset();
        FreeActiveSignals();
        FreeAppParamStrings();
        FreeDeviceList();
        FreeAvailableSignals();
        FreeElementTranslatorClasses();
        TWorkerResample::FreeAvailableMethods();
        FreeUsageStatistics();
        FreeAppUIItems();
        // Clears the global loop pointer while FLoop still lives, and gives the environment
        // variables back before FFolder is destroyed.
        testing::EndProgramServices(FHome, FDataHome);
        SetLogSink(nullptr);
        SetLogCategories("");
        ResetRunFailed();
    }

    // Starts the window on this command line (after the program path).
    void Start(std::vector<WideString> arguments)
    {
        // The first argument is the program's own path, so a name is put in its place. The old
        // store is freed before the new arguments are set, as it would otherwise still hold the
        // items of the last start.
        arguments.insert(arguments.begin(), u"kelvara");
        FreeAppParamStrings();
        SetProcessArguments(std::move(arguments));
        // A form left from an earlier start is destroyed before the new one is made. One turn of
        // the loop follows; a test that saves files has to wait with RunUntilOperationsDone as
        // well.
        FForm.emplace(FLoop);
        FForm->show();
        FLoop.ProcessMessages();
    }
    // A settings file of a demonstration oscilloscope sampling at `frequency`; answers the
    // frequency the instrument took.
    double WriteSettings(const std::string &name, double frequency)
    {
        TDemoHW *scope = CreateObject<TDemoHW>(u"CS21");
        // This reference keeps the instrument alive to the end of the method; `scope` is a bare
        // pointer and owns nothing.
        const TComPtr<IInterface> hold = scope->Self();
        scope->GetNextInstrumentSettings()->SetSampleFrequency(frequency);
        (void)SaveObjectToFile(Query<IIFFLoadSave>(scope->Self()).Get(), Path(name), 0, 0, u"");
        return SampleFrequencyOf(scope->Self());
    }
    WideString Path(const std::string &name) const { return Utf8ToWide((FFolder / name).string()); }
    std::vector<TComPtr<IInterface>> TwoScopes()
    {
        // The entries are opened before they join the list, so both count as open devices. Their
        // order gives the numbers in the switches: First is -s0 and Second is -s1.
        for (const auto &[name, number] : {std::pair{u"First", 11U}, std::pair{u"Second", 12U}}) {
            auto entry = std::make_unique<TDemoScopeEntry>(name, number);
            entry->Open();
            GetDeviceList().Add(std::move(entry));
        }
        return GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
    }
    // Upper and lower case are taken as equal; a negative index means that the item has been used
    // or was not given.
    bool StoreHolds(std::u16string_view item) const
    {
        return AppParamStrings().IndexOfNoCase(item) >= 0;
    }

    // Declared before the members that work with its files, so the folder outlives them.
    testing::TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    std::optional<testing::TScopedEnvironment> FHome;
    std::optional<testing::TScopedEnvironment> FDataHome;
    std::optional<TKLVMainForm> FForm;
};

TEST_F(TKLVMainFormCommandLineTest, SettingsSwitchesGoToTheirOscilloscopes)
{
    const double a = WriteSettings("a.jxi", 2e6);
    const double b = WriteSettings("b.jxi", 4e6);
    // The two files must differ in what the instrument really took, or a file sent to the wrong
    // oscilloscope would go unnoticed.
    ASSERT_NE(a, b);
    testing::TScriptedDialogs dialogs;

    // The specific switch for the first, the one for all for the second; sa stays.
    {
        const auto scopes = TwoScopes();
        ASSERT_EQ(scopes.size(), 2U);
        // An oscilloscope that already sampled at `a` would pass the check below without any file
        // being loaded.
        ASSERT_NE(SampleFrequencyOf(scopes[0].Get()), a);
        Start({u"-s0", Path("a.jxi"), u"-sa", Path("b.jxi")});
        EXPECT_EQ(SampleFrequencyOf(scopes[0].Get()), a);
        EXPECT_EQ(SampleFrequencyOf(scopes[1].Get()), b);
        EXPECT_TRUE(StoreHolds(u"-sa"));
        EXPECT_FALSE(StoreHolds(u"-s0"));
        EXPECT_TRUE(dialogs.Messages.empty()) << WideToUtf8(dialogs.Messages[0].Text);
        EXPECT_FALSE(RunFailed());
        EXPECT_TRUE(HasLine("[commandline] operations done"));
    }
    // The form and both devices go, so that the next two entries are numbered 0 and 1 again. The
    // inner block has ended by now, and with it the references in `scopes`.
    FForm.reset();
    FreeDeviceList();

    // An l file of the oscilloscopes' settings goes to the first alone and is not reported.
    {
        const auto scopes = TwoScopes();
        // The value before the start is kept because the second oscilloscope is expected to stay
        // as it was, whatever its default is.
        const double secondBefore = SampleFrequencyOf(scopes[1].Get());
        Start({u"-l", Path("b.jxi")});
        EXPECT_EQ(SampleFrequencyOf(scopes[0].Get()), b);
        EXPECT_EQ(SampleFrequencyOf(scopes[1].Get()), secondBefore);
        EXPECT_FALSE(StoreHolds(u"-l"));
        EXPECT_TRUE(dialogs.Messages.empty()) << WideToUtf8(dialogs.Messages[0].Text);
    }
    FForm.reset();
    FreeDeviceList();

    // A file that is no chunk file, or one that stays locked without its password, is
    // reported; the next oscilloscope still gets its own.
    testing::TTemporaryFolder::WriteFile(FFolder / "broken.jxi", "not a chunk file");
    testing::TTemporaryFolder::WriteFile(
        FFolder / "locked.jxi",
        testing::LockedChunkFile(testing::TTemporaryFolder::ReadFile(FFolder / "a.jxi"), "sesame"));
    // Both files take the same path: the first oscilloscope keeps its frequency, one error names
    // the file, and the run counts as failed although -s1 succeeded. Messages and the failed mark
    // are cleared in each round, as they would carry over from the last.
    for (const char *unreadable : {"broken.jxi", "locked.jxi"}) {
        SCOPED_TRACE(unreadable);
        FForm.reset();
        FreeDeviceList();
        dialogs.Messages.clear();
        ResetRunFailed();
        const auto scopes = TwoScopes();
        const double firstBefore = SampleFrequencyOf(scopes[0].Get());
        Start({u"-s0", Path(unreadable), u"-s1", Path("a.jxi")});
        EXPECT_EQ(SampleFrequencyOf(scopes[0].Get()), firstBefore);
        EXPECT_EQ(SampleFrequencyOf(scopes[1].Get()), a);
        ASSERT_EQ(dialogs.Messages.size(), 1U);
        EXPECT_NE(dialogs.Messages[0].Text.find(Path(unreadable)), WideString::npos);
        EXPECT_EQ(dialogs.Messages[0].DlgType, TMsgDlgType::mtError);
        EXPECT_TRUE(RunFailed());
    }
}

TEST_F(TKLVMainFormCommandLineTest, UnusedFilesAndLeftoverItemsAreReported)
{
    testing::TScriptedDialogs dialogs;
    testing::TTemporaryFolder::WriteFile(FFolder / "notes.txt", "x");
    const WideString missing = Path("missing.jxo");
    // Of these items, -title takes Lab and is used. -SaveImage is no known switch (the picture
    // switch is -SaveImg), so it stays with its value; bench.jxs belongs to no switch, and the
    // last -l has no file after it. These four end up in one message, after those for the missing
    // file and for notes.txt, which exists but is of no use to -l.
    Start({u"-title",
           u"Lab",
           u"-SaveImage",
           u"x.png",
           u"bench.jxs",
           u"-l",
           missing,
           u"-l",
           Path("notes.txt"),
           u"-l"});
    // The missing file is taken out first, by the check of the file switches.
    ASSERT_EQ(dialogs.Messages.size(), 3U);
    EXPECT_EQ(dialogs.Messages[0].Text, UITexts.GetItem(0x1002AA) + u" \"" + missing + u"\"");
    const WideString unused = dialogs.Messages[1].Text;
    EXPECT_EQ(unused, UITexts.GetItem(0x10015F) + u" " + Path("notes.txt") + u".");
    const WideString leftovers = dialogs.Messages[2].Text;
    for (const char16_t *item : {u"-SaveImage", u"x.png", u"bench.jxs", u"-l"}) {
        EXPECT_NE(leftovers.find(item), WideString::npos) << WideToUtf8(item);
    }
    for (const char16_t *item : {u"-title", u"Lab"}) {
        EXPECT_EQ(leftovers.find(item), WideString::npos) << WideToUtf8(item);
    }
    EXPECT_TRUE(RunFailed());
    EXPECT_TRUE(HasLine("[commandline] operations done"));
}

TEST_F(TKLVMainFormCommandLineTest, ReferenceLineSwitchesCreateAndDeleteReferences)
{
    testing::TScriptedDialogs dialogs;
    // Graphs and lines are counted from 1 here, so "1,2" is the second line of GetGraph(0). The
    // result is 2 channels + 1 copy = 3 lines, and the fifth reference asked for in "1,5" does not
    // exist.
    Start({u"-CreateRef", u"1,2", u"-DeleteRef", u"1,5"});
    TDXView &view = *FForm->View();
    TDXGraph &first = *view.GetGraph(0);
    // The demonstration oscilloscope's two channels and the copy of the second; deleting a
    // reference that is not there changes nothing and is no error.
    ASSERT_EQ(first.LineCount(), 3);
    EXPECT_TRUE(IsReferenceSink(first.Lines()[2]));
    EXPECT_FALSE(StoreHolds(u"-CreateRef"));
    EXPECT_TRUE(dialogs.Messages.empty());

    // Of the 3 lines in the first graph one is a reference already and is not copied again, so 2
    // copies are added: 3 + 2 = 5.
    FForm->CreateReferenceLines(u"all,all");
    const auto lineCounts = [&] {
        std::vector<std::int32_t> counts;
        for (std::int32_t i = 0; i < view.GraphCount(); ++i) {
            counts.push_back(view.GetGraph(i)->LineCount());
        }
        return counts;
    };
    std::vector<std::int32_t> expected = lineCounts();
    ASSERT_EQ(expected[0], 5) << "one copy of each line that is no reference";
    // The first reference of every graph with lines goes.
    FForm->DeleteReferenceLines(u"all,1");
    // After "all,all" a graph that has lines also has a reference, so it loses exactly one line:
    // the first goes from 5 to 4, and an empty graph stays at 0.
    for (std::int32_t &count : expected) {
        count = count > 0 ? count - 1 : 0;
    }
    EXPECT_EQ(lineCounts(), expected);
    EXPECT_TRUE(dialogs.Messages.empty());

    // Invalid values are reported with the value and change nothing.
    for (const char16_t *value : {u"1,0", u"9,all", u"1"}) {
        // Line numbers begin at 1, there is no ninth graph, and the last value lacks its second
        // part. These are 3 messages; the delete with "x,1" below makes the fourth.
        FForm->CreateReferenceLines(value);
        ASSERT_FALSE(dialogs.Messages.empty());
        EXPECT_NE(dialogs.Messages.back().Text.find(value), WideString::npos);
    }
    FForm->DeleteReferenceLines(u"x,1");
    EXPECT_EQ(dialogs.Messages.size(), 4U);
    EXPECT_EQ(lineCounts(), expected);
    // The first graph has 4 lines by now, 2 of them references; the 2 channels remain.
    FForm->DeleteReferenceLines(u"all,all");
    EXPECT_EQ(first.LineCount(), 2);
}

// Runs the loop (and Qt's events, which the saves' wait uses) until the command line's
// operations are done; false when they are not within a few seconds.
bool RunUntilOperationsDone(TManualMessageLoop &loop)
{
    // Measured on the real clock, since the time of the manual loop moves at the pace of this
    // function and could not show that the operations hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!HasLine("[commandline] operations done")) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Time in the manual loop stands still unless it is moved, so timers set by the operations
        // would not come due without this step.
        loop.AdvanceTime(20);
        loop.ProcessMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST_F(TKLVMainFormCommandLineTest, AHandedOverCommandLineLoadsAndSaves)
{
    testing::TScriptedDialogs dialogs;
    Start({});
    // Even an empty command line ends with the "operations done" line. Waiting for it here and
    // clearing Lines() below makes the next wait stand for the handed-over text.
    ASSERT_TRUE(RunUntilOperationsDone(FLoop));
    FForm->SaveDesktopFile(Path("a.jxs"), u"", 0, false);
    FForm->SaveDesktopFile(Path("b.jxs"), u"", 0, false);
    Lines().clear();

    // A handed-over command line has one item per line. A comma parts the file name from the
    // options after it, so the path with s,1.jxs is put in quotes to keep its comma. The second -d
    // is ignored with a message, and -SaveGen with Index=2 is reported and writes no file.
    const WideString text = u"-d\r\n" + Path("a.jxs") + u"\r\n-d\r\n" + Path("b.jxs")
                            + u"\r\n-Description\r\nBench 4\r\n-SaveAll\r\n" + Path("all")
                            + u"\r\n-SaveScp\r\n\"" + Path("s,1.jxs") + u"\",NoData\r\n"
                            + u"-SaveGen\r\n" + Path("g.jxs") + u",Index=2\r\n";
    AppParamStrings().HandOver(text);
    ASSERT_TRUE(RunUntilOperationsDone(FLoop));
    // The name was given as "all"; the save adds the extension, and the full name becomes that of
    // the open desktop.
    EXPECT_EQ(FForm->DesktopFileInfo().wsFileName, Path("all.jxs")) << "SaveAll made it current";
    EXPECT_TRUE(std::filesystem::is_regular_file(FFolder / "all.jxs"));
    EXPECT_TRUE(std::filesystem::is_regular_file(FFolder / "s,1.jxs"));
    EXPECT_FALSE(std::filesystem::exists(FFolder / "g.jxs"));
    ASSERT_EQ(dialogs.Messages.size(), 2U);
    EXPECT_EQ(dialogs.Messages[0].Text,
              u"More than one desktop switch found in parameters. Rest will be ignored.");
    EXPECT_NE(dialogs.Messages[1].Text.find(u"-SaveGen"), WideString::npos);
    // Start puts the program's name into the store as its first item, so a store with no switch
    // left still counts 1.
    EXPECT_EQ(AppParamStrings().Count(), 1) << "every switch was used";
}

// A save the disk refuses ends the command line's saves with the file and the system's
// reason, on the console line as in the message.
TEST_F(TKLVMainFormCommandLineTest, ASaveTheDiskRefusesNamesTheFileAndTheReason)
{
    testing::TScriptedDialogs dialogs;
    Start({});
    ASSERT_TRUE(RunUntilOperationsDone(FLoop));
    Lines().clear();
    {
        // The limit ends with this block, so it covers the save and not the checks after it. At
        // 256 a desktop file can be begun but not finished, which makes the write fail rather than
        // the creation.
        const test::TFileSizeLimit full(256);
        AppParamStrings().HandOver(u"-SaveAll\r\n" + Path("all") + u"\r\n");
        ASSERT_TRUE(RunUntilOperationsDone(FLoop));
    }
    const WideString expected = UITexts.GetItem(0x180124) + u" Cannot write file \""
                                + Path("all.jxs") + u"\". File too large";
    EXPECT_TRUE(HasLine("[commandline] reported: " + WideToUtf8(expected)));
    ASSERT_EQ(dialogs.Messages.size(), 1U);
    EXPECT_EQ(dialogs.Messages[0].Text, expected);
    // The part written before the failure must not stay behind as a file that looks like a
    // desktop.
    EXPECT_FALSE(std::filesystem::exists(FFolder / "all.jxs"));
    EXPECT_TRUE(RunFailed());
}

TEST_F(TKLVMainFormCommandLineTest, ADesktopThatDoesNotLoadIsNamedAndNothingIsSaved)
{
    // A real desktop cut to half its size, and a settings file that holds no desktop.
    Start({});
    ASSERT_TRUE(RunUntilOperationsDone(FLoop));
    FForm->SaveDesktopFile(Path("whole.jxs"), u"", 0, false);
    FForm.reset();
    FreeDeviceList();
    const std::string whole = testing::TTemporaryFolder::ReadFile(FFolder / "whole.jxs");
    // Half of a real desktop starts like a valid file and fails on the way, while scope.jxi is a
    // whole chunk file with other content; the two give different errors.
    testing::TTemporaryFolder::WriteFile(FFolder / "half.jxs", whole.substr(0, whole.size() / 2));
    WriteSettings("scope.jxi", 2e6);

    struct TCase
    {
        const char *Name;
        const char *File;
        // False passes the items to Start; true starts an empty command line first and then hands
        // them over to the running window.
        bool HandedOver;
        WideString Error;
    };
    const std::vector<TCase> cases{
        {"cut short, at start-up",
         "half.jxs",
         false,
         WideFormat(UITexts.GetItem(0x180138), {Variant(Path("half.jxs"))})},
        {"no desktop, handed over",
         "scope.jxi",
         true,
         UITexts.GetItem(0x1002A6) + u" " + Path("scope.jxi")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = testing::TTemporaryFolder::ReadFile(FFolder / c.File);
        const WideString file = Path(c.File);
        // -SaveAll names the very file that -d failed to load. If the save ran after the failure,
        // the open setup would replace that file, which the comparison of its bytes below would
        // show.
        const std::vector<WideString> saves{u"-SaveAll", file, u"-SaveImg", Path("g.png")};
        std::vector<WideString> items{u"-d", file};
        items.insert(items.end(), saves.begin(), saves.end());
        testing::TScriptedDialogs dialogs;
        ResetRunFailed();
        Lines().clear();
        if (c.HandedOver) {
            Start({});
            ASSERT_TRUE(RunUntilOperationsDone(FLoop));
            // The start without arguments has left its own "operations done" line; without this
            // clear the wait below would return before the handed-over items are worked off.
            Lines().clear();
            ASSERT_TRUE(dialogs.Messages.empty()) << WideToUtf8(dialogs.Messages[0].Text);
            WideString text;
            for (const WideString &item : items) {
                text += item + u"\r\n";
            }
            AppParamStrings().HandOver(text);
        } else {
            Start(items);
        }
        ASSERT_TRUE(RunUntilOperationsDone(FLoop));

        const std::string after = testing::TTemporaryFolder::ReadFile(FFolder / c.File);
        // Compared as a condition so that a failure prints the size and not two whole binary
        // files.
        EXPECT_TRUE(after == before) << "the file now has " << after.size() << " bytes";
        EXPECT_FALSE(std::filesystem::exists(FFolder / "g.png"));
        // The load error comes first, then one message for each of the two skipped saves, made of
        // the skip text with the desktop's name, the switch and its value.
        ASSERT_EQ(dialogs.Messages.size(), 3U);
        EXPECT_EQ(dialogs.Messages[0].Text, c.Error);
        const WideString skipped = WideFormat(UITexts.GetItem(0x180139), {Variant(file)});
        EXPECT_EQ(dialogs.Messages[1].Text, skipped + u" -SaveAll " + file);
        EXPECT_EQ(dialogs.Messages[2].Text, skipped + u" -SaveImg " + Path("g.png"));
        EXPECT_TRUE(RunFailed());
        EXPECT_EQ(AppParamStrings().Count(), 1) << "the saves are taken, not left over";
        FForm.reset();
        FreeDeviceList();
    }
}

// A handed-over desktop that stays locked (no password known or given) is not loaded: the
// saves of the same command line are reported and write nothing, so the locked file is not
// replaced by the setup that happens to be open.
TEST_F(TKLVMainFormCommandLineTest, ALockedDesktopHandedOverIsNotReplacedBySaves)
{
    Start({});
    ASSERT_TRUE(RunUntilOperationsDone(FLoop));
    FForm->SaveDesktopFile(Path("bench.jxs"), u"", 0, false);
    // The locked text is kept in memory as well as written, so the file can be compared byte for
    // byte after the run.
    const std::string before = testing::LockedChunkFile(
        testing::TTemporaryFolder::ReadFile(FFolder / "bench.jxs"), "sesame");
    testing::TTemporaryFolder::WriteFile(FFolder / "locked.jxs", before);
    const WideString locked = Path("locked.jxs");

    testing::TScriptedDialogs dialogs;
    ResetRunFailed();
    Lines().clear();
    AppParamStrings().HandOver(u"-d\r\n" + locked + u"\r\n-SaveAll\r\n" + locked + u"\r\n");
    ASSERT_TRUE(RunUntilOperationsDone(FLoop));

    EXPECT_TRUE(testing::TTemporaryFolder::ReadFile(FFolder / "locked.jxs") == before)
        << "the locked desktop was replaced";
    const WideString skipped = WideFormat(UITexts.GetItem(0x180139), {Variant(locked)});
    // Unlike a broken desktop, one that stays locked brings no load error of its own: the single
    // message is that of the skipped save.
    ASSERT_EQ(dialogs.Messages.size(), 1U);
    EXPECT_EQ(dialogs.Messages[0].Text, skipped + u" -SaveAll " + locked);
    EXPECT_TRUE(RunFailed());
    EXPECT_NE(FForm->DesktopFileInfo().wsFileName, locked);
}

// A file a command-line save cannot create - a desktop, a setting file or a picture - is
// named in quotes with the system's reason, in the message as on the console's error
// line.
TEST_F(TKLVMainFormCommandLineTest, ASaveThatCannotCreateItsFileNamesTheFileAndTheReason)
{
    testing::TScriptedDialogs dialogs;
    Start({});
    ASSERT_TRUE(RunUntilOperationsDone(FLoop));
    struct TSave
    {
        const char16_t *Switch;
        std::string Name;
        // How the expected message begins: settings files are called "The object file", desktops
        // and pictures "The file".
        std::string Text;
    };
    const TSave saves[] = {
        {u"-SaveAll", "all.jxs", "The file"},
        {u"-SaveScp", "scope.jxs", "The object file"},
        {u"-SaveImg", "graph.png", "The file"},
    };
    const std::string stopped = WideToUtf8(UITexts.GetItem(0x180124));
    for (const TSave &save : saves) {
        // Runs the save once for each place where the file cannot be created; the place brings its
        // path and the reason the system gives, so the expected text is built from it.
        for (const testing::TUncreatableFile &place :
             testing::UncreatableFiles(FFolder.Path(), save.Name)) {
            SCOPED_TRACE(WideToUtf8(save.Switch) + " " + save.Name + ": " + place.What);
            dialogs.Messages.clear();
            Lines().clear();
            ::testing::internal::CaptureStderr();
            AppParamStrings().HandOver(WideString(save.Switch) + u"\r\n"
                                       + Utf8ToWide(place.Path.string()) + u"\r\n");
            // The result is kept and not asserted at once: a failed ASSERT would leave the test
            // while stderr is still captured.
            const bool done = RunUntilOperationsDone(FLoop);
            const std::string console = ::testing::internal::GetCapturedStderr();
            ASSERT_TRUE(done);
            // The parts join to the stop text, then `The file "<path>" could not be created.`,
            // then the reason. The console line is the same text after "error: ".
            const std::string expected = stopped + " " + save.Text + " \"" + place.Path.string()
                                         + "\" could not be created. " + place.Reason;
            ASSERT_EQ(dialogs.Messages.size(), 1U);
            EXPECT_EQ(WideToUtf8(dialogs.Messages[0].Text), expected);
            EXPECT_NE(console.find("error: " + expected + "\n"), std::string::npos) << console;
        }
    }
}

TEST_F(TKLVMainFormCommandLineTest, GeneratorWritesFromOutsideReachTheOpenGenerators)
{
    Start({});
    const auto generators = GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator});
    ASSERT_EQ(generators.size(), 1U);
    TComPtr<IFGSettings> settings;
    // The settings object taken here is read again after the writes and shows the new values, so
    // one object serves the whole test.
    GeneratorOf(generators[0].Get())->GetCurrent(settings);
    ASSERT_TRUE(settings);
    std::int64_t frequency = 0;
    // Results below 0 are failures; the same holds for the writes, where 0 means that the block
    // was accepted.
    ASSERT_GE(settings->Get(fg_index::Frequency, frequency), 0);
    std::int64_t signalType = 0;
    ASSERT_GE(settings->Get(fg_index::SignalType, signalType), 0);

    using TWrites = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // Packs the generator's index, counted from 0, and pairs of selector and value into one block,
    // the form in which writes from outside arrive.
    const auto write = [&](std::uint16_t index, const TWrites &writes) {
        return FForm->WriteGeneratorSettings(MakeGeneratorWriteBlock(index, writes));
    };
    // Setting 10 (bit 10 of the selector) of the first generator.
    EXPECT_EQ(write(0, {{1 << 10, frequency * 2}}), 0);
    std::int64_t now = 0;
    ASSERT_GE(settings->Get(fg_index::Frequency, now), 0);
    EXPECT_EQ(now, frequency * 2);
    // Setting 8 with its own value again: accepted.
    EXPECT_EQ(write(0, {{1 << 8, signalType}}), 0);
    // Nothing is written for an index beyond the open generators, a selector naming no
    // setting or a block cut inside its first write.
    EXPECT_EQ(write(5, {{1 << 10, frequency}}), GeneratorWriteAccessDenied);
    EXPECT_EQ(write(0, {{0, frequency}}), GeneratorWriteInvalidArgument);
    EXPECT_EQ(FForm->WriteGeneratorSettings(MakeGeneratorWriteBlock(0, TWrites{{1 << 10, frequency}}).substr(0, 12)),
              GeneratorWriteInvalidArgument);
    // Still the doubled value: two of the three refused blocks carried the old frequency, so a
    // write that slipped through would show here.
    ASSERT_GE(settings->Get(fg_index::Frequency, now), 0);
    EXPECT_EQ(now, frequency * 2);
    // A refused write answers its own result; the others of the block still happen.
    const std::int32_t refused = write(0, {{1 << 10, frequency}, {1 << 8, -12345}});
    EXPECT_LT(refused, 0);
    ASSERT_GE(settings->Get(fg_index::Frequency, now), 0);
    EXPECT_EQ(now, frequency);
}

} // namespace
} // namespace kelvara
