#include "app/mainwindow/MainFormTestFolders.h"
#include "app/mainwindow/PrinterFactory.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/TPreviewForm.h"
#include "app/mainwindow/logic/TPageSetup.h"
#include "app/startup/TParamStrings.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/devicelist/TDeviceList.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/CatalogueTexts.h"
#include "support/NoKeepAwake.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TTBOwnMenuItem.h"

#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QToolBar>

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <regex>

namespace kelvara {
namespace {

// What pdfinfo says about a PDF file: its page count and whether its pages lie landscape.
struct TPdfInfo
{
    int Pages = 0;
    bool Landscape = false;
};

TPdfInfo ReadPdfInfo(const std::filesystem::path &file)
{
    const std::string command = "pdfinfo '" + file.string() + "' 2>/dev/null";
    std::string text;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            text += buffer;
        }
        pclose(pipe);
    }
    TPdfInfo info;
    std::smatch match;
    if (std::regex_search(text, match, std::regex(R"(Pages:\s+(\d+))"))) {
        info.Pages = std::stoi(match[1]);
    }
    if (std::regex_search(text, match, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+))"))) {
        info.Landscape = std::stod(match[1]) > std::stod(match[2]);
    }
    return info;
}

class TKLVMainFormPrintingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&FLoop);
        RegisterInstruments(std::make_unique<testing::TNoKeepAwake>());
        InitializeGlobalImages();
        InitializeDisplayGraph();
        CreateUsageStatistics(u"test");
        testing::UseTestFolders(FFolder, FHome, FDataHome);
        FreeAppParamStrings();
        SetProcessArguments({u"kelvara"});
        // Every print goes into a PDF file of the test's folder, never to a real printer.
        FPreviousFactory = SetPrinterFactory([this]() -> std::unique_ptr<QPrinter> {
            if (!FPrinterAvailable) {
                return nullptr;
            }
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(Pdf().string()));
            printer->setPageSize(QPageSize(QPageSize::A4));
            return printer;
        });
        FForm.emplace(FLoop);
        FForm->show();
        FLoop.ProcessMessages();
    }
    void TearDown() override
    {
        FForm.reset();
        SetPrinterFactory(FPreviousFactory);
        FreeAppParamStrings();
        FreeDeviceList();
        FreeUsageStatistics();
        testing::EndProgramServices(FHome, FDataHome);
    }

    TKLVMainForm &Form() { return *FForm; }
    std::filesystem::path Pdf() const { return FFolder / "printed.pdf"; }
    TJXAction &Action(std::string_view name) { return *Form().Actions().Find(name); }
    // The view holds exactly `count` graphs.
    void UseGraphs(std::int32_t count)
    {
        TDXView &view = *Form().View();
        while (view.GraphCount() > count) {
            view.RemoveGraph(view.GetGraph(view.GraphCount() - 1));
        }
        while (view.GraphCount() < count) {
            ASSERT_NE(view.CreateEmptyGraph(), nullptr);
        }
    }
    void StoreSetup(TPrinterOrientation orientation, std::int32_t margin = 2500)
    {
        const TAppIniUse use;
        TPageSetup setup;
        setup.Orientation = orientation;
        setup.MarginLeft = setup.MarginTop = setup.MarginRight = setup.MarginBottom = margin;
        StorePageSetup(use.Ini(), setup);
        use.Ini().UpdateFile();
    }
    // The page setup in the settings file.
    static std::unique_ptr<TPageSetup> StoredSetup()
    {
        const TMemIniFile ini(AppIniFileInUse());
        return ReadStoredPageSetup(ini);
    }
    bool Traced(std::u16string_view trace) const
    {
        const std::vector<WideString> &traces = GlobalUsageStatistics().Traces();
        return std::any_of(traces.begin(), traces.end(), [trace](const WideString &line) {
            return line.ends_with(WideString(u"|") + WideString(trace));
        });
    }
    // Opens the preview and runs `inside` as its user while it is shown.
    void WithPreview(const std::function<void(TPreviewForm &)> &inside, QAction *opener = nullptr)
    {
        bool ran = false;
        const TPreviewRunner previous = SetPreviewRunner([&](TPreviewForm &preview) {
            EXPECT_EQ(Form().PrintPreviewForm(), &preview);
            ran = true;
            preview.show();
            inside(preview);
        });
        (opener != nullptr ? *opener : Action("FAcPrintPreview")).trigger();
        SetPreviewRunner(previous);
        EXPECT_TRUE(ran);
        EXPECT_EQ(Form().PrintPreviewForm(), nullptr);
    }

    testing::TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    std::optional<testing::TScopedEnvironment> FHome;
    std::optional<testing::TScopedEnvironment> FDataHome;
    std::optional<TKLVMainForm> FForm;
    TPrinterFactory FPreviousFactory;
    bool FPrinterAvailable = true;
};

