#include "app/mainwindow/PrinterFactory.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TKLVMainForm_p.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TPreviewForm.h"
#include "app/mainwindow/logic/MainActionTable.h"
#include "app/mainwindow/logic/TPageSetup.h"
#include "common/AppIni.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/XdgUserDirs.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "platform/gui/TCanvas.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/TJXAction.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace kelvara {

namespace {

using main_form::TraceMainAction;

constexpr std::uint32_t PrintPreviewCaptionTextID = 0x10014E;
constexpr std::uint32_t NoPrintableRoomTextID = 0x100204;
constexpr std::uint32_t NoPrinterTextID = 0x10020A;
constexpr std::uint32_t PrintToFileTitleTextID = 0x10020C;
constexpr std::uint32_t PdfFilesTextID = 0x1001F6;

TPrinterFactory &InstalledPrinterFactory()
{
    static TPrinterFactory factory;
    return factory;
}

TPreviewRunner &InstalledPreviewRunner()
{
    static TPreviewRunner runner;
    return runner;
}

QPageLayout::Orientation ToQt(TPrinterOrientation orientation)
{
    return orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                           : QPageLayout::Portrait;
}

// The graphs of the view in their order.
std::vector<TDXGraph *> ViewGraphs(const TDXView *view)
{
    std::vector<TDXGraph *> graphs;
    for (std::int32_t i = 0; view != nullptr && i < view->GraphCount(); ++i) {
        if (TDXGraph *graph = view->GetGraph(i)) {
            graphs.push_back(graph);
        }
    }
    return graphs;
}

// Draws the graph into `rect` on `device`, whose painter is active, with the graph's XOR
// drawing off, switched back afterwards whatever happens. A picture must have its painter
// active all the while: each new painter on a picture starts it afresh.
void PrintGraph(TDXGraph &graph, QPaintDevice &device, const TRect &rect)
{
    struct TRestoreXOR
    {
        TDXGraph &Graph;
        bool Value;
        ~TRestoreXOR() { Graph.SetDrawXOR(Value); }
    } restore{graph, graph.DrawXOR()};
    graph.SetDrawXOR(false);
    TCanvas canvas(device);
    graph.PrintTo(canvas, rect, nullptr);
}

// A printer of PDF files in place of the missing system printer, set to write `fileName`.
std::unique_ptr<QPrinter> NewPdfPrinter(const WideString &fileName)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(ToQString(fileName));
    return printer;
}

// The system's printer, else a printer of PDF files: the paper the pages are laid out on.
std::unique_ptr<QPrinter> PrinterOrPdf()
{
    std::unique_ptr<QPrinter> printer = CreatePrinter();
    return printer != nullptr ? std::move(printer) : NewPdfPrinter({});
}

// Asks for the PDF file to print into with the program's save dialog; false when cancelled.
bool AskPrintFileName(QPrinter &printer)
{
    TFileNameRequest request;
    request.Title = UITexts.GetItem(PrintToFileTitleTextID);
    request.Filter = UITexts.GetItem(PdfFilesTextID) + u" (*.pdf) | *.pdf";
    request.DefaultExt = u"pdf";
    request.FileName = FromQString(printer.outputFileName());
    request.InitialDir = request.FileName.substr(0, request.FileName.find_last_of(u'/'));
    request.SaveDialog = true;
    if (!Dialogs().PromptForFileName(request)) {
        return false;
    }
    printer.setOutputFileName(ToQString(request.FileName));
    return true;
}

// A printer that writes a file has it opened for writing here first (made when missing, an
// existing one left as it is until the printer writes it), so that a file that cannot be
// written is told by name with the system's reason (EWriteError). True when the file was
// made here.
bool MakeOutputFile(const QPrinter &printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        return false;
    }
    const QByteArray name = QFile::encodeName(printer.outputFileName());
    int handle = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    const bool made = handle < 0 && errno == ENOENT;
    if (made) {
        handle = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (handle < 0) {
        throw MakeWriteError(FromQString(printer.outputFileName()), errno);
    }
    ::close(handle);
    return made;
}

// The printer would not begin. A file it should have written is not: one made for it goes
// again, and the user is told that the file could not be written (EWriteError); without a
// file there is no printer to print on.
void PrinterNotBegun(const QPrinter &printer, bool madeFile)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        ShowMessageW(UITexts.GetItem(NoPrinterTextID));
        return;
    }
    if (madeFile) {
        (void)::unlink(QFile::encodeName(printer.outputFileName()).constData());
    }
    throw MakeWriteError(FromQString(printer.outputFileName()), 0);
}

} // namespace

