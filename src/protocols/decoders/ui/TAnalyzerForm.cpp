/*
 * Builds the common analyser window and keeps a read-only text widget in step with the analyser's
 * log. The constructor makes only the frame and an empty page control. BuildLogSheet creates the
 * memo, the toolbar and the action images, so it must run before lines are shown or NewToolBar is
 * called. Each log line is one text block whose number equals the line's index in the log, which
 * holds only while log lines contain no line break.
 */
#include "protocols/decoders/ui/TAnalyzerForm.h"

#include "common/TextTable.h"
#include "platform/gui/MonospaceFont.h"
#include "platform/rtl/Exception.h"
#include "ui/base/ActionImages.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/VectorPictures.h"

#include <QIcon>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvara {
namespace {

constexpr std::int32_t WindowWidth = 340;
constexpr std::int32_t WindowHeight = 240;
// The Text constants are keys for UITexts.GetItem, the Picture constants are image indices given
// to the actions.
constexpr std::uint32_t TextLogSheet = 0x100168;
constexpr std::uint32_t TextClear = 0x1000D7;
constexpr std::uint32_t TextAutoScroll = 0x1001EF;
constexpr std::uint32_t TextTextFiles = 0x1001EB;
constexpr std::int32_t PictureAlwaysOnTop = 0;
constexpr std::int32_t PictureAutoScroll = 5;
constexpr std::int32_t PictureClear = 7;

} // namespace

TAnalyzerForm::TAnalyzerForm(TCustomAnalyzerSink &sink,
                             std::int32_t helpContext,
                             const char *iconPicture)
    : TOwnForm(nullptr)
    , FAnalyzer(sink)
    , FPages(new QTabWidget(this))
{
    setWindowTitle(ToQString(sink.WindowCaption()));
    TOwnForm::HelpContext = helpContext;
    // Only the font family changes; the point size stays that of the form.
    setFont(QFont(QString::fromStdString(UIFontName), font().pointSize()));
    try {
        setWindowIcon(QIcon(QPixmap::fromImage(LoadVectorPicture(iconPicture))));
    } catch (const Exception &) {
        // A build without the picture keeps the program's icon.
    }
    setMinimumSize(WindowWidth, WindowHeight);
    resize(WindowWidth, WindowHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPages);
}

TAnalyzerForm::~TAnalyzerForm()
{
    // This body runs before the base destructors delete the form's children, so the image list
    // leaves ToolbarImageLists while it still exists.
    ToolbarImageLists().Remove(FToolImages);
}

void TAnalyzerForm::BuildLogSheet(std::function<void()> clear,
                                  std::initializer_list<std::pair<TJXAction *, std::int32_t>> own)
{
    auto *sheet = new QWidget(FPages);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The callback is captured by copy because the action outlives this call.
    FClear = CreateAction(*this, UITexts.GetItem(TextClear), {}, [clear](TJXAction &) { clear(); });
    FAutoScroll = CreateAction(*this, UITexts.GetItem(TextAutoScroll), {}, [this](TJXAction &a) {
        FAnalyzer.SetAutoScroll(!FAnalyzer.AutoScroll());
        // The check mark is set from the analyser's state, not from the click, so the button shows
        // what the analyser actually holds.
        a.setChecked(FAnalyzer.AutoScroll());
        if (FAnalyzer.AutoScroll()) {
            ScrollToEnd();
        }
    });
    FAutoScroll->setCheckable(true);
    FAutoScroll->setChecked(FAnalyzer.AutoScroll());
    FSave = CreateAction(*this, UITexts.GetItem(TextSave), {}, [this](TJXAction &) { SaveLog(); });
    // The order of this list is the order of the buttons.
    std::vector<std::pair<TJXAction *, std::int32_t>> items{{FClear, PictureClear}};
    items.insert(items.end(), own.begin(), own.end());
    items.insert(items.end(),
                 {{FAutoScroll, PictureAutoScroll},
                  {FSave, PictureSave},
                  {&AlwaysOnTopAction(), PictureAlwaysOnTop},
                  {&HelpAction(), PictureHelp}});
    FToolBar = new QToolBar(sheet);
    FToolImages = new TPNGImageList(this);
    // FActionImages has to exist before the loop below, and NewToolBar later adds its actions to
    // the same object.
    FActionImages = SetUpAnalyzerToolbar(*FToolBar, *FToolImages, this);
    for (const auto &[action, picture] : items) {
        action->SetImageIndex(picture);
        FToolBar->addAction(action);
        FActionImages->Add(*action);
    }
    FMemo = new QPlainTextEdit(sheet);
    FMemo->setReadOnly(true);
    // Nothing to undo in a log; an undo stack would keep every line ever shown and dropped.
    FMemo->setUndoRedoEnabled(false);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setFont(MonospaceFont());
    layout->addWidget(FToolBar);
    layout->addWidget(FMemo, 1);
    FPages->addTab(sheet, ToQString(UITexts.GetItem(TextLogSheet)));
    // Shows the lines that were logged before this window existed.
    AppendLines(0);
}

