/*
 * Implements the program's dialog requests with Qt dialogs and views. Dialogs returns the provider
 * that SetDialogProvider installed, or a Qt one kept for the program's lifetime. A request method
 * builds or receives a dialog, runs it through ExecModal, directly or by Run, and turns the
 * outcome into a modal result or a bool. The file, colour, print and page setup methods copy
 * choices into the caller's data only after acceptance, so a cancel leaves that data as it was.
 */
#include "ui/base/TQtDialogs.h"

#include "ui/base/DialogViews.h"
#include "ui/base/FileDialogColumns.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TInfoForm.h"
#include "ui/base/TObjectSelectTreeFrm.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>
#include <utility>

namespace kelvara {

namespace {

TDialogProvider *gProvider = nullptr;

// Any outcome other than Accepted, such as closing the window, counts as mrCancel.
TModalResult Run(QDialog &dialog)
{
    return ExecModal(dialog) == QDialog::Accepted ? mrOk : mrCancel;
}

// Runs the view of `request` modally; on OK the view writes its values back into it.
template <class TView, class TRequest>
TModalResult RunWritingBack(TRequest &request)
{
    TView view(request, QApplication::activeWindow());
    const TModalResult result = Run(view);
    if (result == mrOk) {
        view.WriteBack();
    }
    return result;
}

} // namespace

// The Qt provider is created at the first call, even if another one is installed, and stays
// available for when that is removed.
TDialogProvider &Dialogs()
{
    static TQtDialogs qtDialogs;
    return gProvider ? *gProvider : qtDialogs;
}

// Returns the former provider so that a caller can put it back; null means the Qt one was in use.
// Ownership does not pass: the installed object must live until it is replaced.
TDialogProvider *SetDialogProvider(TDialogProvider *provider) noexcept
{
    return std::exchange(gProvider, provider);
}

TModalResult TQtDialogs::MessageBox(TMessageBoxRequest &request)
{
    TMessageBoxView box(request, QApplication::activeWindow());
    // The outcome of ExecModal is not used, because the box keeps its own result. The check state
    // is handed back whatever that result is.
    ExecModal(box);
    request.Checked = box.Checked();
    return box.Result();
}

bool TQtDialogs::PromptForFileName(TFileNameRequest &request)
{
    QFileDialog dialog(QApplication::activeWindow(),
                       ToQString(request.Title),
                       ToQString(request.InitialDir),
                       ToQString(FileFilterToQtForm(request.Filter)));
    dialog.setAcceptMode(request.SaveDialog ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.SaveDialog ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(ToQString(request.DefaultExt));
    KeepFileListColumnsWhole(dialog);
    if (!request.FileName.empty()) {
        dialog.selectFile(ToQString(request.FileName));
    }
    const QStringList filters = dialog.nameFilters();
    // FilterIndex counts from 1. With three filters, 2 selects filters[1], while 0 or 4 leaves the
    // dialog's own first choice.
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    }
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    request.FileName = FromQString(dialog.selectedFiles().first());
    // Looked up in the list read before the dialog ran, so the index fits the same order: a find
    // at 1 gives FilterIndex 2. A filter that is not found leaves the old index.
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0) {
        request.FilterIndex = static_cast<std::int32_t>(chosen + 1);
    }
    return true;
}

bool TQtDialogs::SelectColor(TColor &color)
{
    QColorDialog dialog(QColor(ColorRed(color), ColorGreen(color), ColorBlue(color)),
                        QApplication::activeWindow());
    if (ExecModal(dialog) != QDialog::Accepted) {
        return false;
    }
    const QColor chosen = dialog.selectedColor();
    // Only red, green and blue are carried over; an alpha value has no place in the result.
    color = ColorFromRGB(static_cast<std::uint8_t>(chosen.red()),
                         static_cast<std::uint8_t>(chosen.green()),
                         static_cast<std::uint8_t>(chosen.blue()));
    return true;
}

