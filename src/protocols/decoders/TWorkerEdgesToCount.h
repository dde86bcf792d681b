#pragma once

#include "signals/TJXDataWorkerMISO.h"

#include <cstdint>

namespace kelvara {

// What the counter carries from one block of a stream to the next.
struct TCacheEdgesToCount
{
    // A block of the current stream has been counted; the next block continues the count.
    bool bValid = false;
    // The count after the last counted edge.
    std::int64_t nCount = 0;
    // Track B's level at the last element of the last counted block.
    bool bPreviousSigB = false;
};

// Counts the merged edges of the two tracks of an incremental encoder: input 0 is track A,
// input 1 track B, both vtBool16 levels over the very same index positions (the two outputs
// of the same-index merge). Every element after the first moves the count one step: up when
// A's level differs from B's level one element before, down otherwise, so that A leading B by
// a quarter period counts up and B leading A counts down, four steps a period.
//
// The count runs on across the blocks of a stream: a block's first element is counted against
// track B's last level of the block before; at a stream start it is not counted. A block
// whose two inputs do not both continue a stream restarts at 0; a block that either input
// ends closes the stream. The counts are numeric data without unit over A's positions, of
// the smallest integer type that holds every count the block can reach. When the count has
// run far from 0, the block is stored relative to the count before it and handed out as a
// view with that offset, so the values read are always the absolute counts. A reset of the
// worker (InvalidateCache) leaves the count alone: only the stream flags restart it.
class TWorkerEdgesToCount : public TJXDataWorkerMISO
{
public:
    // Two inputs through a new counter; nil on any exception.
    static TComPtr<IJXData> Perform(IJXData *trackA, IJXData *trackB);

    bool HasEmptyResult() override { return true; }
    // An empty vtInt8 count without unit, flagged 5, over empty vtIndex32 positions.
    TComPtr<IJXData> GetEmptyResult() override;

    const TCacheEdgesToCount &Cache() const noexcept { return FCache; }

protected:
    // Raises EJXDUnsupportedInputCount unless the call has two inputs, or when only one is
    // present and its base is index data; EJXDUnsupportedInputData for any other input that
    // is not a pair of vtBool16 levels of equal length over one index-data object.
    void DoWork() override;

private:
    TCacheEdgesToCount FCache;
};

} // namespace kelvara