std::unique_ptr<QPrinter> CreatePrinter()
{
    if (const TPrinterFactory &factory = InstalledPrinterFactory()) {
        return factory();
    }
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        return nullptr;
    }
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

TPrinterFactory SetPrinterFactory(TPrinterFactory factory)
{
    return std::exchange(InstalledPrinterFactory(), std::move(factory));
}

TPreviewRunner SetPreviewRunner(TPreviewRunner runner)
{
    return std::exchange(InstalledPreviewRunner(), std::move(runner));
}

void TKLVMainForm::CreatePrintActions()
{
    FActions->Create("FAcPageSetup", -1, [this](TJXAction &) { PageSetupExecute(); });
    FActions->Create("FAcPrintDialog", -1, [this](TJXAction &sender) { PrintExecute(sender); });
    FActions->Create("FAcPrintDirect", -1, [this](TJXAction &sender) { PrintExecute(sender); });
    FActions->Create("FAcPrintPreview", -1, [this](TJXAction &) { PrintPreviewExecute(); });
}

void TKLVMainForm::PageSetupExecute()
{
    TraceMainAction("FAcPageSetup");
    // The dialog needs a printer to show the paper; without one it edits a PDF printer's page.
    const std::unique_ptr<QPrinter> printer = PrinterOrPdf();
    {
        const TAppIniUse use;
        TMemIniFile &ini = use.Ini();
        const std::unique_ptr<TPageSetup> setup = StoredPageSetupOrDefault(ini);
        TPageSetupDialogValues margins;
        setup->AssignTo(margins);
        TPageSetupRequest request{printer.get(),
                                  margins.MarginLeft,
                                  margins.MarginTop,
                                  margins.MarginRight,
                                  margins.MarginBottom,
                                  setup->Orientation == TPrinterOrientation::poLandscape};
        if (Dialogs().ShowPageSetupDialog(request)) {
            setup->Orientation = request.Landscape ? TPrinterOrientation::poLandscape
                                                   : TPrinterOrientation::poPortrait;
            setup->Assign(TPageSetupDialogValues{
                request.MarginLeft, request.MarginTop, request.MarginRight, request.MarginBottom});
            StorePageSetup(ini, *setup);
        }
        ini.UpdateFile();
    }
    if (FPrintPreviewForm != nullptr) {
        RenderPreview(*FPrintPreviewForm);
    }
}

void TKLVMainForm::PrintExecute(const TJXAction &sender)
{
    TraceMainAction(sender.Tag == 1 ? "FAcPrintDialog" : "FAcPrintDirect");
    std::unique_ptr<TPageSetup> setup;
    {
        const TAppIniUse use;
        setup = StoredPageSetupOrDefault(use.Ini());
    }
    // Without a printer of the system the print goes into a PDF file, as on paper.
    std::unique_ptr<QPrinter> printer = CreatePrinter();
    const bool toFile = printer == nullptr;
    if (toFile) {
        printer = NewPdfPrinter(ProposedPrintFileName(FDesktopFileInfo.wsFileName,
                                                      DocumentsFolderForNewFilesOfSystem()));
    }
    const std::vector<TDXGraph *> graphs = ViewGraphs(FView);
    if (graphs.empty()) {
        return;
    }
    printer->setPageOrientation(
        ToQt(FPrintPreviewForm != nullptr ? FPrintPreviewForm->Orientation() : setup->Orientation));
    const auto count = static_cast<std::int32_t>(graphs.size());
    std::int32_t from = 1;
    std::int32_t to = count;
    if (sender.Tag == 1) {
        TPrintRequest request{printer.get(), 1, count, 1, count};
        if (!Dialogs().ShowPrintDialog(request)) {
            return;
        }
        from = std::max(request.FromPage, 1);
        to = std::min(request.ToPage, count);
    } else {
        printer->setCopyCount(1);
        if (toFile && !AskPrintFileName(*printer)) {
            return;
        }
    }
    // The pages are laid out as the preview shows them, in its pixels from the paper's
    // corner (so the margins are measured from its edges), and scaled to the printer's.
    printer->setFullPage(true);
    const QRect paper = printer->pageLayout().fullRectPixels(TPreviewForm::PreviewDpi);
    const TRect rect = PrintableRect({0, 0, paper.width(), paper.height()},
                                     TPreviewForm::PreviewDpi,
                                     TPreviewForm::PreviewDpi,
                                     *setup);
    if (!HasPrintableRoom(rect)) {
        ShowMessageW(UITexts.GetItem(NoPrintableRoomTextID));
        return;
    }
    const std::vector<TPrintPage> plan = PrintPlan(from, to);
    if (plan.empty()) {
        return;
    }
    const bool madeFile = MakeOutputFile(*printer);
    QPainter painter;
    if (!painter.begin(printer.get())) {
        PrinterNotBegun(*printer, madeFile);
        return;
    }
    painter.scale(static_cast<double>(printer->logicalDpiX()) / TPreviewForm::PreviewDpi,
                  static_cast<double>(printer->logicalDpiY()) / TPreviewForm::PreviewDpi);
    for (const TPrintPage &page : plan) {
        PrintGraph(*graphs[static_cast<std::size_t>(page.Graph)], *printer, rect);
        if (page.NewPageAfter) {
            printer->newPage();
        }
    }
    painter.end();
    if (FPrintPreviewForm != nullptr) {
        FPrintPreviewForm->done(QDialog::Accepted);
    }
}

