#pragma once

#include "foundation/EventMethodTypes.h"
#include "protocols/elements/IElementFilter.h"
#include "signals/TJXDataWorkerSIMO.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Runs an element filter over each block of decoded data and delivers one selection per
// output: numeric data (unit "?") over a vtUInt8, vtUInt16 or vtUInt32 array, by the block's
// element count, holding the accepted positions (0 = the block's first element), cut to
// their number. Within a stream the selections of each output are numbered on from the
// previous block's; flags are the input's bit 2, plus bit 1 when the output continues a
// stream. A block whose array starts at index low <> 0 gets its selections as a scaled
// view with gain 1 and offset low, so that they read as indices in the block's numbering.
// Owned by its user (the data filter); main thread.
class TWorkerSelector : public TJXDataWorkerSIMO
{
public:
    TComPtr<IElementFilter> GetElementFilter() const { return FElementFilter; }
    // A different filter forgets the stream state and fires OnElementFilterChanged with this
    // selector as sender.
    void SetElementFilter(TComPtr<IElementFilter> value);
    TNotifyEvent FOnElementFilterChanged;

    // Also resets the filter and forgets every output's stream position.
    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // Numeric data over an empty vtFloat32 array, unit "?", flags 4.
    TComPtr<IJXData> GetEmptyResult(std::int32_t nOutputIndex) override;

protected:
    // No input, no filter or a filter that answers False: EJXDUnsupportedInputData.
    void DoWork() override;

private:
    // Per output: whether its previous block of a stream was delivered, and the last index
    // of its previous selection (-1 when none). The first is named apart from the
    // inherited FInStream, which stands for the worker as a whole.
    std::vector<bool> FOutputInStream;
    std::vector<std::int64_t> FLastHigh;
    TComPtr<IElementFilter> FElementFilter;
};

} // namespace kelvara
