#pragma once

#include "platform/rtl/TRect.h"
#include "protocols/decoders/TSerialAnalyzerLog.h"
#include "signals/TCustomSink.h"

#include <cstdint>
#include <memory>

namespace kelvara {

// A bus analyser's window as the analyser sees it. Implemented by the window code; owned by
// the analyser until the user closes the window, which then reports its end through
// TCustomAnalyzerSink::WindowDestroyed. The window shows the analyser's log itself.
class TAnalyzerView
{
public:
    virtual ~TAnalyzerView() = default;

    virtual void SetCaption(const WideString &caption) = 0;
    virtual void Show() = 0;
    virtual TRect Bounds() const = 0;
    virtual void SetBounds(const TRect &bounds) = 0;
    virtual bool AlwaysOnTop() const = 0;
    virtual void SetAlwaysOnTop(bool value) = 0;
    // Shows the log's last line.
    virtual void ScrollToEnd() = 0;
};

// The text before a hexadecimal number in the analysers' logs and names.
inline constexpr std::uint32_t HexPrefixTextID = 0x10016C;

// What the bus analysers share: the text log, the auto-scroll switch, the tool window with
// its items (bring to front, always on top) and its end, which ends the analyser, and the
// window's place in the setup ("RECT" bounds, "ATOP" switch) kept while there is no
// window. Main thread only.
class TCustomAnalyzerSink : public TCustomSink
{
public:
    explicit TCustomAnalyzerSink(IInterface *controller = nullptr);
    ~TCustomAnalyzerSink() override;

    // Time-domain sources only (besides the base's data-type test).
    bool Compatible(ISource *aSource) override;
    void Changed(std::uint32_t dwChanges) override;

    TSerialAnalyzerLog &Log() noexcept { return FLog; }
    bool AutoScroll() const noexcept { return FAutoScroll; }
    void SetAutoScroll(bool value) noexcept { FAutoScroll = value; }

    // The source's name as the log shows it.
    static WideString SourceDisplayName(ISource *aSource);
    WideString WindowCaption() const;
    TAnalyzerView *View() const noexcept { return FForm.get(); }
    // The window code reports the end of the window: the analyser disconnects its sources,
    // forgets the window and, unless it is itself ending, leaves the setup.
    void WindowDestroyed();

protected:
    void BeforeDestruction() noexcept override;
    // For CreateSubObjects: the changes of all sources reported once, 64-bit float samples,
    // the texts, help context and picture, and the number of sources.
    void SetUpAnalyzer(std::uint32_t nameID,
                       std::uint32_t descriptionID,
                       std::int32_t helpContext,
                       std::int32_t imageIndex,
                       std::int32_t maxSources);
    // Takes the window made for the analyser, captions and shows it; nil leaves none.
    void SetView(std::unique_ptr<TAnalyzerView> view);
    // The source reports every change but the one of a block that continues a stream, so
    // that its present block is decoded again.
    void DecodeSourceAgain(ISource *aSource);
    // After a decoding pass: the log's last line is shown when AutoScroll is on.
    void PassDone();
    void SaveWindowPlace(TIFFStream *aIFF, PChunkItem aChunk);
    void LoadWindowPlace(TIFFStream *aIFF, PChunkItem aChunk);

    TSerialAnalyzerLog FLog;

private:
    std::unique_ptr<TAnalyzerView> FForm;
    bool FAutoScroll = false;
    // The window's place and switch while there is no window.
    TRect FBounds{0, 0, 340, 240};
    bool FAlwaysOnTop = false;
    bool FDestroying = false;
};

} // namespace kelvara
