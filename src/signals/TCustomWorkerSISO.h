#pragma once

#include "signals/TCustomWorkerIO.h"
#include "signals/TJXDataWorkerSISO.h"

namespace kelvara {

// A worker block with one input and one output: each new block of its source runs the
// worker once and the result becomes the output's data.
class TCustomWorkerSISO : public TCustomWorkerIO
{
public:
    // A derived block names its worker class (none: no worker) and, when it wants another,
    // the class of its output.
    explicit TCustomWorkerSISO(TJXDataWorkerSISOClass aWorkerClass,
                               TJXDataOutputClass aOutputClass = nullptr,
                               IInterface *controller = nullptr);

protected:
    void CreateSubObjects() override;
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    void OutputEmptyResults() override;
    bool TrialRun(IJXData *input) override;
    TJXDataWorker *WorkerObject() const noexcept override { return FWorker.Get(); }
    // The output's new data; nil leaves the output as it is.
    virtual void SetResult(IJXData *aData);

    TJXDataWorkerSISOClass FWorkerClass;
    TComPtr<TJXDataWorkerSISO> FWorker;
};

} // namespace kelvara
