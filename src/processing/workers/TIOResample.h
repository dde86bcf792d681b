#pragma once

#include "processing/workers/TCustomWorkerResamplingMethod.h"
#include "signals/TCustomWorkerSISO.h"

#include <cstdint>

namespace kelvara {

class TWorkerResample;

// The resampling block: one input put onto a new regular sample grid by its worker
// (TWorkerResample). The user sets the method (MethodUp, the display-name text identifier
// of a registered method), the mode and, for the mode, the ratio or the output sample
// frequency; the other value follows the input and is shown. The settings are saved in the
// chunk "RSET". A notice that a stream ended without new data is passed on to the output's
// sinks. Main thread, as every processing block.
class TIOResample : public TCustomWorkerSISO
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{E84B30B3-DB8E-4F5A-9D93-FCC591B0A710}")

    explicit TIOResample(IInterface *controller = nullptr);

    std::uint32_t GetMethodUp() const noexcept { return FMethodUp; }
    // Makes a method of the first registered class with that name identifier; nothing for
    // the current one or one no method has.
    void SetMethodUp(std::uint32_t value);
    TResampleModes GetModes() const noexcept { return FModes; }
    TWorkerResample *WorkerResample() const noexcept { return FWorkerResample; }

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;
    void WorkerPropertyChanged(TObject *sender, std::string_view sName) override;

private:
    void UpdateMethodUp();
    void UpdateModeItems();

    TWorkerResample *FWorkerResample;
    std::uint32_t FMethodUp = 0;
    TResampleModes FModes{rmRatio, rmSampleFrequency};
};

} // namespace kelvara
