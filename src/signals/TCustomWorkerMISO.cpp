/*
 * Runs a worker over several sources, one announcement at a time, and puts what it makes on output
 * 0. SourceChanged fills the announcing source's slot and leaves the rest nil, while TrialRun
 * tests a source that has no slot yet by adding one at the end. FPreviousSourceBase carries the
 * base object from one announcement to the next, whichever source it came from.
 */
#include "signals/TCustomWorkerMISO.h"

#include "data/arrays/JXDataExceptions.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"

#include <vector>

namespace kelvara {

void TCustomWorkerMISO::SourceConnected()
{
    TCustomWorkerOneOutput::SourceConnected();
    if (GetSourceCount() > 1) {
        SettingsChanged(this);
    }
}

void TCustomWorkerMISO::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TComPtr<IJXData> result;
    if (RunOnNewData(aSource, dwChanges, result, [&] {
            std::vector<TComPtr<IJXData>> inputs(static_cast<std::size_t>(GetSourceCount()));
            const std::int32_t index = IndexOfSource(aSource);
            // A source not found among the inputs leaves all slots nil, and the worker still runs.
            if (index >= 0 && index < static_cast<std::int32_t>(inputs.size())) {
                TComPtr<IJXData> &input = inputs[static_cast<std::size_t>(index)];
                input = ChangedSourceData(aSource, dwChanges, FPreviousSourceBase.Get());
                // A nil block keeps the earlier base for the next conversion.
                if (input) {
                    FPreviousSourceBase = input->GetBase();
                }
            }
            if (FWorker) {
                FWorker->Process(result, inputs);
            }
        })) {
        SetOutputData(0, result.Get());
    }
}

bool TCustomWorkerMISO::TrialRun(IJXData *input)
{
    FCompatibilityCheckResults.assign(1, nullptr);
    if (!FWorker) {
        return true;
    }
    // With two sources connected this gives three slots, and the tried block goes into slot 2.
    std::vector<TComPtr<IJXData>> inputs(static_cast<std::size_t>(GetSourceCount()) + 1);
    inputs.back() = input;
    try {
        FWorker->Process(FCompatibilityCheckResults[0], inputs);
        return true;
    } catch (const EJXDUnsupportedInputCount &) {
        FCompatibilityCheckResults[0] = nullptr;
        return true;
    } catch (...) {
        FCompatibilityCheckResults[0] = nullptr;
        return false;
    }
}

bool TCustomWorkerMISO::ExchangeTwoInputs()
{
    if (GetSourceCount() != 2) {
        return false;
    }
    ExchangeSources(0, 1);
    // Blocks cached before the exchange belong to the old input order.
    if (FWorker) {
        FWorker->InvalidateCache();
    }
    return true;
}

void TCustomWorkerMISO::UpdateSwapInputs()
{
    InterfaceItems().SetEnabled("SwapInputs", GetSourceCount() == 2);
}

} // namespace kelvara
