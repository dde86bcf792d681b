#pragma once

#include "platform/rtl/TRect.h"
#include "protocols/decoders/TPLL.h"
#include "protocols/decoders/TSerialAnalyzerFrame.h"
#include "protocols/decoders/TSerialAnalyzerLog.h"
#include "protocols/decoders/TSerialAnalyzerPanel.h"
#include "signals/TCustomSink.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace kelvara {

class TSinkSerialAnalyzer;

// The state of automatic bit-rate detection of one line: the crossings collected, the
// shortest interval between consecutive crossings (samples), the position of the last
// crossing and the samples processed since the detection started, and whether the signal
// lies below the mid level (the next crossing rises). Started is set by the first crossing;
// intervals are measured only between crossings.
struct TSerialAnalyzerInit
{
    std::unique_ptr<TPLL> PLL;
    std::int64_t SamplesPerBit = 0;
    std::int64_t Offset = 0;
    std::int64_t Count = 0;
    bool CurrentLevel = false;
    bool Started = false;
};

// The state of frame capture: the next bit to sample (-1 while a start bit is searched),
// its sampling point and the frame's first sample, both in samples from the first sample of
// the current block, the frame being filled, and the signal extremes tracked over a stream.
struct TSerialAnalyzerCapture
{
    std::int8_t BitsDone = -1;
    double Position = 0;
    std::int64_t StartSample = 0;
    TSerialAnalyzerFrame Frame;
    double MinInput = 0;
    double MaxInput = 0;
};

// One decoding line per connected source. State: 0 bit-rate detection, 1 synchronising,
// 2 receiving. Data holds the completed frames not yet written to the log, oldest first.
struct TSerialAnalyzerLine
{
    std::uint8_t State = 0;
    TSerialAnalyzerSettings1 Config;
    TSerialAnalyzerInit Init;
    TSerialAnalyzerCapture Capture;
    double SamplesPerBit = 0;
    double TotalTime = 0;
    std::deque<TSerialAnalyzerFrame> Data;
};

// The analyser's window as the sink sees it. Implemented by the window code; owned by the
// sink until the user closes the window, which then reports its end through
// TSinkSerialAnalyzer::WindowDestroyed. The window shows the sink's log and panel itself.
class TSerialAnalyzerView
{
public:
    virtual ~TSerialAnalyzerView() = default;

    virtual void SetCaption(const WideString &caption) = 0;
    virtual void Show() = 0;
    virtual TRect Bounds() const = 0;
    virtual void SetBounds(const TRect &bounds) = 0;
    virtual bool AlwaysOnTop() const = 0;
    virtual void SetAlwaysOnTop(bool value) = 0;
    // The settings panel's entries or shown configuration changed.
    virtual void PanelChanged() = 0;
    // Shows the log's last line.
    virtual void ScrollToEnd() = 0;
};

// Makes the window of an analyser. Installed by the window code at start-up; without one
// (tests, command-line runs) the analyser decodes into its log and shows nothing.
using TSerialAnalyzerWindowFactory =
    std::function<std::unique_ptr<TSerialAnalyzerView>(TSinkSerialAnalyzer &sink)>;
void SetSerialAnalyzerWindowFactory(TSerialAnalyzerWindowFactory factory);

// The UART analyser: up to 8 time-domain sources of 64-bit float samples, each a serial
// line, decoded into one time-ordered text log. Per line it finds the mid level between the
// two line levels, measures the bit rate (or takes the configured one), synchronises on a
// valid character frame and then records every frame with its check result; each decoding
// pass writes the frames of all lines in time order (ties in source order). The settings
// panel edits the configuration of each line and the defaults for lines connected later.
// The setup stores the window's place, its always-on-top switch and the configurations.
// Main thread only.
class TSinkSerialAnalyzer : public TCustomSink
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{778D73BC-89C3-48FB-A76F-908FE894B698}")

    // The message that ends a load, once the loader has connected the sources.
    static constexpr std::uint32_t MessageLoadDone = 1046;

    explicit TSinkSerialAnalyzer(IInterface *controller = nullptr);
    ~TSinkSerialAnalyzer() override;

    // Time-domain sources only (besides the base's data-type test).
    bool Compatible(ISource *aSource) override;
    void Changed(std::uint32_t dwChanges) override;

    TSerialAnalyzerLog &Log() noexcept { return FLog; }
    TSerialAnalyzerPanel &Panel() noexcept { return FPanel; }
    bool AutoScroll() const noexcept { return FAutoScroll; }
    void SetAutoScroll(bool value) noexcept { FAutoScroll = value; }

    std::int32_t LineCount() const noexcept { return static_cast<std::int32_t>(FLines.size()); }
    // Nil outside 0 .. LineCount - 1.
    const TSerialAnalyzerLine *Line(std::int32_t index) const noexcept;
    const TSerialAnalyzerSettings1 &DefaultConfig() const noexcept { return FDefaultConfig; }
    // The configuration of panel entry `entry` (0: the defaults); nil outside.
    TSerialAnalyzerSettings1 *EntryConfig(std::int32_t entry) noexcept;
    // Back to bit-rate detection: the PLL, the time axis, the frame being filled and the
    // tracked extremes go; configuration and waiting frames stay. Nothing outside the lines.
    void ResetLine(std::int32_t index);
    // The configurations loaded and not yet taken by connecting sources.
    std::size_t PendingLoadedConfigs() const noexcept { return FIFFSerialAnalyzerSettings.size(); }

    // The source's name as the log and the panel show it.
    static WideString SourceDisplayName(ISource *aSource);
    WideString WindowCaption() const;
    TSerialAnalyzerView *Window() const noexcept { return FForm.get(); }
    // Items the window publishes on the sink (bring to front, always on top).
    void RegisterWindowItem(TObject *form,
                            const char *name,
                            std::uint32_t textID,
                            std::int32_t category);
    void UnregisterWindowItem(const char *name) noexcept;
    void WindowItemChanged(std::string_view name);
    // The window code reports the end of the window: the sink disconnects its sources,
    // forgets the window and, unless it is itself ending, leaves the setup.
    void WindowDestroyed();

protected:
    void CreateSubObjects() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;
    void SourceConnected() override;
    void SourceDisconnecting(std::int32_t nIndex) override;
    void SourcesChanged(TObject *sender) override;
    [[nodiscard]] std::uint32_t
    LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    [[nodiscard]] std::uint32_t
    SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;

private:
    class THiddenWindow;

    void Decode(std::int32_t index, bool bContinues);
    void DetectMidLevel(TSerialAnalyzerLine &line, const double *p, std::size_t n, bool bContinues);
    void DetectBitRate(std::int32_t index, const double *p, std::size_t n, double f);
    void Capture(std::int32_t index, const double *p, std::size_t n, double f);
    void FlushFrames();
    bool HasPendingFrames() const noexcept;
    WideString LineName(std::int32_t index) const;
    void EndLoad();

    std::unique_ptr<TSerialAnalyzerView> FForm;
    TSerialAnalyzerLog FLog;
    std::vector<TSerialAnalyzerLine> FLines;
    std::vector<TSerialAnalyzerSettings1> FIFFSerialAnalyzerSettings;
    std::unique_ptr<THiddenWindow> FWindowHandle;
    TSerialAnalyzerSettings1 FDefaultConfig;
    TSerialAnalyzerPanel FPanel;
    bool FAutoScroll = false;
    // The window's place and switch while there is no window.
    TRect FBounds{0, 0, 340, 240};
    bool FAlwaysOnTop = false;
    bool FDestroying = false;
};

} // namespace kelvara
