/*
 * Tests how the main form shows recorded data series through a four-file window, and how it offers
 * and loads measurement templates. The fixture starts a real form on temporary folders, with a
 * manual message loop, and replaces modal display by a presenter that runs a test's script. Series
 * are produced with real data collectors and entered in an index file; the tests then load that
 * index or trigger the form's actions by name. Results are read back from the active signals, the
 * graph, the toolbar and the ini file. The presenter has to be in place before the form starts,
 * since start-up already opens the template window.
 */
#include "app/mainwindow/MainFormTestFolders.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/TIFFStream.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "common/TAppFolders.h"
#include "common/TJxFileStream.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/lines/ScaleTypes.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "files/templates/IJXFileIndexItem.h"
#include "files/ui/MeasurementTemplates.h"
#include "files/ui/TLoadMeasurementTemplateForm.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/devicelist/TDeviceList.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TextFormat.h"
#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/DataCollectorSeries.h"
#include "processing/blocks/TIODataCollector.h"
#include "signals/SignalFlags.h"
#include "signals/TActiveSignals.h"
#include "support/CatalogueTexts.h"
#include "support/NoKeepAwake.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/SignalGraphTestSupport.h"
#include "support/TemporaryFolder.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TToolbarDock.h"

#include <QCheckBox>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace kelvara {
namespace {

// A window whose template window is answered by the test although the tests run without a
// screen.
class TSeriesForm final : public TKLVMainForm
{
public:
    using TKLVMainForm::TKLVMainForm;

protected:
    bool TemplateWindowUnattended() const override { return false; }
};

// Answers the template window as the test's script says; counts the openings.
class TTemplatePresenter final : public TModalWindowPresenter
{
public:
    // Installing in the constructor and putting the previous presenter back in the destructor ties
    // the replacement to this object's lifetime. Such objects must therefore end in the reverse
    // order of their creation, or an outdated pointer would be put back.
    TTemplatePresenter()
        : FPrevious(SetModalWindowPresenter(this))
    {}
    ~TTemplatePresenter() override { SetModalWindowPresenter(FPrevious); }

    // Does not wait for a user: the script runs straight through between show and hide, and its
    // return value becomes the modal result. With no script set the window is cancelled. A dialog
    // of another type fails the test, is cancelled as well and does not count as an opening.
    TModalResult ShowModal(QDialog &form) override
    {
        auto *window = dynamic_cast<TLoadMeasurementTemplateForm *>(&form);
        EXPECT_NE(window, nullptr);
        if (window == nullptr) {
            return mrCancel;
        }
        ++Openings;
        window->show();
        const TModalResult result = Script ? Script(*window) : mrCancel;
        window->hide();
        return result;
    }

