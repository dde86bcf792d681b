#pragma once

#include "processing/blocks/filters/TWorkerFilter.h"
#include "signals/TCustomSink.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvara {

class TSinkCompressionTest;
class TSourceDataBaseCache;

// The compression test's bar window as the sink sees it: three rows of bars (amplitude,
// duration, compression) under a caption. Implemented by the window code; owned by the sink
// until the user closes the window, which then reports its end through
// TSinkCompressionTest::WindowDestroyed.
class TCompressionTestView
{
public:
    virtual ~TCompressionTestView() = default;

    virtual void SetCaption(const WideString &caption) = 0;
    virtual bool IsShown() const = 0;
    virtual void Show() = 0;
    // Row 0 amplitude, 1 duration, 2 compression.
    virtual void SetRowData(std::int32_t row, IJXData *data) = 0;
    // Lays the rows out again.
    virtual void Realign() = 0;
};

// Makes the window of a compression test, hidden. Installed by the window code at start-up;
// without one (tests, command-line runs) the sink computes its rows and shows nothing.
using TCompressionTestWindowFactory =
    std::function<std::unique_ptr<TCompressionTestView>(TSinkCompressionTest &sink)>;
void SetCompressionTestWindowFactory(TCompressionTestWindowFactory factory);

// The compression test of an engine: one 64-bit float time signal that swings once per
// cylinder. Every new measurement is smoothed by two cascaded RC low passes of 15 Hz, its
// peaks and valleys found with a hysteresis of 5 % of its swing between 1 s and 2 s, and the
// relative amplitude, fall duration and compression of CylinderCount cylinders computed
// from the swings after 1 s (RelativeCompression). The three rows show in a window of the
// sink's own; closing the window removes the sink. When no result can be computed the rows
// show zeros. Main thread only.
class TSinkCompressionTest : public TCustomSink
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{8CBD559E-B43F-4BB1-81A6-E298DD9C92B0}")

    static constexpr std::uint32_t DefaultCylinderCount = 4;

    explicit TSinkCompressionTest(IInterface *controller = nullptr);
    ~TSinkCompressionTest() override;

    // Time-domain sources of 64-bit float samples only.
    bool Compatible(ISource *aSource) override;

    std::uint32_t GetCylinderCount() const noexcept { return FCylinderCount; }
    // Clamped to 2 … 24; a new count shows zeros and computes the rows again.
    void SetCylinderCount(std::uint32_t value);

    // What row 0 (amplitude), 1 (duration) or 2 (compression) shows; nil outside.
    TComPtr<IJXData> GetRowData(std::int32_t row) const;
    // The window; nil without window code or after it was closed.
    TCompressionTestView *Window() const noexcept { return FForm.get(); }
    // The window's caption: the sink's name.
    WideString WindowCaption() const;
    // The window code reports the end of the window: the sink forgets it and, unless it is
    // itself ending, leaves the setup.
    void WindowDestroyed();

    void Changed(std::uint32_t dwChanges) override;

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;
    void BeforeDestruction() noexcept override;
    void SourceConnected() override;

private:
    void Evaluate(ISource *aSource);
    void ShowRows(const std::array<TComPtr<IJXData>, 3> &rows);

    std::unique_ptr<TSourceDataBaseCache> FWorkAroundCache;
    TComPtr<TWorkerFilter> FFilter1st;
    TComPtr<TWorkerFilter> FFilter2nd;
    std::unique_ptr<TCompressionTestView> FForm;
    std::uint32_t FCylinderCount = 0;
    TComPtr<IJXData> FEmptyData;
    std::array<TComPtr<IJXData>, 3> FRows;
    bool FDestroying = false;
};

} // namespace kelvara