TModalResult TQtDialogs::ShowEditForm(TEditForm &form)
{
    TEditFormView view(form, QApplication::activeWindow());
    return Run(view);
}

TModalResult TQtDialogs::ShowStringSelect(TWideStringSelect &select)
{
    TWideStringSelectView view(select, QApplication::activeWindow());
    return Run(view);
}

TModalResult TQtDialogs::ShowObjectSelect(TObjectSelectFrm &form)
{
    TObjectSelectView view(form, QApplication::activeWindow());
    return Run(view);
}

TModalResult TQtDialogs::ShowCheckList(TCheckListRequest &request)
{
    return RunWritingBack<TCheckListView>(request);
}

// The caller has built this form and keeps it; it is only run here, so its values can still be
// read after the return.
TModalResult TQtDialogs::ShowSpecialHEXForm(QDialog &form)
{
    return Run(form);
}

TModalResult TQtDialogs::ShowInfoForm(TInfoForm &form)
{
    return Run(form);
}

TModalResult TQtDialogs::ShowObjectSelectTree(TObjectSelectTreeFrm &form)
{
    return Run(form);
}

TModalResult TQtDialogs::ShowTextEdit(TTextEditRequest &request)
{
    return RunWritingBack<TTextEditView>(request);
}

// The request carries its finished window, so nothing is copied back here.
bool TQtDialogs::ShowIFFOpenDialog(TIFFOpenDialogRequest &request)
{
    return Run(request.Window) == mrOk;
}

bool TQtDialogs::ShowCheckSaveDialog(TCheckSaveDialogRequest &request)
{
    return Run(request.Window) == mrOk;
}

bool TQtDialogs::ShowPrintDialog(TPrintRequest &request)
{
    QPrintDialog dialog(request.Printer, QApplication::activeWindow());
    dialog.setMinMax(request.MinPage, request.MaxPage);
    dialog.setFromTo(request.FromPage, request.ToPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (ExecModal(dialog) != QDialog::Accepted) {
        return false;
    }
    // Without a chosen range, or with a first page of 0, which Qt uses for no range set, the
    // request gets all pages. With pages 1 to 12, choosing 3 to 5 gives 3 and 5, and printing
    // everything gives 1 and 12.
    if (request.Printer->printRange() == QPrinter::PageRange && request.Printer->fromPage() > 0) {
        request.FromPage = request.Printer->fromPage();
        request.ToPage = request.Printer->toPage();
    } else {
        request.FromPage = request.MinPage;
        request.ToPage = request.MaxPage;
    }
    return true;
}

bool TQtDialogs::ShowPageSetupDialog(TPageSetupRequest &request)
{
    QPrinter &printer = *request.Printer;
    // The dialog starts from the printer's layout, so the request's values go there first. The
    // printer therefore has them after a cancel too, while the request stays unchanged.
    printer.setPageOrientation(request.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The request holds hundredths of a millimetre: 1270 becomes 12.7 mm here and 1270 again on
    // the way back.
    printer.setPageMargins(QMarginsF(request.MarginLeft / 100.0,
                                     request.MarginTop / 100.0,
                                     request.MarginRight / 100.0,
                                     request.MarginBottom / 100.0),
                           QPageLayout::Millimeter);
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    if (ExecModal(dialog) != QDialog::Accepted) {
        return false;
    }
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    // Rounds because the product can land just below a whole number: 0.29 * 100.0 is slightly
    // under 29, and a plain cast would give 28.
    const auto hundredths = [](double mm) {
        return static_cast<std::int32_t>(std::lround(mm * 100.0));
    };
    request.MarginLeft = hundredths(margins.left());
    request.MarginTop = hundredths(margins.top());
    request.MarginRight = hundredths(margins.right());
    request.MarginBottom = hundredths(margins.bottom());
    request.Landscape = layout.orientation() == QPageLayout::Landscape;
    return true;
}

} // namespace kelvara
