/*
 * Builds two Qt file dialogs with panels of their own: one previews chunk files and checks the
 * choice, the other adds a description and a check box to saving. In the open dialog a change of
 * the current file runs Preview, which loads the stream into FIFF and shows it in the tree.
 * Pressing Open runs accept and then CanClose, which reads that tree to settle ChosenNodes, the
 * file type and the name. The tree shows the stream's chunks, so it is cleared before each
 * FreeIFF.
 */
#include "chunkfiles/ui/IFFFileDialogs.h"

#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/FieldReplace.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"
#include "ui/base/FileDialogColumns.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TDialogProvider.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace kelvara {

namespace {

QString ToQ(const WideString &text)
{
    return QString::fromStdU16String(text);
}

WideString FromQ(const QString &text)
{
    return text.toStdU16String();
}

// Replaces only the font family, so the widget keeps its size and weight; an empty UIFontName
// leaves the font alone.
void SetUIFont(QWidget &widget)
{
    if (!UIFontName.empty()) {
        QFont font = widget.font();
        font.setFamily(QString::fromLatin1(UIFontName.data(), static_cast<qsizetype>(UIFontName.size())));
        widget.setFont(font);
    }
}

// The panel our file dialogs add to the file list, and the column its widgets stack in
// without margins or spacing.
struct TDialogPanel
{
    QWidget *Panel;
    QVBoxLayout *Column;
};

// Makes `dialog` our own file dialog (not the platform's) in the given modes, with a new
// panel for it; the caller fills the panel and places it in the dialog's grid.
TDialogPanel OwnDialogWithPanel(QFileDialog &dialog,
                                QFileDialog::AcceptMode acceptMode,
                                QFileDialog::FileMode fileMode)
{
    // Only Qt's own dialog is built from widgets in a grid layout; a native one has no place for
    // the panel.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(fileMode);
    KeepFileListColumnsWhole(dialog);
    auto *panel = new QWidget(&dialog);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return {panel, column};
}

// Gives a strip of fixed height, used both as a holder for widgets and, left empty, as a spacer.
QWidget *FixedPanel(QWidget *parent, int height)
{
    auto *panel = new QWidget(parent);
    panel->setFixedHeight(height);
    return panel;
}

// An empty name, a missing file and a folder all give false.
bool IsFile(const WideString &fileName)
{
    const QFileInfo info(ToQ(fileName));
    return !fileName.empty() && info.exists() && info.isFile();
}

} // namespace

TIFFOpenDialog::TIFFOpenDialog(QWidget *parent)
    : QFileDialog(parent)
{
    const auto [panel, column] =
        OwnDialogWithPanel(*this, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    panel->setFixedWidth(300);
    QWidget *top = FixedPanel(panel, 28);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    FDescriptionLabel = new QLabel(top);
    FDescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    FDescriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetUIFont(*FDescriptionLabel);
    topLayout->addWidget(FDescriptionLabel);
    column->addWidget(top);
    FTree = new TIFFTree(panel);
    FTree->setObjectName(QStringLiteral("IFFTree"));
    SetUIFont(*FTree);
    column->addWidget(FTree, 1);
    column->addWidget(FixedPanel(panel, 8));
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        // Adds a column at the right edge that spans all rows: in a grid of 4 rows and 3 columns
        // the panel goes to row 0, column 3, over 4 rows.
        grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
    }

    connect(this, &QFileDialog::currentChanged, this,
            [this](const QString &path) { Preview(FromQ(path)); });
}

TIFFOpenDialog::~TIFFOpenDialog()
{
    // The tree widget is a child and is destroyed only after this body, so it has to let go of the
    // stream before the stream is freed.
    FTree->Clear();
    if (DoCloseIFF) {
        FreeIFF();
    }
}

void TIFFOpenDialog::FreeIFF()
{
    if (FIFF != nullptr) {
        TIFFStream *iff = FIFF;
        // Cleared before the call, so FIFF does not point at a stream that is being destroyed.
        FIFF = nullptr;
        iff->Free();
    }
}

