#pragma once

#include "signals/TCustomWorkerOneOutput.h"
#include "signals/TJXDataWorkerMISO.h"

namespace kelvara {

// A worker block with several inputs and one output. Each call carries the new block of
// one source only (the other inputs nil); the worker's input synchronisation joins the
// sources' blocks. The inputs share one base object while their axes are equal.
class TCustomWorkerMISO : public TCustomWorkerOneOutput<TJXDataWorkerMISO>
{
public:
    using TCustomWorkerOneOutput::TCustomWorkerOneOutput;

protected:
    // The trial run saw the new source's block alone. Once a second source is connected and
    // every input holds a complete block, the blocks all sources hold now are worked together,
    // as after a change of settings.
    void SourceConnected() override;
    // A failing conversion is swallowed like a failing run: the output keeps its data.
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    // The trial input comes after the connected sources' nil inputs; a worker that refuses
    // only the number of inputs accepts the source.
    bool TrialRun(IJXData *input) override;

    // For the blocks whose two inputs can change places (the interface item "SwapInputs"):
    // with exactly two sources, sources 0 and 1 change places, the worker starts afresh and
    // the answer is true; otherwise nothing changes.
    bool ExchangeTwoInputs();
    // Offers "SwapInputs" while exactly two sources are connected.
    void UpdateSwapInputs();

    TComPtr<IJXData> FPreviousSourceBase;
};

} // namespace kelvara
