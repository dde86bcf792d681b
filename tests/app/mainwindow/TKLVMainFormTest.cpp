#include "app/mainwindow/TKLVMainForm.h"

#include "app/mainwindow/logic/TMeasureLog.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/TIFFStream.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TSinkLine.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/devicelist/TDeviceOpeners.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"
#include "platform/system/IKeepAwakeService.h"
#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TJxImageList.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

std::vector<std::string> &LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void CollectLine(std::string_view line)
{
    LogLines().emplace_back(line);
}

// The index of the first log line that starts with `text`; -1 when none.
int LineIndex(const std::string &text)
{
    for (std::size_t i = 0; i < LogLines().size(); ++i) {
        if (LogLines()[i].rfind(text, 0) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A main window whose first step of the deferred start-up raises.
class TFailingStartupForm final : public TKLVMainForm
{
public:
    using TKLVMainForm::TKLVMainForm;

protected:
    void CheckFileSwitches() override { throw Exception("the step failed"); }
};

class TNoKeepAwake final : public IKeepAwakeService
{
public:
    bool RequestAwake(bool) override { return true; }
    void ReleaseAwake() override {}
};

class TKLVMainFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&FLoop);
        RegisterInstruments(std::make_unique<TNoKeepAwake>());
        RegisterInstrumentsDemo();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        LogLines().clear();
        SetLogSink(&CollectLine);
        SetLogCategories("startup,commandline,measure");
        SetAppIniFileName(Utf8ToWide((FFolder / "Kelvara.ini").string()));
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
        FreeAppParamStrings();
        FreeDeviceList();
        FinalizeAppIni();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterInstruments();
        SetCurrentMessageLoop(nullptr);
        SetLogSink(nullptr);
        SetLogCategories("");
    }

    void UseIni(const std::string &text)
    {
        FinalizeAppIni();
        TTemporaryFolder::WriteFile(FFolder / "Kelvara.ini", text);
        SetAppIniFileName(Utf8ToWide((FFolder / "Kelvara.ini").string()));
    }
    void UseArguments(std::vector<WideString> arguments)
    {
        FreeAppParamStrings();
        SetProcessArguments(std::move(arguments));
    }
    std::string IniText() const { return TTemporaryFolder::ReadFile(FFolder / "Kelvara.ini"); }

    TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    std::vector<std::string> FErrors;
};

TEST_F(TKLVMainFormTest, StartsUpThroughItsMessagesAndDeliversAHandOverAfterwards)
{
    UseArguments({u"kelvara"});
    TKLVMainForm form(FLoop);
    EXPECT_TRUE(form.Initializing());
    EXPECT_GT(AppParamStrings().UpdateCount(), 0);

    // A second start hands its command line over while the window starts.
    AppParamStrings().HandOver(u"-d\r\nx y.jxs\r\n");
    form.show();
    FLoop.ProcessMessages();
    EXPECT_TRUE(form.Activated());
    EXPECT_FALSE(form.Initializing());
    EXPECT_EQ(AppParamStrings().UpdateCount(), 0);
    EXPECT_TRUE(FErrors.empty());

    // Delivered once, when the deferred start-up releases the command line.
    const int released = LineIndex("[startup] deferred step 16");
    const int delivered = LineIndex("[commandline] new command line");
    ASSERT_GE(released, 0);
    EXPECT_EQ(delivered, released + 1);
    EXPECT_EQ(LogLines()[static_cast<std::size_t>(delivered)],
              "[commandline] new command line (2 items): \"-d\" \"x y.jxs\"");
    EXPECT_EQ(std::count_if(LogLines().begin(),
                            LogLines().end(),
                            [](const std::string &line) {
                                return line.find("new command") != std::string::npos;
                            }),
              1);
}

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
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ini);
        UseIni(c.Ini);
        UseArguments({u"kelvara"});
        {
            TKLVMainForm form(FLoop);
            form.show();
            FLoop.ProcessMessages();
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
            EXPECT_EQ(form.MeasureLog().BlockCount(scope.Get()) > 0, c.Measuring);
        }
        FreeDeviceList();
    }
}

TEST_F(TKLVMainFormTest, TheScopesChannelsGoToTheFirstGraphFirstHalfLeft)
{
    using enum TObjectPosition;
    struct TCase
    {
        const char *Ini;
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
    SetLogCategories("graph");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ini);
        UseIni(c.Ini);
        UseArguments({u"kelvara"});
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
                EXPECT_EQ(Query<IChannel>(line.GetSource(0).Get())->GetChannelNr(), i);
            }
            EXPECT_EQ(sides, c.Sides);
            EXPECT_EQ(graph.GraphType(), gtTime);
            if (!c.Sides.empty()) {
                EXPECT_EQ(LineIndex("[graph] line shown graph=1 index=0 side=left colour=$"),
                          LineIndex("[graph] line shown"));
            }
        }
        FreeDeviceList();
    }
    DoneUnitTexts();
}

