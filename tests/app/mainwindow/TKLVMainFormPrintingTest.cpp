/*
 * Prints the graphs of a real main window and judges the outcome by the finished PDF files. Tools
 * of poppler-utils turn a file into page sizes, words with their places and page images, which the
 * helpers parse and count. The fixture replaces the system's printer by one that writes into the
 * test's folder, or by none at all. Print, file and page setup dialogs are answered by scripts set
 * before the action is triggered, and the preview runs a given function while it is shown.
 * Settings travel through the settings file, so a page setup is stored before the print that
 * should use it.
 */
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
#include "display/lines/TSinkLine.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/devicelist/TDeviceList.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"
#include "signals/ISink.h"
#include "signals/SignalFlags.h"
#include "support/CatalogueTexts.h"
#include "support/NoKeepAwake.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/SignalGraphTestSupport.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TTBOwnMenuItem.h"

#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScrollArea>
#include <QToolBar>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <regex>

namespace kelvara {
namespace {

// What a program of poppler-utils (installed by scripts/install-deps in /usr/bin, whatever
// else stands first on the PATH) writes to its standard output about `file`: the command
// `program`, then `options`, the file and `after`.
std::string PopplerOutput(const std::string &program,
                          const std::string &options,
                          const std::filesystem::path &file,
                          const std::string &after = {})
{
    // For page 2 the words are asked for with: /usr/bin/pdftotext -bbox -f 2 -l 2 'printed.pdf' -
    // 2>/dev/null, with the full path between the quotes. The quotes keep blanks in a path
    // together, and the tool's complaints are dropped so they do not mix with the result.
    const std::string command = "/usr/bin/" + program + " " + options + " '" + file.string() + "' "
                                + after + " 2>/dev/null";
    std::string text;
    // When the pipe cannot be opened, the result is an empty text; the callers then find no
    // matches and return empty values.
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        // Reads blocks of bytes with their count instead of lines, because a page image holds zero
        // bytes that would cut a C string short.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            text.append(buffer, n);
        }
        pclose(pipe);
    }
    return text;
}

// What pdfinfo says about a PDF file: its page count and whether its pages lie landscape.
struct TPdfInfo
{
    // Stays 0 when the file is missing or unreadable, so a test that expects pages fails on it.
    int Pages = 0;
    bool Landscape = false;
    // Points (1/72 inch).
    double Width = 0;
    double Height = 0;
};

// Picks two lines out of pdfinfo's report. From "Page size: 841.89 x 595.28 pts" come a width of
// 841.89 and a height of 595.28, and the page counts as landscape since it is wider than high. A
// line that is not found leaves the defaults.
TPdfInfo ReadPdfInfo(const std::filesystem::path &file)
{
    const std::string text = PopplerOutput("pdfinfo", "", file);
    TPdfInfo info;
    std::smatch match;
    if (std::regex_search(text, match, std::regex(R"(Pages:\s+(\d+))"))) {
        info.Pages = std::stoi(match[1]);
    }
    if (std::regex_search(text, match, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+))"))) {
        info.Width = std::stod(match[1]);
        info.Height = std::stod(match[2]);
        info.Landscape = info.Width > info.Height;
    }
    return info;
}