TEST_F(TKLVMainFormPrintingTest, PrintingWithoutAStoredSetupGivesOneLandscapePagePerGraph)
{
    UseGraphs(2);
    TDXGraph &first = *Form().View()->GetGraph(0);
    first.SetDrawXOR(true);
    testing::TScriptedDialogs dialogs;
    Action("FAcPrintDirect").trigger();

    const TPdfInfo info = ReadPdfInfo(Pdf());
    EXPECT_EQ(info.Pages, 2);
    EXPECT_TRUE(info.Landscape);
    EXPECT_TRUE(first.DrawXOR());
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(Traced(u"MainMenu.File.Print"));
}

TEST_F(TKLVMainFormPrintingTest, ThePrintDialogChoosesThePagesAndItsCancelPrintsNothing)
{
    UseGraphs(3);
    StoreSetup(TPrinterOrientation::poPortrait);
    testing::TScriptedDialogs dialogs;
    dialogs.OnPrintDialog = [](TPrintRequest &) { return false; };
    Action("FAcPrintDialog").trigger();
    EXPECT_FALSE(std::filesystem::exists(Pdf()));

    TPrintRequest asked;
    dialogs.OnPrintDialog = [&](TPrintRequest &request) {
        asked = request;
        request.FromPage = 2;
        request.ToPage = 3;
        return true;
    };
    Action("FAcPrintDialog").trigger();
    EXPECT_EQ(asked.MinPage, 1);
    EXPECT_EQ(asked.MaxPage, 3);
    EXPECT_EQ(asked.FromPage, 1);
    EXPECT_EQ(asked.ToPage, 3);
    const TPdfInfo info = ReadPdfInfo(Pdf());
    EXPECT_EQ(info.Pages, 2);
    EXPECT_FALSE(info.Landscape);
}