TEST_F(TKLVMainFormTest, TheStartUpFileLoadsIntoTheInstrument)
{
    // The start-up file: a demonstration oscilloscope's saved form.
    const std::string fileName = (FFolder / "scope.jxs").string();
    std::string chunkPath;
    {
        TDemoHW *saved = CreateObject<TDemoHW>(u"CS31");
        const TComPtr<IInterface> hold = saved->Self();
        TIFFStream *iff = OpenIFFFile(Utf8ToWide(fileName), fmCreate);
        ASSERT_NE(iff, nullptr);
        PChunkItem chunk = iff->Root();
        bool parent = true;
        (void)saved->SaveToIFFStream(iff, chunk, parent, 0);
        chunkPath = iff->GetPath(chunk);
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
    EXPECT_EQ(form.LoadInstrumentInitFile(scope), 0);

    // A chunk or file that is not there loads nothing.
    UseIni("[Instrument]\nInit with file=1\nInit file=" + fileName + "?RIFF.INST9\n");
    EXPECT_EQ(form.LoadInstrumentInitFile(scope), 0x1000);
    UseIni("[Instrument]\nInit with file=1\nInit file=" + fileName + "x\n");
    EXPECT_EQ(form.LoadInstrumentInitFile(scope), 0x1000);
}

TEST_F(TKLVMainFormTest, AFailingStartupStepReleasesTheCommandLine)
{
    UseArguments({u"kelvara"});
    TFailingStartupForm form(FLoop);
    form.show();
    FLoop.ProcessMessages();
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
        EXPECT_EQ(AppParamStrings().Get(1), u"file.jxs");
    }
    const std::string ini = IniText();
    for (const char *key : {"Left=", "Top=", "Width=", "Height=", "State=0"}) {
        EXPECT_NE(ini.find(key), std::string::npos) << key;
    }
    // Keys of other parts stay as they were; filters of 0 are not written.
    EXPECT_NE(ini.find("Count=7"), std::string::npos);
    EXPECT_NE(ini.find("Last other file type=3"), std::string::npos);
    EXPECT_EQ(ini.find("Last file type="), std::string::npos);
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

TEST_F(TKLVMainFormTest, TheAutomaticDesktopHoldsTheOpenOscilloscopeAndGenerator)
{
    UseArguments({u"kelvara"});
    const std::filesystem::path desktop = FFolder / "AutoSaved.jxs";
    {
        TKLVMainForm form(FLoop);
        form.show();
        FLoop.ProcessMessages();
        ASSERT_TRUE(FErrors.empty()) << FErrors.front();
        form.SaveAutomaticDesktop(Utf8ToWide(desktop.string()));
        // A hidden file shows only its name and goes to no list.
        EXPECT_TRUE(form.DesktopFileInfo().bIsHiddenFile);
        EXPECT_EQ(form.DesktopFileInfo().wsFileName, Utf8ToWide(desktop.string()));
        EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" - AutoSaved.jxs")));
    }
    FreeDeviceList();
    TIFFStream *file = OpenIFFFile(Utf8ToWide(desktop.string()), fmOpenRead);
    ASSERT_NE(file, nullptr);
    PChunkItem desk = file->Root()->pDeeper;
    std::vector<std::string> children;
    for (PChunkItem c = desk->pDeeper; c != nullptr; c = c->pLower) {
        children.emplace_back(c->sID.Chars.begin(), c->sID.Chars.end());
        children.back() += std::string(c->sTypeID.Chars.begin(), c->sTypeID.Chars.end());
    }
    file->Free();
    EXPECT_EQ(children,
              (std::vector<std::string>{
                  std::string("TREE") + std::string(4, '\0'), "RIFFINST", "RIFFAWG "}));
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
    EXPECT_EQ(form.LoadDesktopFromIFF(file, file->Root()->pDeeper, 0), 0);
    file->Free();
    // The open scope and generator took their settings back: nothing stands in for them.
    EXPECT_EQ(
        GetDeviceList().GetOpenDevices({TDeviceKind::dkScope, TDeviceKind::dkGenerator}).size(),
        devices.size());
    EXPECT_FALSE(form.LoadingDesktop());
}

TEST_F(TKLVMainFormTest, AMissingDocumentIsNamedInAnErrorMessage)
{
    UseArguments({u"kelvara"});
    testing::TScriptedDialogs dialogs;
    TKLVMainForm form(FLoop);
    const WideString missing = Utf8ToWide((FFolder / "Manual.pdf").string());
    form.OpenDocument(missing);
    ASSERT_EQ(dialogs.Messages.size(), 1U);
    EXPECT_EQ(dialogs.Messages[0].Text, u"\"" + missing + u"\" " + UITexts.GetItem(0x100161));
}

} // namespace
} // namespace kelvara
