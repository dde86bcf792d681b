/*
 * Passes a source's changed block through the worker and hands the result to SetResult, which a
 * derived class can override to act before it reaches output 0. TrialRun makes the same worker
 * call but keeps the result in FCompatibilityCheckResults, so the output is untouched.
 */
#include "signals/TCustomWorkerSISO.h"

namespace kelvara {

void TCustomWorkerSISO::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TComPtr<IJXData> result;
    if (RunOnNewData(aSource, dwChanges, result, [&] {
            TComPtr<IJXData> input = ChangedSourceData(aSource, dwChanges, nullptr);
            if (FWorker) {
                FWorker->Process(result, input.Get());
            }
        })) {
        SetResult(result.Get());
    }
}

bool TCustomWorkerSISO::TrialRun(IJXData *input)
{
    FCompatibilityCheckResults.assign(1, nullptr);
    if (!FWorker) {
        return true;
    }
    try {
        FWorker->Process(FCompatibilityCheckResults[0], input);
        return true;
    } catch (...) {
        FCompatibilityCheckResults[0] = nullptr;
        return false;
    }
}

void TCustomWorkerSISO::SetResult(IJXData *aData)
{
    SetOutputData(0, aData);
}

} // namespace kelvara
