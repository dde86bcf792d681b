#pragma once

#include "protocols/decoders/ui/TAnalyzerForm.h"

#include <array>
#include <cstddef>
#include <memory>

class QComboBox;

namespace kelvara {

class TSerialAnalyzerView;
class TSinkSerialAnalyzer;

// The UART analyser's tool window: the analysers' log sheet (toolbar with Clear, AutoScroll,
// Save, always on top and help over the read-only log) and a settings sheet (the source and six
// configuration boxes over the analyser's panel). The analyser owns the window's view; the
// window shows the analyser's log and panel and forwards the user's choices to them. Made by
// the factory that RegisterProtocolDecoderWindows installs. Main thread.
class TSerialAnalyzerWindow : public TAnalyzerForm
{
public:
    enum TBox { bxSource, bxBitRate, bxDataBits, bxParity, bxStopBits, bxSignalType, bxMidLevel };

    explicit TSerialAnalyzerWindow(TSinkSerialAnalyzer &sink);

    TSinkSerialAnalyzer &Sink() const noexcept { return FSink; }
    QComboBox &Box(TBox box) const noexcept { return *FBoxes[box]; }

    // Refills the boxes from the analyser's panel without running their handlers.
    void ShowPanel();

private:
    void BuildSettingsSheet();
    void BoxActivated(TBox box);
    void EditedText(TBox box);

    TSinkSerialAnalyzer &FSink;
    std::array<QComboBox *, 7> FBoxes{};
};

// The window of an analyser, shown by the analyser, with the view through which the analyser
// owns it.
std::unique_ptr<TSerialAnalyzerView> NewSerialAnalyzerWindow(TSinkSerialAnalyzer &sink);

} // namespace kelvara
