#pragma once

#include "signals/TCustomWorkerIO.h"
#include "signals/TJXDataWorkerMISO.h"

namespace kelvara {

// A worker block with several inputs and one output. Each call carries the new block of
// one source only (the other inputs nil); the worker's input synchronisation joins the
// sources' blocks. The inputs share one base object while their axes are equal.
class TCustomWorkerMISO : public TCustomWorkerIO
{
public:
    // A derived block names its worker class (none: no worker) and, when it wants another,
    // the class of its output.
    explicit TCustomWorkerMISO(TJXDataWorkerMISOClass aWorkerClass,
                               TJXDataOutputClass aOutputClass = nullptr,
                               IInterface *controller = nullptr);

protected:
    void CreateSubObjects() override;
    // A failing conversion is swallowed like a failing run: the output keeps its data.
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    void OutputEmptyResults() override;
    // The trial input comes after the connected sources' nil inputs; a worker that refuses
    // only the number of inputs accepts the source.
    bool TrialRun(IJXData *input) override;
    TJXDataWorker *WorkerObject() const noexcept override { return FWorker.Get(); }

    TComPtr<IJXData> FPreviousSourceBase;
    TJXDataWorkerMISOClass FWorkerClass;
    TComPtr<TJXDataWorkerMISO> FWorker;
};

} // namespace kelvara
