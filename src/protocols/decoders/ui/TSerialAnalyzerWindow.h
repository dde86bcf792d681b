#pragma once

#include "ui/base/TOwnForm.h"

#include <array>
#include <cstddef>
#include <memory>

class QComboBox;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;

namespace kelvara {

class TActionImages;
class TJXAction;
class TPNGImageList;
class TSerialAnalyzerView;
class TSinkSerialAnalyzer;

// The UART analyser's tool window: a log sheet (toolbar with Clear, AutoScroll, Save, always
// on top and help over the read-only log) and a settings sheet (the source and six
// configuration boxes over the analyser's panel). The analyser owns the window's view; the
// window shows the analyser's log and panel and forwards the user's choices to them. Made by
// the factory that RegisterProtocolDecoderWindows installs. Main thread.
class TSerialAnalyzerWindow : public TOwnForm
{
public:
    enum TBox { bxSource, bxBitRate, bxDataBits, bxParity, bxStopBits, bxSignalType, bxMidLevel };

    explicit TSerialAnalyzerWindow(TSinkSerialAnalyzer &sink);
    ~TSerialAnalyzerWindow() override;

    TSinkSerialAnalyzer &Sink() const noexcept { return FSink; }
    QTabWidget &Pages() const noexcept { return *FPages; }
    QToolBar &ToolBar() const noexcept { return *FToolBar; }
    QPlainTextEdit &Memo() const noexcept { return *FMemo; }
    QComboBox &Box(TBox box) const noexcept { return *FBoxes[box]; }
    TJXAction &ClearAction() const noexcept { return *FClear; }
    TJXAction &AutoScrollAction() const noexcept { return *FAutoScroll; }
    TJXAction &SaveAction() const noexcept { return *FSave; }

    // Refills the boxes from the analyser's panel without running their handlers.
    void ShowPanel();
    // Appends the log's lines from `first` on.
    void AppendLines(std::size_t first);
    void ClearLines();
    void ScrollToEnd();

private:
    void BuildLogSheet();
    void BuildSettingsSheet();
    void SaveLog();
    void BoxActivated(TBox box);
    void EditedText(TBox box);

    TSinkSerialAnalyzer &FSink;
    QTabWidget *FPages;
    QToolBar *FToolBar = nullptr;
    QPlainTextEdit *FMemo = nullptr;
    std::array<QComboBox *, 7> FBoxes{};
    TPNGImageList *FToolImages = nullptr;
    TActionImages *FActionImages = nullptr;
    TJXAction *FClear = nullptr;
    TJXAction *FAutoScroll = nullptr;
    TJXAction *FSave = nullptr;
};

// The window of an analyser, shown by the analyser, with the view through which the analyser
// owns it.
std::unique_ptr<TSerialAnalyzerView> NewSerialAnalyzerWindow(TSinkSerialAnalyzer &sink);

} // namespace kelvara
