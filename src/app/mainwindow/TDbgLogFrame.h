#pragma once

#include "common/tasks/TStringPoster.h"
#include "platform/rtl/WideString.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QMainWindow;
class QPlainTextEdit;
class QPushButton;

namespace kelvara {

// The debug log's pane at the bottom of the main window: a left panel with the buttons
// "Clear", "Copy" and "Line" and a memo with the lines. When it goes, the log is closed and
// its height is written to [Debug] "LogHeigth" and saved. Main thread.
class TDbgLogFrame final : public QWidget
{
public:
    static constexpr int LeftPanelWidth = 73;

    explicit TDbgLogFrame(QWidget *parent);
    ~TDbgLogFrame() override;

    // Appends `lines` inside one update bracket, then shows the newest line.
    void AddLines(const std::vector<WideString> &lines);

    void btClearClick();
    // Selects the whole text and copies it to the clipboard.
    void btCopyClick();
    // Appends a line of 80 "=" and an empty line.
    void btLineClick();

    QWidget *pnlLeft = nullptr;
    QPushButton *btClear = nullptr;
    QPushButton *btCopy = nullptr;
    QPushButton *btLine = nullptr;
    QPlainTextEdit *Memo = nullptr;
};

// The main window's part as the debug log's host: the first lines that reach it make the
// pane, [Debug] "LogHeigth" pixels high (default 200), docked at the bottom of the window
// below a splitter the user drags. Main thread.
class TDbgLogHost final : public TDebugLogHost
{
public:
    explicit TDbgLogHost(QMainWindow &window)
        : FWindow(window)
    {}

    void AddDebugLogLines(const std::vector<WideString> &lines) override;
    // The pane; nullptr until the first lines came and after it has gone.
    TDbgLogFrame *Frame() const { return FFrame.data(); }

private:
    QMainWindow &FWindow;
    QPointer<TDbgLogFrame> FFrame;
};

} // namespace kelvara