    // Stays set until a test replaces it, so one script answers each later opening too. It is
    // empty during SetUp, which makes the opening at start-up end in mrCancel.
    std::function<TModalResult(TLoadMeasurementTemplateForm &)> Script;
    int Openings = 0;

private:
    TModalWindowPresenter *FPrevious;
};

class TKLVMainFormSeriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Texts, the variant type, the message loop, instruments and images are set up before the
        // form is built, because the form starts on top of them.
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&FLoop);
        RegisterInstruments(std::make_unique<testing::TNoKeepAwake>());
        InitializeGlobalImages();
        InitializeDisplayGraph();
        CreateUsageStatistics(u"test");
        std::filesystem::create_directories(Templates());
        // The templates folder, and the series folder as the data collectors' save folder.
        std::filesystem::create_directories(Series());
        // Both paths are written before the form exists, so it starts with them. UserAutoSavePath
        // is what the load command is later expected to offer as its initial folder.
        testing::TTemporaryFolder::WriteFile(FFolder / "Kelvara.ini",
                                             "[Paths]\nMeasurementTemplates=" + Templates().string()
                                                 + "\n[DataCollector]\nUseUserAutoSavePath=1\n"
                                                   "UserAutoSavePath="
                                                 + Series().string() + "\n");
        testing::UseTestFolders(FFolder, FHome, FDataHome);
        FreeAppParamStrings();
        FreeMeasurementTemplates();
        SetProcessArguments({u"kelvara"});
        FForm.emplace(FLoop);
        FForm->show();
        // Works off what showing the form has queued. By the end of this call start-up is over and
        // the template window has been opened and cancelled once, which the template test counts
        // on.
        FLoop.ProcessMessages();
    }
    void TearDown() override
    {
        // The form goes first, while the message loop it was given and the program services freed
        // below still exist.
        FForm.reset();
        FreeMeasurementTemplates();
        FreeAppParamStrings();
        FreeDeviceList();
        FreeUsageStatistics();
        testing::EndProgramServices(FHome, FDataHome);
    }

    std::filesystem::path Templates() const { return FFolder / "templates"; }
    std::filesystem::path Series() const { return FFolder / "series"; }
    TKLVMainForm &Form() { return *FForm; }

    // A series of `files` data files of `size` samples at `rate` Hz, written by a data
    // collector as its series files are, entered in the index "s.jxidx"; file k holds the
    // value k in every sample.
    std::filesystem::path WriteSeries(const std::string &name, int files, int size, double rate)
    {
        std::filesystem::create_directories(Series());
        const WideString folder = Utf8ToWide(Series().string());
        const WideString prefix = u"s_" + Utf8ToWide(name) + u"_";
        for (int k = 0; k < files; ++k) {
            // One full buffer of a time-domain stream.
            const TComPtr<TIODataCollector> collector(CreateObject<TIODataCollector>());
            // The collector's size equals the length of the block set below, so a single block
            // fills it completely.
            collector->SetDataSize(size);
            const TComPtr<graph_test::TSampleSource> source(
                CreateObject<graph_test::TSampleSource>());
            source->SetSampleFrequency(rate);
            source->SetMinMaxVal(-1, 1, true);
            EXPECT_EQ(collector->ConnectSource(source.Get()), 0);
            source->HoldChanges(false);
            // For k = 2 and size = 100 this is a block of one hundred samples, each 2.0. It is set
            // and announced between HoldChanges and ReleaseChanges, so both belong to one group of
            // changes.
            source->SetBlock(std::vector<double>(static_cast<std::size_t>(size), k));
            source->Announce(ChangeNewData);
            source->ReleaseChanges();
            // The name is made of folder, prefix and file number: prefix "s_DC 1_" with k = 2
            // gives "s_DC 1_000002.jxo", the file that the first test removes.
            TIFFStream *iff = CreateObject<TIFFStream>(
                new TJxFileStream(SeriesDataFileName(folder, prefix, k), fmCreate), true, true);
            PChunkItem chunk = iff->Root();
            bool create = true;
            (void)collector->SaveToIFFStream(iff, chunk, create, 0);
            iff->Free();
            (void)collector->DisconnectSources();
        }
        const std::filesystem::path index = Series() / "s.jxidx";
        // Calls with different names write to the same index file, so a test that calls this twice
        // gets one index with two series. The entry is written after the data files it describes.
        WriteSeriesIndexEntry(Utf8ToWide(index.string()),
                              {Utf8ToWide(name), prefix, files, size, rate});
        return index;
    }

    // The aliases of the series objects in the active signals.
    static std::set<std::string> SeriesObjects()
    {
        // A signal counts only if it offers both interfaces; others in the active signals are
        // passed over. Being a set, the result ignores the order of the signals, and two objects
        // with the same alias would show up as one.
        std::set<std::string> names;
        TActiveSignals &active = *FindActiveSignals();
        for (std::int32_t i = 0; i < active.GetCount(); ++i) {
            const TComPtr<IJXObject> object = Query<IJXObject>(active.GetSignal(i).Get());
            const TComPtr<IDataCollector> collector =
                Query<IDataCollector>(active.GetSignal(i).Get());
            if (object && collector) {
                names.insert(WideToUtf8(object->GetAlias()));
            }
        }
        return names;
    }
    bool ToolbarShown() { return Form().MainDock().ToolbarVisible(Form().SeriesIndexToolbar()); }
    QToolButton &Label()
    {
        // Looks the button up by its Qt object name, so the toolbar must have a child with exactly
        // this name.
        return *Form().SeriesIndexToolbar().findChild<QToolButton *>(QStringLiteral("FJXIDXLabel"));
    }
    // The name must be one the form has registered, because the action found is used directly.
    bool Enabled(std::string_view action) { return Form().Actions().Find(action)->isEnabled(); }

    testing::TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    std::optional<testing::TScopedEnvironment> FHome;
    std::optional<testing::TScopedEnvironment> FDataHome;
    // Declared ahead of the form and constructed with the fixture, so it is installed before SetUp
    // shows the form. Members end in reverse order, which also keeps it in place until the form is
    // gone.
    TTemplatePresenter FPresenter;
    std::optional<TSeriesForm> FForm;
};