// Shares FActionImages with the log sheet and uses it unchecked, so BuildLogSheet must have run
// first.
QToolBar *TAnalyzerForm::NewToolBar(QWidget *parent,
                                    std::initializer_list<std::pair<TJXAction *, std::int32_t>> actions)
{
    auto *toolBar = new QToolBar(parent);
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const auto &[action, picture] : actions) {
        action->SetImageIndex(picture);
        toolBar->addAction(action);
        FActionImages->Add(*action);
    }
    return toolBar;
}

void TAnalyzerForm::AppendLines(std::size_t first)
{
    const std::deque<WideString> &lines = FAnalyzer.Log().Lines();
    // Lines shown from `first` on are replaced.
    QTextDocument *document = FMemo->document();
    // An empty document still reports one block, so it is counted as no lines shown.
    const bool empty = document->isEmpty();
    const auto shown = empty ? std::size_t{0} : static_cast<std::size_t>(document->blockCount());
    if (first < shown) {
        QTextCursor cursor(document->findBlockByNumber(static_cast<int>(first)));
        if (first > 0) {
            // Take the line break before the first replaced line as well.
            cursor.movePosition(QTextCursor::PreviousCharacter);
        }
        // With five lines shown and first = 3, the selection runs from the end of block 2 to the
        // end of the document, leaving blocks 0 to 2 without a trailing break.
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // The log now ends at or before first, so cutting the text was all there was to do. Appending
    // an empty string would add a blank line.
    if (first >= lines.size()) {
        return;
    }
    QString text;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) {
            text += QLatin1Char('\n');
        }
        text += ToQString(lines[i]);
    }
    // appendPlainText starts a new block by itself when the document has text, which is why the
    // text has no leading line break. One call for all lines spares an update of the widget per
    // line.
    FMemo->appendPlainText(text);
}

void TAnalyzerForm::RemoveLines(std::size_t count)
{
    QTextDocument *document = FMemo->document();
    // No block with number count exists in this case, so there is no position to cut at and the
    // whole text goes.
    if (count >= static_cast<std::size_t>(document->blockCount())) {
        FMemo->clear();
        return;
    }
    // Selecting backwards from the start of block count takes the older lines with their breaks:
    // for count = 2 the former block 2 becomes block 0, matching the shortened log.
    QTextCursor cursor(document->findBlockByNumber(static_cast<int>(count)));
    cursor.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TAnalyzerForm::ClearLines()
{
    FMemo->clear();
}

void TAnalyzerForm::ScrollToEnd()
{
    QScrollBar *bar = FMemo->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TAnalyzerForm::SaveLog()
{
    WideString fileName;
    const WideString filter = UITexts.GetItem(TextTextFiles) + u" (*.txt)|*.txt";
    // Cancelling the dialog leaves without writing anything.
    if (!PromptForFileNameW(fileName, filter, u".txt", {}, {}, /*saveDialog=*/true)) {
        return;
    }
    // Saves the analyser's log itself, not the text in the memo.
    FAnalyzer.Log().SaveToFile(fileName);
}

} // namespace kelvara