bool TIFFOpenDialog::Execute()
{
    TIFFOpenDialogRequest request{*this, *this};
    return Dialogs().ShowIFFOpenDialog(request);
}

void TIFFOpenDialog::showEvent(QShowEvent *event)
{
    // Forgetting the name makes each showing read the file again, even the one previewed last,
    // since it may have changed in between.
    FSavedFilename.clear();
    if (!FSized) {
        // The first showing opens at a size where the folder and the file types show in
        // full beside the preview, as far as the screen allows; the file list's columns
        // widen it further once they know their texts (KeepFileListColumnsWhole).
        FSized = true;
        // A hint of 600 x 400 becomes 600 x 480; on a screen with only 440 pixels of free height
        // the next step cuts it to 600 x 440.
        QSize size = sizeHint().expandedTo(QSize(0, MinimumOpenHeight));
        if (const QScreen *shown = screen()) {
            size = size.boundedTo(shown->availableGeometry().size());
        }
        // The present size is applied last as a lower limit, so the dialog is not made smaller
        // than it already is, even to fit the screen.
        resize(size.expandedTo(this->size()));
    }
    QFileDialog::showEvent(event);
}

void TIFFOpenDialog::Preview(const WideString &fileName)
{
    // The name is recorded before anything is opened, so a file that fails is not tried again
    // until another name comes or the dialog is shown anew.
    if (!Replace(FSavedFilename, fileName)) {
        return;
    }
    FDescriptionLabel->clear();
    // A folder or missing file leaves the previous tree in place; CanClose refuses such a name
    // before it looks at the tree.
    if (!IsFile(fileName)) {
        return;
    }
    FTree->Clear();
    FreeIFF();
    try {
        FIFF = OpenIFFFile(fileName, fmOpenRead | fmShareDenyWrite, TPasswordPrompt::Never);
        // A file without chunks adds nothing to the tree, and CanClose then tries it as an old
        // setting file or through OnApproveFile.
        if (FIFF == nullptr || FIFF->Root()->pDeeper == nullptr) {
            return;
        }
        FTree->Add(FIFF, WideString());
        const TNodeArray selectable = FTree->GetSelectableNodes();
        if (!selectable.empty()) {
            // With the first pickable node selected, Open has a clear choice from the start.
            FTree->SelectNode(selectable.front());
        }
        // The description has its own handler, so one that cannot be read costs only the label and
        // not the tree.
        try {
            TIFFHelper fields(FIFF, FIFF->Root()->pDeeper);
            FDescriptionLabel->setText(ToQ(fields.ReadWS(TFourChars::FromText("DESC"), WideString())));
        } catch (const std::exception &) {
            FDescriptionLabel->clear();
        }
    } catch (const std::exception &) {
        FTree->Clear();
        FreeIFF();
        FDescriptionLabel->clear();
    }
}

bool TIFFOpenDialog::AcceptsOldSettingFile(const WideString &fileName)
{
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        // A header that does not match gives false without a message; only a raised Exception is
        // shown to the user.
        return CheckSettingFileHeader(file) == 0;
    } catch (const Exception &error) {
        // The file cannot be read: say why and keep the dialog open.
        ShowMessageW(Utf8ToWide(error.what()));
        return false;
    }
}

