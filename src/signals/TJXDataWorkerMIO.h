#pragma once

#include "signals/TJXDataWorkerIO.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

// What one input has delivered and the work has not yet been handed.
struct TSyncInputCache
{
    // The blocks received, joined; a scaled view stays a view.
    TComPtr<IJXData> Data;
    // The array whose index range is Data's.
    TComPtr<IArrayNew> ExplicitDataArray;
};

// A worker with several inputs, counted per call, whose blocks arrive one source at a time.
// With FSyncInputs the work sees, of every input, only the part lying in the index range
// common to all of them (the indices of the data's arrays; consecutive blocks of a stream
// carry consecutive indices); the rest waits for the next calls. The stream state is left
// to the concrete workers: nothing here reads the input flags.
class TJXDataWorkerMIO : public TJXDataWorkerIO
{
public:
    // Also drops every pending block.
    void InvalidateCache() override;

protected:
    // Fewer inputs than this are not synchronised: the call does no work, and what they
    // delivered waits.
    std::int32_t FSyncInputCountMin = 0;
    // Only the first FSyncInputCountMax inputs are synchronised and handed to the work; 0 or
    // less means all.
    std::int32_t FSyncInputCountMax = 0;
    // Set by a concrete worker's constructor.
    bool FSyncInputs = false;
    std::vector<TSyncInputCache> FSyncInputCache;

    // Adds the current inputs to what is pending and hands out, for every input taken, the
    // part in the common index range; empty when there is none yet (an input has nothing
    // pending, the ranges do not meet, or too few inputs). A block that exactly covers the
    // range is handed on itself; the others are cut, and their remainder from the range's
    // last index on stays pending. A further block joins the pending one when its base is
    // linear data and the two join; otherwise it is dropped. Data errors pass through,
    // leaving what was collected so far.
    virtual void SyncInputs(TIJXDataDynArray &result);

    // inputs, or a copy of them in held when a result slot is one of them, so that clearing
    // the results leaves the inputs of the call.
    static std::span<const TComPtr<IJXData>> HoldInputs(std::span<const PIJXData> slots,
                                                        std::span<const TComPtr<IJXData>> inputs,
                                                        TIJXDataDynArray &held);

    // Within a call: the hooks, on the synchronised inputs when FSyncInputs. No work when
    // synchronising gives nothing.
    void RunHooksOnSyncedInputs();
};

} // namespace kelvara
