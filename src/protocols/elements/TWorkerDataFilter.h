#pragma once

#include "foundation/EventMethodTypes.h"
#include "protocols/elements/IElementFilter.h"
#include "signals/TJXDataWorkerSIMO.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TWorkerSelector;
class TWorkerSelectionExtractor;

// Filters a block of decoded data into several outputs: output j delivers the elements its
// element filter accepted for output j, or, when InvertOutputs[j] is set, all the others.
// A selector and one selection extractor per output do the work; the extractors follow the
// output count of each call. An output whose elements all pass is the input itself; one
// where none does is nil. Owned by its user (the J1939 workers); main thread.
class TWorkerDataFilter : public TJXDataWorkerSIMO
{
public:
    TWorkerDataFilter();
    ~TWorkerDataFilter() override;

    TComPtr<IElementFilter> GetElementFilter() const;
    // A different filter forgets the stream state and fires OnElementFilterChanged with the
    // selector as sender.
    void SetElementFilter(TComPtr<IElementFilter> value);
    TNotifyEvent FOnElementFilterChanged;

    // False beyond the stored flags and for a negative index.
    bool GetInvertOutputs(std::int32_t nIndex) const noexcept;
    // Stores the flag; beyond the stored flags only a True is stored, lengthening them with
    // False. A negative index is ignored. The extractor of that output follows at once.
    void SetInvertOutputs(std::int32_t nIndex, bool bInvertOutput);
    // The number of stored flags.
    std::int32_t InvertOutputsLength() const noexcept
    {
        return static_cast<std::int32_t>(FInvertOutputs.size());
    }

    TWorkerSelector *GetWorkerSelector() const noexcept { return FWorkerSelector.Get(); }
    std::int32_t GetExtractorCount() const noexcept
    {
        return static_cast<std::int32_t>(FWorkerSelectionExtractors.size());
    }
    TWorkerSelectionExtractor *GetExtractor(std::int32_t nIndex) const noexcept
    {
        return FWorkerSelectionExtractors[static_cast<std::size_t>(nIndex)].Get();
    }

    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // Data without array, flags 4.
    TComPtr<IJXData> GetEmptyResult(std::int32_t nOutputIndex) override;

protected:
    void DoWork() override;

private:
    void SelectorFilterChanged(TObject *sender);

    TComPtr<TWorkerSelector> FWorkerSelector;
    std::vector<TComPtr<TWorkerSelectionExtractor>> FWorkerSelectionExtractors;
    std::vector<bool> FInvertOutputs;
};

} // namespace kelvara
