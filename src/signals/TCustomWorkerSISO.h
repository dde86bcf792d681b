#pragma once

#include "signals/TCustomWorkerOneOutput.h"
#include "signals/TJXDataWorkerSISO.h"

namespace kelvara {

// A worker block with one input and one output: each new block of its source runs the
// worker once and the result becomes the output's data.
class TCustomWorkerSISO : public TCustomWorkerOneOutput<TJXDataWorkerSISO>
{
public:
    using TCustomWorkerOneOutput::TCustomWorkerOneOutput;

protected:
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    bool TrialRun(IJXData *input) override;
    // The output's new data; nil leaves the output as it is.
    virtual void SetResult(IJXData *aData);
};

} // namespace kelvara