void TKLVMainForm::RenderPreview(TPreviewForm &preview)
{
    std::unique_ptr<TPageSetup> setup;
    {
        const TAppIniUse use;
        setup = StoredPageSetupOrDefault(use.Ini());
    }
    preview.AssignOrientation(setup->Orientation);
    preview.ClearPages();
    const TRect page = preview.PagePixels();
    const TRect rect =
        PrintableRect(page, TPreviewForm::PreviewDpi, TPreviewForm::PreviewDpi, *setup);
    if (!HasPrintableRoom(PrintableRectHiMetric(preview.PageHiMetric(), *setup))
        || !HasPrintableRoom(rect)) {
        preview.PagesDone();
        ShowMessageW(UITexts.GetItem(NoPrintableRoomTextID));
        return;
    }
    for (TDXGraph *graph : ViewGraphs(FView)) {
        QPicture picture;
        {
            QPainter painter(&picture);
            PrintGraph(*graph, picture, rect);
        }
        preview.AddPage(std::move(picture));
    }
    preview.PagesDone();
}

void TKLVMainForm::PreviewOrientationChanged(TPreviewForm &preview)
{
    {
        const TAppIniUse use;
        TMemIniFile &ini = use.Ini();
        std::unique_ptr<TPageSetup> setup = ReadStoredPageSetup(ini);
        if (setup == nullptr) {
            setup = std::make_unique<TPageSetup>();
        }
        setup->Orientation = preview.Orientation();
        StorePageSetup(ini, *setup);
        ini.UpdateFile();
    }
    RenderPreview(preview);
}

void TKLVMainForm::PrintPreviewExecute()
{
    TraceMainAction("FAcPrintPreview");
    auto form = std::make_unique<TPreviewForm>(this);
    form->setWindowTitle(ToQString(UITexts.GetItem(PrintPreviewCaptionTextID)));
    // The paper the print goes on: the printer's, or a PDF file's without one.
    {
        const QSizeF paper = PrinterOrPdf()->pageLayout().pageSize().size(QPageSize::Millimeter);
        form->SetPaperHiMetric(static_cast<std::int32_t>(std::lround(paper.width() * 100)),
                               static_cast<std::int32_t>(std::lround(paper.height() * 100)));
    }
    struct TShown
    {
        TPreviewForm *&Field;
        ~TShown() { Field = nullptr; }
    } shown{FPrintPreviewForm};
    FPrintPreviewForm = form.get();
    RenderPreview(*form);
    for (const std::string_view name : {"FAcPrintDialog", "FAcPageSetup"}) {
        if (TJXAction *action = FActions->Find(name)) {
            form->PrintToolbar().addAction(action);
        }
    }
    form->OnOrientationChanged = [this](TPreviewForm &preview) {
        PreviewOrientationChanged(preview);
    };
    form->move(geometry().center() - form->rect().center());
    if (const TPreviewRunner &runner = InstalledPreviewRunner()) {
        runner(*form);
    } else {
        (void)ModalWindows().ShowModal(*form);
    }
}

} // namespace kelvara