// A word on a PDF page with its box in points from the page's top left corner.
struct TPdfWord
{
    std::string Text;
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

// The words of page `page` (from 1) of a PDF file in reading order, as pdftotext reads them.
std::vector<TPdfWord> PdfWords(const std::filesystem::path &file, int page)
{
    const std::string number = std::to_string(page);
    // The same number as first and last page limits the output to that page, and the closing "-"
    // sends it to the standard output instead of a file.
    const std::string text =
        PopplerOutput("pdftotext", "-bbox -f " + number + " -l " + number, file, "-");
    // The pattern contains a bracket followed by a quote, which would end a plain raw string; the
    // delimiter "re" prevents that. Groups 1 to 4 are the box, group 5 is the text.
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<TPdfWord> words;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator();
         ++it) {
        const std::smatch &m = *it;
        // The text comes last in the pattern but first in the struct, hence group 5 ahead of the
        // four numbers.
        words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return words;
}

// The texts of the words.
std::vector<std::string> Texts(const std::vector<TPdfWord> &words)
{
    std::vector<std::string> texts;
    for (const TPdfWord &w : words) {
        texts.push_back(w.Text);
    }
    return texts;
}

// Page `page` of a PDF file as pdftoppm draws it at 96 dots per inch.
QImage PdfPageImage(const std::filesystem::path &file, int page)
{
    const std::string number = std::to_string(page);
    const std::string ppm =
        PopplerOutput("pdftoppm", "-f " + number + " -l " + number + " -r 96 -singlefile", file);
    QImage image;
    // Gives a null image when the tool delivered nothing. Such an image has no pixels, so counting
    // in it yields 0; a test that expects 0 has to rule out a null image first.
    image.loadFromData(
        reinterpret_cast<const uchar *>(ppm.data()), static_cast<int>(ppm.size()), "PPM");
    return image;
}

// The trace colour of the tests' lines: a magenta that nothing else of a graph uses.
constexpr TColor TraceColor = 0xFF00FF;

// The pixels of `image` in the trace colour, give or take the smoothing of a renderer.
int TracePixels(const QImage &image)
{
    // Strong red and blue with little green count as trace. Pure (255, 0, 255) and a slightly
    // blended (230, 40, 230) do; an edge mixed half with white, (255, 128, 255), does not, and
    // neither does white itself.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.blue() > 200 && c.green() < 90;
        }
    }
    return count;
}

// The pixels of `image` in pure white: the paper of a page.
int PaperPixels(const QImage &image)
{
    // An exact comparison: a pixel even slightly off white, such as a grey surround, is not paper.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y) == qRgb(255, 255, 255);
        }
    }
    return count;
}

// The preview's page `page` written into a PDF file of the page's size, as it shows it.
void WritePreviewPage(const TPreviewForm &preview, int page, const std::filesystem::path &file)
{
    // The page size is in hundredths of a millimetre: 29700 by 21000 becomes 297 by 210 mm. Width
    // and height are passed as they are, so a landscape page stays wide although the layout says
    // portrait. Without margins the picture starts in the corner of the page.
    const TRect size = preview.PageHiMetric();
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(size.Width() / 100.0, size.Height() / 100.0), QPageSize::Millimeter),
        QPageLayout::Portrait,
        QMarginsF()));
    // The recorded picture is in units of the preview's resolution. With the same resolution in
    // the writer it is drawn at its true size.
    writer.setResolution(TPreviewForm::PreviewDpi);
    // Declared after the writer and so destroyed before it; ending the painter completes the file
    // before the function returns.
    QPainter painter(&writer);
    painter.drawPicture(0, 0, preview.Page(page));
}

