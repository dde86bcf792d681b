#pragma once

#include "chunkfiles/ui/TIFFTree.h"
#include "platform/rtl/WideString.h"

#include <QFileDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace kelvara {

class TIFFStream;

// The kind of file the open dialog accepted.
enum class TFileType { ftIFF, ftOldJXS, ftUser };

// Answers whether a file that is no chunk file may be opened all the same (sets `ok`).
using TCheckFile = std::function<void(const WideString &fileName, bool &ok)>;

// The open dialog for chunk files: beside the file list, a panel shows the description of
// the file under the cursor and its chunk tree (IFFTree(), whose filters and text source
// the caller sets), opened read-only without asking for a password. The user picks chunks
// in the tree; Open closes the dialog only when the choice is clear: one selected node, or
// with none the first top-level node when it is pickable, else the only pickable node. A
// file that is no chunk file is accepted as an old setting file with a valid header (with
// AllowOldJXS) or when OnApproveFile allows it. After Execute, FileType(), ChosenNodes and
// FileName() tell what was chosen. With DoCloseIFF (the default) the dialog frees the
// previewed stream when it goes; otherwise the caller frees IFFTree().GetIFF(0).
// Main thread.
class TIFFOpenDialog final : public QFileDialog
{
public:
    explicit TIFFOpenDialog(QWidget *parent = nullptr);
    ~TIFFOpenDialog() override;

    // Runs the dialog through Dialogs(); true when a file was accepted.
    bool Execute();

    TIFFTree &IFFTree() noexcept { return *FTree; }
    QLabel &DescriptionLabel() noexcept { return *FDescriptionLabel; }
    bool DoCloseIFF = true;
    bool AllowOldJXS = false;
    TCheckFile OnApproveFile;
    TFileType FileType() const noexcept { return FFileType; }
    // The accepted file.
    const WideString &FileName() const noexcept { return FFileName; }
    TNodeArray ChosenNodes;

    // The steps of the user: the current file changes (previewed unless it is the one
    // previewed last), and Open is pressed (true when the dialog may close).
    void Preview(const WideString &fileName);
    bool CanClose(const WideString &fileName);

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FreeIFF();
    bool AcceptsOldSettingFile(const WideString &fileName);

    // The least height the dialog opens at, in pixels.
    static constexpr int MinimumOpenHeight = 480;

    QLabel *FDescriptionLabel;
    TIFFTree *FTree;
    bool FSized = false;
    TIFFStream *FIFF = nullptr;
    WideString FSavedFilename;
    TFileType FFileType = TFileType::ftIFF;
    WideString FFileName;
};

// A save dialog with a description memo and a check box in a panel below the file list.
// Escape in the memo ends the dialog as Cancel does. Main thread.
class TCheckSaveDialog final : public QFileDialog
{
public:
    explicit TCheckSaveDialog(QWidget *parent = nullptr);

    // Runs the dialog through Dialogs(); true when the user chose a file, then FileName().
    bool Execute();
    WideString FileName() const;

    WideString CheckText() const;
    void SetCheckText(const WideString &text);
    bool Checked() const;
    void SetChecked(bool checked);
    // Kept for the caller; the memo is shown in any case.
    bool ShowDescription = false;
    // The memo's text; the hint shown in an empty memo is no part of it.
    WideString Description() const;
    void SetDescription(const WideString &text);
    // The grey text an empty memo shows until the user types (placeholder, never saved).
    WideString DescriptionHint() const;
    void SetDescriptionHint(const WideString &text);

    QPlainTextEdit &DescriptionMemo() noexcept { return *FDescriptionMemo; }
    QCheckBox &CheckBox() noexcept { return *FCheck; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *FDescriptionMemo;
    QCheckBox *FCheck;
};

} // namespace kelvara