TEST_F(TKLVMainFormPrintingTest, MarginsWithoutRoomAndAMissingPrinterAreSaidAndPrintNothing)
{
    UseGraphs(1);
    testing::TScriptedDialogs dialogs;
    // 150 mm on each side leave nothing of an A4 page.
    StoreSetup(TPrinterOrientation::poLandscape, 15000);
    Action("FAcPrintDirect").trigger();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, UITexts.GetItem(0x100204));
    WithPreview([&](TPreviewForm &preview) { EXPECT_EQ(preview.TotalPages(), 0); });
    EXPECT_EQ(dialogs.Messages.size(), 2u);

    StoreSetup(TPrinterOrientation::poLandscape);
    FPrinterAvailable = false;
    dialogs.Messages.clear();
    Action("FAcPrintDirect").trigger();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, UITexts.GetItem(0x10020A));
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
    // The preview works without a printer.
    WithPreview([&](TPreviewForm &preview) { EXPECT_EQ(preview.TotalPages(), 1); });
    EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST_F(TKLVMainFormPrintingTest, ThePreviewShowsAPagePerGraphAndStoresAChangedOrientation)
{
    UseGraphs(2);
    StoreSetup(TPrinterOrientation::poPortrait);
    QAction *entry = nullptr;
    for (QAction *item : Form().MainMenu().Item("tbiFile")->SubItems()->actions()) {
        if (item->objectName() == "FAcPrintPreview") {
            entry = item;
        }
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_TRUE(entry->isEnabled());

    WithPreview(
        [&](TPreviewForm &preview) {
            EXPECT_EQ(preview.windowTitle().toStdU16String(), UITexts.GetItem(0x10014E));
            EXPECT_EQ(preview.TotalPages(), 2);
            EXPECT_EQ(preview.Thumbnails().count(), 2);
            EXPECT_EQ(preview.Orientation(), TPrinterOrientation::poPortrait);
            EXPECT_TRUE(preview.PrintToolbar().actions().contains(&Action("FAcPrintDialog")));
            EXPECT_TRUE(preview.PrintToolbar().actions().contains(&Action("FAcPageSetup")));
            int changes = 0;
            auto handler = preview.OnOrientationChanged;
            preview.OnOrientationChanged = [&](TPreviewForm &p) {
                ++changes;
                handler(p);
            };

            preview.OrientationAction(1).trigger();
            EXPECT_EQ(changes, 1);
            EXPECT_EQ(preview.Orientation(), TPrinterOrientation::poLandscape);
            EXPECT_GT(preview.PagePixels().Width(), preview.PagePixels().Height());
            EXPECT_EQ(preview.TotalPages(), 2);
            EXPECT_EQ(StoredSetup()->Orientation, TPrinterOrientation::poLandscape);

            preview.OrientationAction(1).trigger();
            EXPECT_EQ(changes, 1);
            EXPECT_TRUE(preview.OrientationAction(1).isChecked());
        },
        entry);
    EXPECT_TRUE(Traced(u"MainMenu.File.PrintPreview"));
}

TEST_F(TKLVMainFormPrintingTest, PrintingFromThePreviewUsesItsOrientationAndClosesIt)
{
    UseGraphs(2);
    StoreSetup(TPrinterOrientation::poPortrait);
    testing::TScriptedDialogs dialogs;
    WithPreview([&](TPreviewForm &preview) {
        dialogs.OnPrintDialog = [](TPrintRequest &) { return false; };
        Action("FAcPrintDialog").trigger();
        EXPECT_TRUE(preview.isVisible());

        // The preview turned without storing it: the page setup says portrait.
        preview.OnOrientationChanged = nullptr;
        preview.SetOrientation(TPrinterOrientation::poLandscape);
        dialogs.OnPrintDialog = [](TPrintRequest &) { return true; };
        Action("FAcPrintDialog").trigger();
        EXPECT_FALSE(preview.isVisible());
    });
    const TPdfInfo info = ReadPdfInfo(Pdf());
    EXPECT_EQ(info.Pages, 2);
    EXPECT_TRUE(info.Landscape);
}

TEST_F(TKLVMainFormPrintingTest, PageSetupStoresTheDialogsChoiceAndACancelKeepsTheSetup)
{
    StoreSetup(TPrinterOrientation::poPortrait, 1000);
    testing::TScriptedDialogs dialogs;
    TPageSetupRequest asked;
    dialogs.OnPageSetupDialog = [&](TPageSetupRequest &request) {
        asked = request;
        request.MarginLeft = 1500;
        request.MarginBottom = 3000;
        request.Landscape = true;
        return false;
    };
    Action("FAcPageSetup").trigger();
    EXPECT_EQ(asked.MarginLeft, 1000);
    EXPECT_FALSE(asked.Landscape);
    EXPECT_EQ(StoredSetup()->MarginLeft, 1000);

    dialogs.OnPageSetupDialog = [&](TPageSetupRequest &request) {
        request.MarginLeft = 1500;
        request.MarginBottom = 3000;
        request.Landscape = true;
        return true;
    };
    Action("FAcPageSetup").trigger();
    const std::unique_ptr<TPageSetup> stored = StoredSetup();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->MarginLeft, 1500);
    EXPECT_EQ(stored->MarginTop, 1000);
    EXPECT_EQ(stored->MarginBottom, 3000);
    EXPECT_EQ(stored->Orientation, TPrinterOrientation::poLandscape);
    EXPECT_TRUE(Traced(u"MainMenu.File.PageSetup"));
}

} // namespace
} // namespace kelvara
