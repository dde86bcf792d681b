/*
 * Feeds one input block to a worker that fills a vector of results, one slot per output at the
 * time of the run. SourceChanged and TrialRun share RunWorker: the first hands the results to the
 * outputs, the second leaves them in FCompatibilityCheckResults and reports whether the worker
 * accepted the block. Without a worker a run counts as successful and its results are nil.
 */
#include "signals/TCustomWorkerSIMO.h"

#include <algorithm>

namespace kelvara {

TCustomWorkerSIMO::TCustomWorkerSIMO(TJXDataWorkerSIMOClass aWorkerClass,
                                     TJXDataOutputClass aOutputClass,
                                     IInterface *controller)
    : TCustomWorkerIMO(aOutputClass, controller)
    , FWorkerClass(aWorkerClass)
{
    if (FWorkerClass) {
        FWorker = FWorkerClass();
    }
}

void TCustomWorkerSIMO::BeginOutputsUpdate()
{
    BeginOutputsChange();
}

void TCustomWorkerSIMO::EndOutputsUpdate()
{
    EndOutputsChange();
}

bool TCustomWorkerSIMO::RunWorker(IJXData *input, std::vector<TComPtr<IJXData>> &results)
{
    results.assign(static_cast<std::size_t>(GetOutputCount()), nullptr);
    if (!FWorker) {
        return true;
    }
    std::vector<PIJXData> slots;
    // The slots point into results, so results must keep its size until Process returns.
    slots.reserve(results.size());
    for (TComPtr<IJXData> &result : results) {
        slots.push_back(&result);
    }
    try {
        FWorker->Process(input, slots);
        return true;
    } catch (...) {
        // Also drops results the worker had filled before it threw, so no partial set gets out.
        results.assign(results.size(), nullptr);
        return false;
    }
}

void TCustomWorkerSIMO::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    std::vector<TComPtr<IJXData>> results;
    if (!RunOnNewData(aSource, dwChanges, results, [&] {
            TComPtr<IJXData> input = ChangedSourceData(aSource, dwChanges, nullptr);
            (void)RunWorker(input.Get(), results);
        })) {
        return;
    }
    // Keeps the index within both ranges: with 3 results and 2 outputs, the loop stops after
    // output 1.
    const auto count = std::min(GetOutputCount(), static_cast<std::int32_t>(results.size()));
    for (std::int32_t i = 0; i < count; ++i) {
        if (TakesResults(i)) {
            SetOutputData(i, results[static_cast<std::size_t>(i)].Get());
        }
    }
}

void TCustomWorkerSIMO::OutputEmptyResults()
{
    if (FWorker && FWorker->HasEmptyResult()) {
        for (std::int32_t i = 0, count = GetOutputCount(); i < count; ++i) {
            SetOutputData(i, FWorker->GetEmptyResult(i).Get());
        }
    }
}

bool TCustomWorkerSIMO::TrialRun(IJXData *input)
{
    return RunWorker(input, FCompatibilityCheckResults);
}

} // namespace kelvara
