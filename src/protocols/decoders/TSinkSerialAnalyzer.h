#pragma once

#include "protocols/decoders/TCustomAnalyzerSink.h"
#include "protocols/decoders/TPLL.h"
#include "protocols/decoders/TSerialAnalyzerFrame.h"
#include "protocols/decoders/TSerialAnalyzerPanel.h"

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

// The UART analyser's window as the sink sees it (see TAnalyzerView); it shows the
// analyser's panel as well.
class TSerialAnalyzerView : public TAnalyzerView
{
public:
    // The settings panel's entries or shown configuration changed.
    virtual void PanelChanged() = 0;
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
class TSinkSerialAnalyzer : public TCustomAnalyzerSink
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{778D73BC-89C3-48FB-A76F-908FE894B698}")

    // The message that ends a load, once the loader has connected the sources.
    static constexpr std::uint32_t MessageLoadDone = 1046;

    explicit TSinkSerialAnalyzer(IInterface *controller = nullptr);
    ~TSinkSerialAnalyzer() override;

    TSerialAnalyzerPanel &Panel() noexcept { return FPanel; }

    std::int32_t LineCount() const noexcept { return static_cast<std::int32_t>(FLines.size()); }
    // Nil outside 0 .. LineCount - 1.
    const TSerialAnalyzerLine *Line(std::int32_t index) const noexcept;
    const TSerialAnalyzerSettings1 &DefaultConfig() const noexcept { return FDefaultConfig; }
    // The configuration of panel entry `entry` (0: the defaults); nil outside.
    TSerialAnalyzerSettings1 *EntryConfig(std::int32_t entry) noexcept;
    // Back to bit-rate detection: the PLL, the time axis, the frame being filled and the
    // tracked extremes go; configuration and waiting frames stay. Nothing outside the lines.
    void ResetLine(std::int32_t index);
    // The configuration of line `index` changed: the present block of its source is decoded
    // again, as on connection. Nothing outside the lines.
    void DecodeLineAgain(std::int32_t index);
    // The configurations loaded and not yet taken by connecting sources.
    std::size_t PendingLoadedConfigs() const noexcept { return FIFFSerialAnalyzerSettings.size(); }

    TSerialAnalyzerView *Window() const noexcept
    {
        return static_cast<TSerialAnalyzerView *>(View());
    }

protected:
    void CreateSubObjects() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;
    void SourceConnected() override;
    void SourceDisconnecting(std::int32_t nIndex) override;
    void SourcesChanged(TObject *sender) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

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

    std::vector<TSerialAnalyzerLine> FLines;
    std::vector<TSerialAnalyzerSettings1> FIFFSerialAnalyzerSettings;
    std::unique_ptr<THiddenWindow> FWindowHandle;
    // Whether a source connected since the last load, and whether the end of that load waits
    // for the next connection because it came before the loader connected any source.
    bool FConnectedSinceLoad = false;
    bool FEndLoadAfterConnecting = false;
    TSerialAnalyzerSettings1 FDefaultConfig;
    TSerialAnalyzerPanel FPanel;
};

} // namespace kelvara
