#include "ui/base/TQtDialogs.h"

#include "ui/base/DialogViews.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TInfoForm.h"
#include "ui/base/TObjectSelectTreeFrm.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>

#include <utility>

namespace kelvara {

namespace {

TDialogProvider *gProvider = nullptr;

TModalResult Run(QDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

} // namespace

TDialogProvider &Dialogs()
{
    static TQtDialogs qtDialogs;
    return gProvider ? *gProvider : qtDialogs;
}

TDialogProvider *SetDialogProvider(TDialogProvider *provider) noexcept
{
    return std::exchange(gProvider, provider);
}

TModalResult TQtDialogs::MessageBox(TMessageBoxRequest &request)
{
    TMessageBoxView box(request, QApplication::activeWindow());
    box.exec();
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
    if (!request.FileName.empty()) {
        dialog.selectFile(ToQString(request.FileName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    request.FileName = FromQString(dialog.selectedFiles().first());
    return true;
}

bool TQtDialogs::SelectColor(TColor &color)
{
    const QColor chosen = QColorDialog::getColor(
        QColor(ColorRed(color), ColorGreen(color), ColorBlue(color)), QApplication::activeWindow());
    if (!chosen.isValid()) {
        return false;
    }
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
    TCheckListView view(request, QApplication::activeWindow());
    const TModalResult result = Run(view);
    if (result == mrOk) {
        view.WriteBack();
    }
    return result;
}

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
    TTextEditView view(request, QApplication::activeWindow());
    const TModalResult result = Run(view);
    if (result == mrOk) {
        view.WriteBack();
    }
    return result;
}

bool TQtDialogs::ShowIFFOpenDialog(TIFFOpenDialogRequest &request)
{
    return Run(request.Window) == mrOk;
}

bool TQtDialogs::ShowCheckSaveDialog(TCheckSaveDialogRequest &request)
{
    return Run(request.Window) == mrOk;
}

} // namespace kelvara