// Keeps a shown main window, a replaceable printer and the traces a test has drawn. Helpers bring
// the view to a given number of graphs, store and read the page setup, and run code inside the
// preview.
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
        // The configuration folder is redirected as well and must be in place before the form is
        // built.
        FConfigHome.emplace("XDG_CONFIG_HOME", (FFolder / "config").string());
        FreeAppParamStrings();
        SetProcessArguments({u"kelvara"});
        // The system's printer writes into a PDF file of the test's folder, never to a real
        // printer; without it the system has none.
        FPreviousFactory = SetPrinterFactory([this]() -> std::unique_ptr<QPrinter> {
            // Looked at each time a printer is asked for, so a test can take the printer away
            // after the form has been built.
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
        // The user prints in colour, so that a trace is told by its colour.
        PrintLooks().Assign(*GraphScheme(u"Print standard Color"));
    }
    // The lines and sources go before the form whose graphs they belong to. The factory is then
    // put back, because it refers to this fixture and must not outlive it.
    void TearDown() override
    {
        FTraces.clear();
        FForm.reset();
        SetPrinterFactory(FPreviousFactory);
        FreeAppParamStrings();
        FreeDeviceList();
        FreeUsageStatistics();
        testing::EndProgramServices(FHome, FDataHome);
        FConfigHome.reset();
    }

    TKLVMainForm &Form() { return *FForm; }
    std::filesystem::path Pdf() const { return FFolder / "printed.pdf"; }
    TJXAction &Action(std::string_view name) { return *Form().Actions().Find(name); }
    // The view holds exactly `count` graphs.
    void UseGraphs(std::int32_t count)
    {
        // Graphs are removed from the end, so those in front keep their index. Missing ones are
        // created until the count fits.
        TDXView &view = *Form().View();
        while (view.GraphCount() > count) {
            view.RemoveGraph(view.GetGraph(view.GraphCount() - 1));
        }
        while (view.GraphCount() < count) {
            ASSERT_NE(view.CreateEmptyGraph(), nullptr);
        }
    }
    // A sine on the graph in the trace colour, over the whole of its time axis.
    void ShowTrace(TDXGraph &graph)
    {
        TComPtr<graph_test::TSampleSource> source = CreateObject<graph_test::TSampleSource>();
        source->SetColor(TraceColor);
        // The sine runs to 999 * 0.02 = 19.98 radians, a little over three periods, which gives
        // enough coloured pixels to count on a page.
        std::vector<double> samples(1000);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = std::sin(static_cast<double>(i) * 0.02);
        }
        source->SetBlock(samples);
        TComPtr<ISink> line = graph.NewLine();
        ASSERT_EQ(line->ConnectSource(source.Get()), ConnectDone);
        // Announces the block and lets the loop run, so that the line has taken it up before a
        // test prints.
        source->Announce(0x80000000);
        FLoop.ProcessMessages();
        // Keeps line and source alive after the helper returns; otherwise the references would end
        // here and the trace with them.
        FTraces.emplace_back(std::move(line), std::move(source));
    }
    // The PDF a print proposes without a printer: the user's documents folder (made).
    std::filesystem::path Documents() const
    {
        // May be called repeatedly: a folder that exists already is no error.
        std::filesystem::create_directories(FFolder / "home/Documents");
        return FFolder / "home/Documents";
    }
    void NoSystemPrinter() { FPrinterAvailable = false; }
    // Writes a page setup with the same margin on four sides, in hundredths of a millimetre: the
    // default 2500 is 25 mm. UpdateFile brings it to disk, where StoredSetup looks for it.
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
        // Opens the settings file anew, so the result shows what has really been written and not
        // what a shared copy holds in memory.
        const TMemIniFile ini(AppIniFileInUse());
        return ReadStoredPageSetup(ini);
    }
    // The bar before the name makes the whole trace name count, and a hit may be from any moment
    // of the test so far.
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
        // Proves that the action opened the preview. If the runner were not called, the checks
        // inside the given function would be skipped without notice.
        bool ran = false;
        const TPreviewRunner previous = SetPreviewRunner([&](TPreviewForm &preview) {
            EXPECT_EQ(Form().PrintPreviewForm(), &preview);
            ran = true;
            // Shown without a modal loop, so the given function runs straight after and the
            // preview ends when it returns. Before and after, the form's own pointer is checked:
            // it is set while the preview runs and null once it is closed.
            preview.show();
            inside(preview);
        });
        (opener != nullptr ? *opener : Action("FAcPrintPreview")).trigger();
        // Put back at once, since the runner refers to local variables of this helper.
        SetPreviewRunner(previous);
        EXPECT_TRUE(ran);
        EXPECT_EQ(Form().PrintPreviewForm(), nullptr);
    }

    testing::TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    std::optional<testing::TScopedEnvironment> FHome;
    std::optional<testing::TScopedEnvironment> FDataHome;
    std::optional<testing::TScopedEnvironment> FConfigHome;
    // Line first, then its source; both are held until TearDown clears them.
    std::vector<std::pair<TComPtr<ISink>, TComPtr<graph_test::TSampleSource>>> FTraces;
    std::optional<TKLVMainForm> FForm;
    TPrinterFactory FPreviousFactory;
    bool FPrinterAvailable = true;
};

