#pragma once

#include "signals/TJXDataWorkerMIMO.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// What the merge keeps of one input between calls.
struct TCacheSameIndexBase
{
    // The input's data not yet merged: values over their positions (joined blocks).
    TComPtr<IJXData> InputBuffer;
    // One element: this input's value at the last merged position; nil at a stream start.
    TComPtr<IArrayNew> LastValue;
};

// Merges edge streams (or any continuous data over integer index positions) onto the sorted
// union of their positions, so that clock and data line, or track A and B, can be compared
// element by element. Output i holds input i's value at every merged position: the value of
// its last element at or before it, before its first element its value from the previous
// call (its first value at a stream start). All outputs stand on one merged position object,
// numbered on across the calls of a stream.
//
// The inputs may arrive in separate calls and cover different stretches: only the range all
// of them cover is merged, the rest waits for a later call, and a call in which an input has
// nothing yet, or no value yet (a line whose level is still undecided), gives no output. An input that covers the common range to its end and ends its
// block ends the stream. Value types are copied as bytes, so plain element types of any kind
// are merged; element types that hold references are not accepted. Merged positions are
// 64-bit when any input's are.
class TWorkerSameIndexBase : public TJXDataWorkerMIMO
{
public:
    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // Data without array, flagged 4, over empty vtIndex32 data.
    TComPtr<IJXData> GetEmptyResult(std::int32_t nOutputIndex) override;

    // The position of the next call's common range start (after a call with output).
    std::int64_t GetBegin() const noexcept { return FBegin; }

protected:
    // Raises EJXDUnsupportedInputCount unless the call has as many outputs as inputs (at
    // least one), EJXDMissingInputRangeSection for an input whose positions neither stand
    // on one section nor have an element.
    void DoWork() override;

private:
    std::vector<TCacheSameIndexBase> FCache;
    std::int64_t FBegin = 0;
    bool FInStream2 = false;
    std::int64_t FLastHigh = -1;
    TComPtr<IJXData> FRootBase;
};

} // namespace kelvara
