/*
 * Shows debug log lines in a pane that is built when the first lines arrive. The host reads the
 * stored height, docks a new frame at the bottom of its window and from then on just forwards
 * lines to it. The frame's destructor stores the height again, so the next pane opens as high as
 * the last one was. The host watches the frame through a QPointer, so a destroyed frame reads as
 * null and later lines build a new one.
 */
#include "app/mainwindow/TDbgLogFrame.h"

#include "app/mainwindow/FlatLayout_p.h"
#include "common/AppIni.h"
#include "platform/gui/MonospaceFont.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace kelvara {

namespace {

constexpr std::u16string_view DebugSection = u"Debug";
// The key keeps the spelling the settings files have.
constexpr std::u16string_view LogHeightKey = u"LogHeigth";
constexpr std::int32_t DefaultLogHeight = 200;

} // namespace

TDbgLogFrame::TDbgLogFrame(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DbgLogFrame"));
    auto *layout = NewFlatLayout<QHBoxLayout>(this);

    pnlLeft = new QWidget(this);
    pnlLeft->setFixedWidth(LeftPanelWidth);
    auto *buttons = new QVBoxLayout(pnlLeft);
    buttons->setContentsMargins(4, 4, 4, 4);
    // The captions are not translated.
    btClear = new QPushButton(QStringLiteral("Clear"), pnlLeft);
    btCopy = new QPushButton(QStringLiteral("Copy"), pnlLeft);
    btLine = new QPushButton(QStringLiteral("Line"), pnlLeft);
    for (QPushButton *button : {btClear, btCopy, btLine}) {
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addWidget(pnlLeft);

    Memo = new QPlainTextEdit(this);
    Memo->setFont(MonospaceFont());
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo);

    connect(btClear, &QPushButton::clicked, this, [this] { btClearClick(); });
    connect(btCopy, &QPushButton::clicked, this, [this] { btCopyClick(); });
    connect(btLine, &QPushButton::clicked, this, [this] { btLineClick(); });
}

TDbgLogFrame::~TDbgLogFrame()
{
    // The log is closed before the settings are touched, so this happens even when saving the
    // height fails.
    CloseDebugLog();
    // A destructor must not let an exception out, as that would end the program. The height is
    // still readable here because the QWidget base is destroyed after this body.
    try {
        TAppIniUse use;
        use.Ini().WriteInteger(DebugSection, LogHeightKey, height());
        use.Ini().UpdateFile();
    } catch (const std::exception &) {
        // The height is a convenience; a settings file that cannot be written keeps the old.
    }
}

void TDbgLogFrame::AddLines(const std::vector<WideString> &lines)
{
    // Repainting is held back while the lines go in, so a large batch costs one repaint instead of
    // one per line.
    Memo->setUpdatesEnabled(false);
    for (const WideString &line : lines) {
        Memo->appendPlainText(QString::fromStdU16String(line));
    }
    Memo->setUpdatesEnabled(true);
    Memo->moveCursor(QTextCursor::End);
    Memo->ensureCursorVisible();
}

void TDbgLogFrame::btClearClick()
{
    Memo->clear();
}

void TDbgLogFrame::btCopyClick()
{
    Memo->selectAll();
    Memo->copy();
}

void TDbgLogFrame::btLineClick()
{
    // Goes through AddLines so that the separator also scrolls into view.
    AddLines({WideString(80, u'='), WideString()});
}

void TDbgLogHost::AddDebugLogLines(const std::vector<WideString> &lines)
{
    if (FFrame.isNull()) {
        std::int32_t height = DefaultLogHeight;
        {
            // The inner scope ends the use of the settings before any widget is built.
            TAppIniUse use;
            height = use.Ini().ReadInteger(DebugSection, LogHeightKey, DefaultLogHeight);
        }
        // A dock at the bottom: the window's separator above it is the splitter.
        auto *dock = new QDockWidget(&FWindow);
        dock->setObjectName(QStringLiteral("DbgLogDock"));
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        // An empty widget replaces the dock's standard title bar, which would otherwise take up
        // space above the log.
        dock->setTitleBarWidget(new QWidget(dock));
        FFrame = new TDbgLogFrame(dock);
        dock->setWidget(FFrame);
        FWindow.addDockWidget(Qt::BottomDockWidgetArea, dock);
        // The dock must already be in the window's layout, since resizeDocks works on docks placed
        // there.
        FWindow.resizeDocks({dock}, {height}, Qt::Vertical);
    }
    FFrame->AddLines(lines);
}

} // namespace kelvara