TEST_F(TKLVMainFormPrintingTest, PrintingWithoutAStoredSetupGivesOneLandscapePagePerGraph)
{
    UseGraphs(2);
    TDXGraph &first = *Form().View()->GetGraph(0);
    // Set to a known value so that the check after the print can tell whether printing left the
    // graph's drawing mode as it was.
    first.SetDrawXOR(true);
    testing::TScriptedDialogs dialogs;
    Action("FAcPrintDirect").trigger();

    const TPdfInfo info = ReadPdfInfo(Pdf());
    EXPECT_EQ(info.Pages, 2);
    EXPECT_TRUE(info.Landscape);
    EXPECT_TRUE(first.DrawXOR());
    // Messages are caught by the script object; an empty list means that the print ended without a
    // complaint.
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(Traced(u"MainMenu.File.Print"));
}

TEST_F(TKLVMainFormPrintingTest, ThePrintDialogChoosesThePagesAndItsCancelPrintsNothing)
{
    UseGraphs(3);
    StoreSetup(TPrinterOrientation::poPortrait);
    testing::TScriptedDialogs dialogs;
    // The cancelled dialog comes first, while no file exists yet, so that the missing file proves
    // that nothing was printed.
    dialogs.OnPrintDialog = [](TPrintRequest &) { return false; };
    Action("FAcPrintDialog").trigger();
    EXPECT_FALSE(std::filesystem::exists(Pdf()));

    TPrintRequest asked;
    dialogs.OnPrintDialog = [&](TPrintRequest &request) {
        // Copied before the changes, so the checks below see what the program proposed: pages 1 to
        // 3 for three graphs. Pages 2 to 3 are then chosen, which gives a file of two pages.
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

TEST_F(TKLVMainFormPrintingTest, MarginsWithoutRoomAreSaidAndPrintNothing)
{
    UseGraphs(1);
    testing::TScriptedDialogs dialogs;
    // 150 mm on each side leave nothing of an A4 page.
    StoreSetup(TPrinterOrientation::poLandscape, 15000);
    // Two margins of 150 mm need 300 mm, more than the 297 mm of the longer side of A4, so the
    // width of the landscape page is used up.
    Action("FAcPrintDirect").trigger();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, UITexts.GetItem(0x100204));
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
    // The preview still opens, but without pages, and adds the second message of the test.
    WithPreview([&](TPreviewForm &preview) { EXPECT_EQ(preview.TotalPages(), 0); });
    EXPECT_EQ(dialogs.Messages.size(), 2u);

    // Back to the 25 mm margins, so that the missing printer is the one thing that could trouble
    // the preview.
    StoreSetup(TPrinterOrientation::poLandscape);
    NoSystemPrinter();
    dialogs.Messages.clear();
    // The preview works without a printer.
    WithPreview([&](TPreviewForm &preview) { EXPECT_EQ(preview.TotalPages(), 1); });
    EXPECT_TRUE(dialogs.Messages.empty());
}

// Draws a trace on the second graph alone and looks for it in three places: the printed file, the
// preview on screen, and the preview's page written to a file of its own. The first page serves as
// the counter-check, where no trace may appear.
TEST_F(TKLVMainFormPrintingTest, ThePrintedPageAndThePreviewShowTheGraph)
{
    UseGraphs(2);
    ShowTrace(*Form().View()->GetGraph(1));
    testing::TScriptedDialogs dialogs;
    Action("FAcPrintDirect").trigger();
    ASSERT_EQ(ReadPdfInfo(Pdf()).Pages, 2);
    const std::vector<TPdfWord> printed = PdfWords(Pdf(), 2);
    EXPECT_GT(TracePixels(PdfPageImage(Pdf(), 2)), 300);
    const QImage first = PdfPageImage(Pdf(), 1);
    // A null image would have no trace pixels either and would pass the next check for the wrong
    // reason.
    ASSERT_FALSE(first.isNull()) << "pdftoppm drew no page";
    EXPECT_EQ(TracePixels(first), 0);
    // The time axis of one second, in texts of a size to read (over 2 mm high).
    const auto half = std::find_if(
        printed.begin(), printed.end(), [](const TPdfWord &w) { return w.Text == "500.0"; });
    ASSERT_NE(half, printed.end()) << ::testing::PrintToString(Texts(printed));
    // 6 points are 6/72 of an inch, about 2.1 mm.
    EXPECT_GT(half->Bottom - half->Top, 6.0);

    WithPreview([&](TPreviewForm &preview) {
        // Opened on its first page, which fills the view.
        QWidget &view = *preview.findChild<QScrollArea *>()->viewport();
        const QImage first = view.grab().toImage();
        // At least two fifths of the view must be white, so a page drawn as a small thumbnail or a
        // blank grey area fails.
        EXPECT_GT(PaperPixels(first), first.width() * first.height() * 2 / 5);
        EXPECT_EQ(TracePixels(first), 0);
        // With two graphs the page reached by this step has to be the second one, recognised by
        // its trace.
        preview.NaviAction(3).trigger();
        const QImage second = view.grab().toImage();
        EXPECT_GT(PaperPixels(second), second.width() * second.height() * 2 / 5);
        EXPECT_GT(TracePixels(second), 300);
        // Written from within, because the preview is gone when WithPreview returns.
        WritePreviewPage(preview, 2, FFolder / "preview.pdf");
    });
    // The page shown is the page printed: the same texts in the same places.
    const std::vector<TPdfWord> shown = PdfWords(FFolder / "preview.pdf", 1);
    // Must be equal first, in number and order, since the loop below compares the words pair by
    // pair. A difference of up to 1 point, about 0.35 mm, is allowed in place.
    ASSERT_EQ(Texts(shown), Texts(printed));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(shown[i].Left, printed[i].Left, 1.0) << shown[i].Text;
        EXPECT_NEAR(shown[i].Top, printed[i].Top, 1.0) << shown[i].Text;
    }
}

