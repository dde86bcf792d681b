#pragma once

#include "signals/TCustomWorkerIMO.h"
#include "signals/TJXDataWorkerSIMO.h"

namespace kelvara {

// A worker block with one input and several outputs, result i going to output i. Makes no
// output itself: the derived block adds its outputs.
class TCustomWorkerSIMO : public TCustomWorkerIMO
{
public:
    // A derived block names its worker class (none: no worker) and, when it wants another,
    // the class of its outputs.
    explicit TCustomWorkerSIMO(TJXDataWorkerSIMOClass aWorkerClass,
                               TJXDataOutputClass aOutputClass = nullptr,
                               IInterface *controller = nullptr);

protected:
    // Around a change of the set of outputs: the outputs before it are remembered, and at the
    // end, when an output is new and every source holds a complete block, every source
    // announces its block again as new data ending a stream, so that the worker runs and
    // the new outputs get their values (the remembered outputs keep theirs).
    virtual void BeginOutputsUpdate();
    virtual void EndOutputsUpdate();

    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    void OutputEmptyResults() override;
    bool TrialRun(IJXData *input) override;
    TJXDataWorker *WorkerObject() const noexcept override { return FWorker.Get(); }

    TJXDataWorkerSIMOClass FWorkerClass;
    TComPtr<TJXDataWorkerSIMO> FWorker;

private:
    // Runs the worker with one result slot per output; every result nil after an exception.
    bool RunWorker(IJXData *input, std::vector<TComPtr<IJXData>> &results);
};

} // namespace kelvara
