#include "ui/base/TQtDialogs.h"

#include "common/TextTable.h"
#include "ui/base/DialogViews.h"
#include "ui/base/QtTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <map>
#include <utility>

namespace kelvara {

namespace {

TDialogProvider *gProvider = nullptr;

constexpr std::uint32_t JXID_All = 0x100286;

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// Qt's standard button for each of ours, in the order of their bits.
constexpr QMessageBox::StandardButton StandardButtons[] = {
    QMessageBox::Yes,
    QMessageBox::No,
    QMessageBox::Ok,
    QMessageBox::Cancel,
    QMessageBox::Abort,
    QMessageBox::Retry,
    QMessageBox::Ignore,
    QMessageBox::YesToAll,
    QMessageBox::NoToAll,
    QMessageBox::YesToAll,
    QMessageBox::Help,
    QMessageBox::Close,
};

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
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(IconOf(request.DlgType));
    box.setText(ToQString(request.Text));
    box.setWindowTitle(request.Caption.empty() ? QApplication::applicationDisplayName()
                                               : ToQString(request.Caption));
    std::map<QAbstractButton *, TModalResult> results;
    for (unsigned bit = 0; bit < 12; ++bit) {
        const auto button = static_cast<TMsgDlgBtn>(bit);
        if (!request.Buttons.Contains(button)) {
            continue;
        }
        QAbstractButton *added;
        if (button == TMsgDlgBtn::mbAll) {
            // Qt has no standard "All" button; it takes the accepting role.
            added = box.addButton(ToQString(UITexts.GetItem(JXID_All)), QMessageBox::AcceptRole);
        } else {
            added = box.addButton(StandardButtons[bit]);
        }
        for (const auto &[captioned, caption] : request.ButtonCaptions) {
            if (captioned == button) {
                added->setText(ToQString(caption));
            }
        }
        results[added] = ModalResultOfButton(button);
    }
    QCheckBox *checkBox = nullptr;
    if (request.HasCheckBox) {
        checkBox = new QCheckBox(ToQString(request.CheckBoxCaption), &box);
        checkBox->setChecked(request.Checked);
        box.setCheckBox(checkBox);
    }
    if (request.X >= 0 || request.Y >= 0) {
        box.move(request.X >= 0 ? request.X : box.x(), request.Y >= 0 ? request.Y : box.y());
    }
    box.exec();
    if (checkBox) {
        request.Checked = checkBox->isChecked();
    }
    const auto found = results.find(box.clickedButton());
    return found != results.end() ? found->second : mrCancel;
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

} // namespace kelvara