TEST_F(TKLVMainFormSeriesTest, TheSeriesWindowLoadsTheFilesItCoversAndDropsTheOthers)
{
    // Two series of six files each, more than the window's four, so that there is room to move. At
    // 100 samples and 100 Hz a file covers one second.
    WriteSeries("DC 2", 6, 100, 100);
    const std::filesystem::path index = WriteSeries("DC 1", 6, 100, 100);
    // A data file that does not open still gives its (empty) object, which the graph cannot
    // show, and which ends as the window leaves it like the others.
    std::filesystem::remove(Series() / "s_DC 1_000002.jxo");

    testing::TScriptedDialogs dialogs;
    (void)Form().LoadFile(Utf8ToWide(index.string()), u"l", 0);
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(ToolbarShown());
    // Two series times four files give eight objects. "DC 1.000002" is among them although its
    // file was removed.
    EXPECT_EQ(SeriesObjects(),
              (std::set<std::string>{"DC 2.000000", "DC 2.000001", "DC 2.000002", "DC 2.000003",
                                     "DC 1.000000", "DC 1.000001", "DC 1.000002", "DC 1.000003"}));
    TDXGraph &graph = *Form().View()->GetGraph(0);
    // Eight objects less the one without data leave seven lines.
    ASSERT_EQ(graph.LineCount(), 7);
    // Each series on one scale of its own, on the left.
    std::map<std::string, std::set<TCustomScale *>> scales;
    for (std::int32_t i = 0; i < graph.LineCount(); ++i) {
        TSinkLine &line = *graph.GetLine(i);
        const TComPtr<IJXObject> object = Query<IJXObject>(line.GetSource(0).Get());
        ASSERT_TRUE(object);
        const std::string alias = WideToUtf8(object->GetAlias());
        // The part of the alias before the dot names the series: "DC 1.000003" is filed under "DC
        // 1". A set of scales per series then has one element exactly when its lines share a
        // scale.
        scales[alias.substr(0, alias.find('.'))].insert(line.GetScale(0));
    }
    ASSERT_EQ(scales.size(), 2U);
    for (const auto &[series, used] : scales) {
        ASSERT_EQ(used.size(), 1U) << series;
        bool left = false;
        for (std::int32_t s = 0; s < graph.LeftScales().ScaleCount(); ++s) {
            // Compares pointers, so it must be the very scale object that the line uses, not one
            // with equal settings.
            left = left || graph.LeftScales().GetScale(s) == *used.begin();
        }
        EXPECT_TRUE(left) << series;
    }
    EXPECT_EQ(graph.BottomScales().GetScale(0)->TextFormat(), TTextFormat::tfDateTime);
    // The label counts from one: a window starting at file 0 shows files 1 to 4 of 6.
    EXPECT_EQ(Label().text().toStdU16String(),
              WideFormat(UITexts.GetItem(0x100464), {Variant(1), Variant(4), Variant(6)}));
    EXPECT_FALSE(Enabled("FAcJXIDXFirst"));
    EXPECT_TRUE(Enabled("FAcJXIDXNext"));

    // One step on: file 0 ends with its line, file 4 comes in.
    Form().Actions().Find("FAcJXIDXNext")->trigger();
    // The window now covers files 1 to 4 of both series. The removed file 2 is still inside it, so
    // the line count stays at seven.
    EXPECT_EQ(SeriesObjects(),
              (std::set<std::string>{"DC 2.000001", "DC 2.000002", "DC 2.000003", "DC 2.000004",
                                     "DC 1.000001", "DC 1.000002", "DC 1.000003", "DC 1.000004"}));
    EXPECT_EQ(graph.LineCount(), 7);
    EXPECT_TRUE(Enabled("FAcJXIDXFirst"));
    // The last start shows the last four files; nothing lies beyond.
    Form().Actions().Find("FAcJXIDXLast")->trigger();
    // With six files and a window of four the last start is 6 - 4 = 2, so files 2 to 5 are
    // covered: 5 has come in, 1 has gone and 2 remains.
    EXPECT_EQ(SeriesObjects().count("DC 1.000005"), 1U);
    EXPECT_EQ(SeriesObjects().count("DC 1.000001"), 0U);
    EXPECT_EQ(SeriesObjects().count("DC 1.000002"), 1U);
    EXPECT_EQ(graph.LineCount(), 7);
    EXPECT_FALSE(Enabled("FAcJXIDXNext"));

    // Closing takes away the toolbar, the series objects and their lines, while the graph itself
    // stays and can still be asked for its line count.
    Form().Actions().Find("FAcJXIDXClose")->trigger();
    EXPECT_FALSE(ToolbarShown());
    EXPECT_TRUE(SeriesObjects().empty());
    EXPECT_EQ(graph.LineCount(), 0);
    Form().SeriesIndexNavigate(-3);
    EXPECT_TRUE(SeriesObjects().empty()) << "no series, no moves";
}