TEST_F(TKLVMainFormPrintingTest, WithoutAPrinterThePrintDialogWritesAPdfNamedAfterTheDesktop)
{
    NoSystemPrinter();
    UseGraphs(3);
    ShowTrace(*Form().View()->GetGraph(2));
    StoreSetup(TPrinterOrientation::poPortrait, 1000);
    const std::filesystem::path file = Documents() / "Kelvara.pdf";
    testing::TScriptedDialogs dialogs;
    std::string proposed;
    dialogs.OnPrintDialog = [&](TPrintRequest &request) {
        // With no system printer the request must carry one that writes PDF, and its file name is
        // the proposal to check.
        EXPECT_EQ(request.Printer->outputFormat(), QPrinter::PdfFormat);
        proposed = request.Printer->outputFileName().toStdString();
        request.FromPage = 2;
        request.ToPage = 3;
        return true;
    };
    Action("FAcPrintDialog").trigger();
    EXPECT_EQ(proposed, file.string());
    EXPECT_TRUE(dialogs.Messages.empty());
    const TPdfInfo info = ReadPdfInfo(file);
    EXPECT_EQ(info.Pages, 2);
    EXPECT_FALSE(info.Landscape);
    // The graph stands inside the 10 mm margins of the page setup: 38 pixels at 96 dpi.
    const QImage page = PdfPageImage(file, 2);
    EXPECT_GT(TracePixels(page), 300);
    // Both start beyond the page and shrink to the first pixel that is not white. On a blank page
    // they stay at the page's size and miss the expected 38.
    int left = page.width();
    int top = page.height();
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (page.pixel(x, y) != qRgb(255, 255, 255)) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
        }
    }
    // 10 mm are 10 / 25.4 * 96 = 37.8 pixels; one pixel either way is left for the rounding of the
    // renderer.
    EXPECT_NEAR(left, 38, 1);
    EXPECT_NEAR(top, 38, 1);

    // A named desktop names the file; a cancelled dialog writes nothing.
    Form().SaveDesktopFile(Utf8ToWide((FFolder / "bench.jxs").string()), u"", 0, false);
    dialogs.OnPrintDialog = [&](TPrintRequest &request) {
        proposed = request.Printer->outputFileName().toStdString();
        return false;
    };
    Action("FAcPrintDialog").trigger();
    EXPECT_EQ(proposed, (Documents() / "bench.pdf").string());
    EXPECT_FALSE(std::filesystem::exists(Documents() / "bench.pdf"));
}

