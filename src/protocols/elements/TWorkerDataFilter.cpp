/*
 * Splits one input block into several outputs in two stages: a selector applies the element filter
 * and yields one selection per output, then one extractor per output cuts that selection, or its
 * inverse, out of the input. DoWork first matches the extractor list to the output count, then
 * runs both stages. The inversion flags are kept apart from the extractors, so a flag can be set
 * before its extractor exists.
 */
#include "protocols/elements/TWorkerDataFilter.h"

#include "data/objects/JXDataQueries.h"
#include "protocols/elements/TWorkerSelectionExtractor.h"
#include "protocols/elements/TWorkerSelector.h"

#include <array>

namespace kelvara {

TWorkerDataFilter::TWorkerDataFilter()
    : FWorkerSelector(NewWorker<TWorkerSelector>())
{
    FWorkerSelector->FOnElementFilterChanged =
        TNotifyEvent(this, &TWorkerDataFilter::SelectorFilterChanged);
}

TWorkerDataFilter::~TWorkerDataFilter()
{
    // The handler is bound to this object, so it is cleared before the selector is freed and
    // cannot call back during destruction.
    FWorkerSelector->FOnElementFilterChanged = {};
    FWorkerSelector->Free();
    for (const TComPtr<TWorkerSelectionExtractor> &extractor : FWorkerSelectionExtractors) {
        extractor->Free();
    }
}

TComPtr<IElementFilter> TWorkerDataFilter::GetElementFilter() const
{
    return FWorkerSelector->GetElementFilter();
}

void TWorkerDataFilter::SetElementFilter(TComPtr<IElementFilter> value)
{
    FWorkerSelector->SetElementFilter(std::move(value));
}

void TWorkerDataFilter::SelectorFilterChanged(TObject *sender)
{
    if (FOnElementFilterChanged) {
        FOnElementFilterChanged(sender);
    }
}

bool TWorkerDataFilter::GetInvertOutputs(std::int32_t nIndex) const noexcept
{
    return nIndex >= 0 && static_cast<std::size_t>(nIndex) < FInvertOutputs.size()
           && FInvertOutputs[static_cast<std::size_t>(nIndex)];
}

void TWorkerDataFilter::SetInvertOutputs(std::int32_t nIndex, bool bInvertOutput)
{
    if (nIndex < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(nIndex);
    if (index < FInvertOutputs.size()) {
        FInvertOutputs[index] = bInvertOutput;
    } else if (bInvertOutput) {
        // Setting index 2 on an empty list stores False, False, True, while clearing index 2 there
        // stores nothing, as a missing flag already reads as False.
        FInvertOutputs.resize(index + 1, false);
        FInvertOutputs[index] = true;
    }
    if (index < FWorkerSelectionExtractors.size()) {
        FWorkerSelectionExtractors[index]->SetInvertSelection(bInvertOutput);
    }
}

void TWorkerDataFilter::InvalidateCache()
{
    TJXDataWorkerSIMO::InvalidateCache();
    FWorkerSelector->InvalidateCache();
    for (const TComPtr<TWorkerSelectionExtractor> &extractor : FWorkerSelectionExtractors) {
        extractor->InvalidateCache();
    }
}

TComPtr<IJXData> TWorkerDataFilter::GetEmptyResult(std::int32_t /*nOutputIndex*/)
{
    if (!FWorkerSelectionExtractors.empty()) {
        return FWorkerSelectionExtractors.front()->GetEmptyResult();
    }
    // Before the first DoWork there is no extractor to ask, so a temporary one answers and is
    // freed on leaving the scope.
    const TComPtr<TWorkerSelectionExtractor> extractor = NewWorker<TWorkerSelectionExtractor>();
    const TFreeWorkerOnExit freeExtractor(extractor.Get());
    return extractor->GetEmptyResult();
}

void TWorkerDataFilter::DoWork()
{
    const std::size_t outputs = FOutput.size();
    while (FWorkerSelectionExtractors.size() < outputs) {
        TComPtr<TWorkerSelectionExtractor> extractor = NewWorker<TWorkerSelectionExtractor>();
        // The list's size before the push is the new extractor's output index, so it picks up a
        // flag stored earlier.
        extractor->SetInvertSelection(
            GetInvertOutputs(static_cast<std::int32_t>(FWorkerSelectionExtractors.size())));
        FWorkerSelectionExtractors.push_back(std::move(extractor));
    }
    while (FWorkerSelectionExtractors.size() > outputs) {
        FWorkerSelectionExtractors.back()->Free();
        FWorkerSelectionExtractors.pop_back();
    }
    TIJXDataDynArray selections;
    TIJXDataPtrDynArray pointers;
    SetDataArrayLength(selections, pointers, outputs);
    const TComPtr<IJXData> input = GetInput(0);
    // The selector fills selections through the pointers, entry j for output j, so it must run
    // before the extractors.
    FWorkerSelector->Process(input.Get(), pointers);
    for (std::size_t j = 0; j < outputs; ++j) {
        const std::array<TComPtr<IJXData>, 2> inputs{input, selections[j]};
        TComPtr<IJXData> result;
        FWorkerSelectionExtractors[j]->Process(result, inputs);
        if (const PIJXData slot = GetOutput(static_cast<std::int32_t>(j))) {
            *slot = std::move(result);
        }
    }
}

} // namespace kelvara
