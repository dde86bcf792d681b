/*
 * Lets the user choose between the standard series folder and one of their own, and keeps three
 * copies of that choice: what the widgets show, the current settings and the settings last loaded.
 * Loading, radio clicks and cancelling all go through Show(), which fills the widgets and ends in
 * UpdateStates(). Typing and picking a folder change only the edit field and then call
 * UpdateStates() themselves. Saving reads the widgets, not the stored copies.
 */
#include "processing/blocks/ui/TDataCollectorFrame.h"

#include "common/TextTable.h"
#include "processing/blocks/DataCollectorFolder.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/QtTexts.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include <filesystem>
#include <system_error>
#include <utility>

namespace kelvara {

namespace {

bool FolderExists(const WideString &folder)
{
    // With the error_code overload, an unreadable or malformed path counts as missing instead of
    // throwing, which matters because this runs while the user is still typing.
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(WideToUtf8(folder), error);
}

// The Qt folder dialog, shown through the program's modal-window presenter: existing
// folders of the file system only.
bool QtFolderPicker(const WideString &title,
                    const WideString &okText,
                    const WideString &startFolder,
                    WideString &folder)
{
    QFileDialog dialog(QApplication::activeWindow(), ToQString(title), ToQString(startFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, ToQString(okText));
    // On a false return `folder` keeps the caller's value.
    if (ModalWindows().ShowModal(dialog) != mrOk || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    folder = FromQString(dialog.selectedFiles().first());
    return true;
}

TDataCollectorFrame::TFolderPicker &FolderPicker()
{
    // One picker shared by all pages, set to the Qt dialog on first use.
    static TDataCollectorFrame::TFolderPicker picker = &QtFolderPicker;
    return picker;
}

} // namespace

TDataCollectorFrame::TFolderPicker TDataCollectorFrame::SetFolderPicker(TFolderPicker picker)
{
    // Returns the previous picker so that the caller can put it back. An empty one is replaced by
    // the Qt dialog, since calling an empty std::function would throw.
    return std::exchange(FolderPicker(),
                         picker ? std::move(picker) : TFolderPicker(&QtFolderPicker));
}

TDataCollectorFrame::TDataCollectorFrame(QWidget *owner)
    : TSettingsFrame(owner)
{
    QWidget *page = Page();
    auto *layout = new QGridLayout(page);
    lblAutoSavePath = new QLabel(ToQString(UITexts.GetItem(0x10045B) + u":"), page);
    rbAutoSavePathDefault = new QRadioButton(
        ToQString(UITexts.GetItem(0x10014B) + u": " + GetDefaultDataCollectorSavePath()), page);
    rbAutoSavePathUser = new QRadioButton(ToQString(UITexts.GetItem(0x10009F) + u":"), page);
    edtUserAutoSavePath = new QLineEdit(page);
    btSelectUserAutoSavePath = new QToolButton(page);
    btSelectUserAutoSavePath->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    layout->addWidget(lblAutoSavePath, 0, 0, 1, 2);
    layout->addWidget(rbAutoSavePathDefault, 1, 0, 1, 2);
    layout->addWidget(rbAutoSavePathUser, 2, 0, 1, 2);
    layout->addWidget(edtUserAutoSavePath, 3, 0);
    layout->addWidget(btSelectUserAutoSavePath, 3, 1);
    layout->setRowStretch(4, 1);
    // The signals `clicked` and `textEdited` fire for user input only, so the setChecked() and
    // setText() calls in Show() don't re-enter these handlers.
    QObject::connect(
        rbAutoSavePathDefault, &QRadioButton::clicked, page, [this] { RadioClicked(); });
    QObject::connect(rbAutoSavePathUser, &QRadioButton::clicked, page, [this] { RadioClicked(); });
    QObject::connect(edtUserAutoSavePath, &QLineEdit::textEdited, page, [this] { UpdateStates(); });
    QObject::connect(
        btSelectUserAutoSavePath, &QToolButton::clicked, page, [this] { SelectFolder(); });
    Show(FCurrentSettings);
}

TDataCollectorFrameSettings TDataCollectorFrame::Shown() const
{
    return {rbAutoSavePathUser->isChecked(), FromQString(edtUserAutoSavePath->text())};
}

void TDataCollectorFrame::Show(const TDataCollectorFrameSettings &settings)
{
    // Qt won't uncheck the checked button of an exclusive group. Switching to the user's folder
    // therefore takes effect in the second call, which also clears the first button.
    rbAutoSavePathDefault->setChecked(!settings.UseUserFolder);
    rbAutoSavePathUser->setChecked(settings.UseUserFolder);
    edtUserAutoSavePath->setText(ToQString(settings.UserFolder));
    edtUserAutoSavePath->setEnabled(settings.UseUserFolder);
    btSelectUserAutoSavePath->setEnabled(settings.UseUserFolder);
    UpdateStates();
}

void TDataCollectorFrame::UpdateStates()
{
    const TDataCollectorFrameSettings shown = Shown();
    const TDataCollectorFrameStates states = DataCollectorFrameStates(
        shown, FCurrentSettings, FOriginalSettings, FolderExists(shown.UserFolder));
    SetModified(states.Modified);
    SetCanApply(states.CanApply);
}

void TDataCollectorFrame::RadioClicked()
{
    // Takes over the typed text as well, because Show() rewrites the edit field and would
    // otherwise discard it.
    FCurrentSettings.UseUserFolder = rbAutoSavePathUser->isChecked();
    FCurrentSettings.UserFolder = FromQString(edtUserAutoSavePath->text());
    Show(FCurrentSettings);
}

void TDataCollectorFrame::SelectFolder()
{
    WideString folder;
    if (FolderPicker()(UITexts.GetItem(0x10045C),
                       UITexts.GetItem(0x10001C),
                       FromQString(edtUserAutoSavePath->text()),
                       folder)) {
        edtUserAutoSavePath->setText(ToQString(folder));
        // setText() doesn't emit `textEdited`, so the states must be updated by hand.
        UpdateStates();
    }
}

void TDataCollectorFrame::DoLoad(TMemIniFile *ini)
{
    // Without an ini the page falls back to default-constructed settings.
    const TDataCollectorFrameSettings loaded =
        ini != nullptr ? ReadDataCollectorFrameSettings(*ini) : TDataCollectorFrameSettings{};
    // A reset changes only the widgets; both stored copies stay, so the states are still judged
    // against the earlier settings.
    if (!IsResetting()) {
        FOriginalSettings = loaded;
        FCurrentSettings = loaded;
    }
    Show(loaded);
}

void TDataCollectorFrame::DoSave(TMemIniFile *ini)
{
    if (ini != nullptr) {
        WriteDataCollectorFrameSettings(*ini, Shown());
    }
}

void TDataCollectorFrame::Cancel()
{
    // Must come before Apply(), because DoSave() writes whatever the widgets show.
    Show(FOriginalSettings);
    Apply();
    TSettingsFrame::Cancel();
}

void RegisterDataCollectorSettingsPage()
{
    RegisterSettingsFrameClass("TDataCollectorFrame", &NewSettingsFrame<TDataCollectorFrame>);
}

} // namespace kelvara