TEST_F(TKLVMainFormPrintingTest, WithoutAPrinterTheDirectPrintAsksForThePdfFile)
{
    NoSystemPrinter();
    UseGraphs(2);
    ShowTrace(*Form().View()->GetGraph(1));
    const std::filesystem::path documents = Documents();
    testing::TScriptedDialogs dialogs;
    // No file name has been given to the script yet, so this first prompt ends as a cancel.
    Action("FAcPrintDirect").trigger();
    ASSERT_EQ(dialogs.FilePrompts.size(), 1u);
    // Refers into the list of prompts and is used up before the second print, which may add to
    // that list and move its elements.
    const TFileNameRequest &asked = dialogs.FilePrompts[0];
    EXPECT_TRUE(asked.SaveDialog);
    EXPECT_EQ(WideToUtf8(asked.FileName), (documents / "Kelvara.pdf").string());
    EXPECT_EQ(asked.DefaultExt, u"pdf");
    // Cancelled: nothing is written and nothing said.
    EXPECT_FALSE(std::filesystem::exists(documents / "Kelvara.pdf"));
    EXPECT_TRUE(dialogs.Messages.empty());

    const std::filesystem::path chosen = FFolder / "chosen.pdf";
    dialogs.ChosenFileName = Utf8ToWide(chosen.string());
    Action("FAcPrintDirect").trigger();
    EXPECT_TRUE(dialogs.Messages.empty());
    const TPdfInfo info = ReadPdfInfo(chosen);
    EXPECT_EQ(info.Pages, 2);
    EXPECT_TRUE(info.Landscape);
    // A4 as the page setup's paper.
    EXPECT_NEAR(info.Width, 841.9, 1);
    EXPECT_NEAR(info.Height, 595.3, 1);
    EXPECT_GT(TracePixels(PdfPageImage(chosen, 2)), 300);
}

TEST_F(TKLVMainFormPrintingTest, APdfFileThatCannotBeWrittenIsNamedWithTheSystemsReason)
{
    NoSystemPrinter();
    UseGraphs(1);
    // An ordinary file that the second case uses as if it were a folder, which makes the system
    // answer with a different error than for a missing folder.
    testing::TTemporaryFolder::WriteFile(FFolder / "plain", "not a folder");
    struct TCase
    {
        std::filesystem::path File;
        int Error;
    };
    const TCase cases[] = {
        {FFolder / "missing" / "out.pdf", ENOENT},
        {FFolder / "plain" / "out.pdf", ENOTDIR},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.File.string());
        // New for each case, so the count of one message is not disturbed by the case before.
        testing::TScriptedDialogs dialogs;
        dialogs.ChosenFileName = Utf8ToWide(c.File.string());
        Action("FAcPrintDirect").trigger();
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text,
                  FileErrorMessage(u"Cannot write", Utf8ToWide(c.File.string()), c.Error));
    }
}

// A printer of PDF files whose painting cannot begin.
class TRefusingPdfPrinter final : public QPrinter
{
public:
    explicit TRefusingPdfPrinter(const std::filesystem::path &file)
    {
        setOutputFormat(QPrinter::PdfFormat);
        setOutputFileName(QString::fromStdString(file.string()));
    }
    // Replaces the PDF engine that QPrinter would give. A painter asks this engine to begin, gets
    // false, and so cannot start on the printer.
    QPaintEngine *paintEngine() const override { return &FEngine; }

private:
    class TEngine final : public QPaintEngine
    {
    public:
        bool begin(QPaintDevice *) override { return false; }
        bool end() override { return true; }
        // This and the next function are pure virtual in QPaintEngine and must exist; with begin
        // refusing there is nothing for them to do.
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        Type type() const override { return QPaintEngine::User; }
    };
    // Mutable because paintEngine is const but has to hand out a pointer that is not.
    mutable TEngine FEngine;
};