TEST_F(TKLVMainFormSeriesTest, AMalformedIndexIsReportedAndLeavesTheSetupEmpty)
{
    std::filesystem::create_directories(Series());
    const std::filesystem::path index = Series() / "bad.jxidx";
    // Count, size and rate are positive numbers, but FileName leads out of the folder that holds
    // the index. The load has to end in one message, with no toolbar and no signal left behind.
    testing::TTemporaryFolder::WriteFile(index, "[A]\nFileName=../x\nFileCount=2\nDataSize=10\n"
                                                "SampleFrequency=10\n");
    testing::TScriptedDialogs dialogs;
    (void)Form().LoadFile(Utf8ToWide(index.string()), u"l", 0);
    ASSERT_EQ(dialogs.Messages.size(), 1U);
    EXPECT_EQ(dialogs.Messages[0].Text, u"Malformed JXIDX file!");
    EXPECT_FALSE(ToolbarShown());
    EXPECT_EQ(FindActiveSignals()->GetCount(), 0);
}

TEST_F(TKLVMainFormSeriesTest, TheLoadIndexCommandAsksInTheSeriesFolder)
{
    const std::filesystem::path index = WriteSeries("DC 1", 3, 100, 100);
    TJXAction &command = *Form().Actions().Find("FAcLoadIndex");
    testing::TScriptedDialogs dialogs;
    // The scripted file prompt answers with this name, so the command goes on to load the index as
    // if a user had picked it.
    dialogs.ChosenFileName = Utf8ToWide(index.string());
    command.trigger();
    ASSERT_EQ(dialogs.FilePrompts.size(), 1U);
    EXPECT_EQ(dialogs.FilePrompts[0].DefaultExt, u"jxidx");
    // Compared as paths rather than as text. The expected folder is the UserAutoSavePath that
    // SetUp wrote to the ini file.
    EXPECT_EQ(std::filesystem::path(WideToUtf8(dialogs.FilePrompts[0].InitialDir)), Series());
    EXPECT_EQ(dialogs.FilePrompts[0].Filter, FileFilterIndex);
    EXPECT_TRUE(ToolbarShown());
    // Three files fit into the window of four, so all of them are loaded and both ends of the
    // series are already reached.
    EXPECT_EQ(SeriesObjects().size(), 3U);
    // A series shorter than the window cannot move.
    for (const char *name : {"FAcJXIDXFirst", "FAcJXIDXPrevious", "FAcJXIDXPreviousBlock",
                             "FAcJXIDXNext", "FAcJXIDXNextBlock", "FAcJXIDXLast"}) {
        EXPECT_FALSE(Enabled(name)) << name;
    }
}