bool TIFFOpenDialog::CanClose(const WideString &fileName)
{
    // A name that was typed has not been previewed yet, and the checks below depend on the tree
    // showing this very file.
    if (fileName != FSavedFilename) {
        Preview(fileName);
    }
    if (!IsFile(fileName)) {
        return false;
    }
    ChosenNodes.clear();
    bool result = false;
    if (FTree->IFFCount() > 0) {
        const TNodeArray selected = FTree->SelectedNodes();
        // Two or more selected nodes fit neither branch, so ChosenNodes stays empty and the dialog
        // stays open.
        if (selected.size() == 1) {
            ChosenNodes = selected;
        } else if (selected.empty()) {
            TIFFTreeNode *top = FTree->Model().TopNode(0);
            const TNodeArray selectable = FTree->GetSelectableNodes();
            if (top->State.Visible && !top->State.Disabled) {
                ChosenNodes.push_back(top);
            } else if (selectable.size() == 1) {
                ChosenNodes = selectable;
            }
        }
        if (!ChosenNodes.empty()) {
            FFileType = TFileType::ftIFF;
            result = true;
        }
    } else {
        if (AllowOldJXS && AcceptsOldSettingFile(fileName)) {
            FFileType = TFileType::ftOldJXS;
            result = true;
        }
        // The caller is asked only after the old format was ruled out or not allowed; the type set
        // here counts only if `result` comes back true.
        if (!result && OnApproveFile) {
            OnApproveFile(fileName, result);
            FFileType = TFileType::ftUser;
        }
    }
    // A refused file leaves the name accepted earlier unchanged.
    if (result) {
        FFileName = fileName;
    }
    return result;
}

void TIFFOpenDialog::accept()
{
    const QStringList files = selectedFiles();
    // With nothing selected this gives an empty string instead of failing, and the base class
    // deals with it.
    const QString path = files.value(0);
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        QFileDialog::accept(); // moves into the folder
        return;
    }
    // The base accept is what closes the dialog, so leaving it out keeps the dialog open for
    // another choice.
    if (CanClose(FromQ(path))) {
        QFileDialog::accept();
    }
}

TCheckSaveDialog::TCheckSaveDialog(QWidget *parent)
    : QFileDialog(parent)
{
    const auto [panel, column] =
        OwnDialogWithPanel(*this, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    // Of these 100 pixels the strip with the check box takes 16, and the memo stretches over the
    // other 84.
    panel->setFixedHeight(100);
    FDescriptionMemo = new QPlainTextEdit(panel);
    SetUIFont(*FDescriptionMemo);
    // The filter sees the memo's key presses before the memo does, which eventFilter needs to
    // catch Escape.
    FDescriptionMemo->installEventFilter(this);
    column->addWidget(FDescriptionMemo, 1);
    QWidget *bottom = FixedPanel(panel, 16);
    FCheck = new QCheckBox(bottom);
    FCheck->setFixedWidth(300);
    SetUIFont(*FCheck);
    column->addWidget(bottom);
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        // Adds a row at the bottom over the full width: in a grid of 4 rows and 3 columns it is
        // row 4, spanning 3 columns.
        grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

bool TCheckSaveDialog::Execute()
{
    TCheckSaveDialogRequest request{*this, *this};
    return Dialogs().ShowCheckSaveDialog(request);
}

WideString TCheckSaveDialog::FileName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? WideString() : FromQ(files.front());
}

WideString TCheckSaveDialog::CheckText() const
{
    return FromQ(FCheck->text());
}

void TCheckSaveDialog::SetCheckText(const WideString &text)
{
    FCheck->setText(ToQ(text));
}

bool TCheckSaveDialog::Checked() const
{
    return FCheck->isChecked();
}

void TCheckSaveDialog::SetChecked(bool checked)
{
    FCheck->setChecked(checked);
}

WideString TCheckSaveDialog::Description() const
{
    return FromQ(FDescriptionMemo->toPlainText());
}

void TCheckSaveDialog::SetDescription(const WideString &text)
{
    FDescriptionMemo->setPlainText(ToQ(text));
}

WideString TCheckSaveDialog::DescriptionHint() const
{
    return FromQ(FDescriptionMemo->placeholderText());
}

void TCheckSaveDialog::SetDescriptionHint(const WideString &text)
{
    FDescriptionMemo->setPlaceholderText(ToQ(text));
}

bool TCheckSaveDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The type test has to come before the cast, which is valid only for key events. Returning
    // true keeps Escape from the memo; other events pass on.
    if (watched == FDescriptionMemo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QFileDialog::eventFilter(watched, event);
}

} // namespace kelvara