// A PDF file the printer could not begin is said not to be written, and is not: a file made
// for the print goes again, one that was there stays as it was.
TEST_F(TKLVMainFormPrintingTest, APdfFileThePrinterCannotBeginIsNotWrittenAndSaidSo)
{
    UseGraphs(1);
    const std::filesystem::path fresh = FFolder / "refused.pdf";
    const std::filesystem::path kept = FFolder / "kept.pdf";
    testing::TTemporaryFolder::WriteFile(kept, "earlier print");
    for (const std::filesystem::path &file : {fresh, kept}) {
        SCOPED_TRACE(file.string());
        // Takes the place of the fixture's printer for this case and copies the path, so it does
        // not depend on the loop variable. TearDown puts back the factory from before SetUp.
        SetPrinterFactory([file] { return std::make_unique<TRefusingPdfPrinter>(file); });
        testing::TScriptedDialogs dialogs;
        Action("FAcPrintDirect").trigger();
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        // The error number is 0 because the refusal comes from the print engine and not from the
        // file system.
        EXPECT_EQ(dialogs.Messages[0].Text,
                  FileErrorMessage(u"Cannot write", Utf8ToWide(file.string()), 0));
    }
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(testing::TTemporaryFolder::ReadFile(kept), "earlier print");
}

// Without a home folder in the environment the PDF is still proposed under an absolute
// folder, not in whatever folder the program was started from.
TEST_F(TKLVMainFormPrintingTest, WithoutHomeThePdfIsProposedUnderAnAbsoluteFolder)
{
    NoSystemPrinter();
    UseGraphs(1);
    // Overrides the fixture's home folder for the length of this test and is undone before
    // TearDown runs.
    const testing::TScopedEnvironment noHome("HOME", "");
    testing::TScriptedDialogs dialogs;
    std::string proposed;
    dialogs.OnPrintDialog = [&](TPrintRequest &request) {
        proposed = request.Printer->outputFileName().toStdString();
        // Cancelled, as only the proposed name is of interest.
        return false;
    };
    Action("FAcPrintDialog").trigger();
    EXPECT_TRUE(proposed.starts_with('/')) << proposed;
    EXPECT_TRUE(proposed.ends_with("/Kelvara.pdf")) << proposed;
}

TEST_F(TKLVMainFormPrintingTest, ThePreviewShowsAPagePerGraphAndStoresAChangedOrientation)
{
    UseGraphs(2);
    StoreSetup(TPrinterOrientation::poPortrait);
    QAction *entry = nullptr;
    // Looks the command up among the entries of the File menu, so that the preview is opened from
    // the menu itself and not through the action's name.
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
            // The toolbar must show the form's own action objects, not copies, so that both places
            // share state and handler.
            EXPECT_TRUE(preview.PrintToolbar().actions().contains(&Action("FAcPrintDialog")));
            EXPECT_TRUE(preview.PrintToolbar().actions().contains(&Action("FAcPageSetup")));
            int changes = 0;
            // The form's handler is wrapped, not replaced: it is still called and stores the
            // orientation, while the counter shows how often a change was reported.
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
            // Read from the settings file while the preview is still open: the change is stored at
            // once, not on closing.
            EXPECT_EQ(StoredSetup()->Orientation, TPrinterOrientation::poLandscape);

            // Choosing the orientation that already holds reports no change. Its button must stay
            // checked, although triggering a checkable action could switch it off.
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
        // A cancelled print dialog must leave the preview open; the confirmed one further down
        // closes it.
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
        // The copy holds the values as proposed. The script then changes the request and still
        // returns false, so the test shows that a cancel throws away edits already made.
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

    // The same edits, this time confirmed. The top margin is not touched and must keep its 1000
    // next to the new left and bottom values.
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