TEST_F(TKLVMainFormSeriesTest, AChosenTemplateLoadsHiddenAndTheWindowKeepsItsSettings)
{
    // The start-up opened the window once: no desktop was loaded and the folder exists.
    EXPECT_EQ(FPresenter.Openings, 1);
    const auto section = [] {
        // Each call opens the ini file anew, so the lambda sees what the window has stored by
        // then, not an earlier copy.
        const TMemIniFile ini(AppIniFileInUse());
        std::vector<std::string> keys;
        for (const WideString &key : ini.ReadSection(u"Measurment template window")) {
            keys.push_back(WideToUtf8(key) + "="
                           + WideToUtf8(ini.ReadString(u"Measurment template window", key, u"")));
        }
        return keys;
    };

    // Cancel with "Show at startup" cleared still keeps the window's values.
    FPresenter.Script = [](TLoadMeasurementTemplateForm &window) {
        window.chkShowAtStartup().setChecked(false);
        return mrCancel;
    };
    Form().Actions().Find("FAcLoadMeasurementTemplate")->trigger();
    std::vector<std::string> keys = section();
    for (const char *key : {"Left=", "Top=", "Width=", "Height=", "Splitter position=",
                            "Only show compatible=1", "Show at startup=0"}) {
        // Entries have the form "key=value" and are matched by their beginning. "Left=" accepts
        // whatever position was stored, while "Show at startup=0" also checks the value.
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const std::string &entry) {
            return entry.starts_with(key);
        })) << key;
    }

    // A template in the folder, found once the index is built again.
    const std::filesystem::path templateFile = Templates() / "sine.jxt";
    // Saves the form's present setup as the template, which gives the folder its only template
    // file.
    Form().SaveDesktopFile(Utf8ToWide(templateFile.string()), u"", 0, false);
    // Called with an empty name, so that the file name checked at the end has to come from loading
    // the template.
    Form().UpdateDesktopCaption(u"", u"", 0, false);
    FreeMeasurementTemplates();
    WideString shown;
    FPresenter.Script = [&shown](TLoadMeasurementTemplateForm &window) {
        // The box was cleared in the opening before, which was cancelled; finding it clear here
        // shows that the stored value is read back.
        EXPECT_FALSE(window.chkShowAtStartup().isChecked()) << "as kept";
        shown = window.windowTitle().toStdU16String();
        for (TUserControl *tile : window.Tiles(0)) {
            // Category tiles stand for groups, not templates, so only the others are clicked. The
            // click is what gives the window the file name checked below.
            if (!tile->IsCategory()) {
                tile->Click();
            }
        }
        EXPECT_FALSE(window.Filename().empty());
        return mrOk;
    };
    Form().Actions().Find("FAcLoadMeasurementTemplate")->trigger();
    EXPECT_EQ(shown, UITexts.GetItem(0x100407));
    EXPECT_EQ(Form().DesktopFileInfo().wsFileName, Utf8ToWide(templateFile.string()));
    EXPECT_TRUE(Form().DesktopFileInfo().bIsHiddenFile) << "a template is no file to save over";
}

} // namespace
} // namespace kelvara
