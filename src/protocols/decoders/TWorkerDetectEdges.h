#pragma once

#include "foundation/UIEnumerations.h"
#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>

namespace kelvara {

// What edge detection carries from one block of a stream to the next.
struct TWorkerDetectEdgesCache
{
    // A block has been processed since the last reset.
    bool bValid = false;
    // Blocks processed since the last reset: the element number of the next block's section.
    std::int64_t nNextSectionLow = 0;
    // Edges handed on since the last reset: the element number of the next edge.
    std::int64_t nNextLow = 0;
    // The threshold reached last (tsTrue the upper one); tsUndefined until a sample decides.
    TTriState LastValue = TTriState::tsUndefined;
};

// The edge stream of a sampled line: the samples at which the signal reaches one threshold of
// a hysteresis band after having reached the other, each with the level it establishes. The
// levels are in the shown units of a scaled input; a negative gain or HighLevel below
// LowLevel turns the values round, so True always means HighLevel was reached. At a stream's
// start the first sample that reaches either threshold is an edge (the upper test first);
// with equal levels every sample at the level is one; NaN samples reach nothing.
//
// The result is a chain of three data objects: the edge values (vtBool16, alternating, over
// a TArrayAlternating), numbered on across the blocks of a stream; their positions (vtIndex32,
// vtIndex64 when the input's indices pass 2^31 - 1) in the input's sample indices; and one
// section, the block's sample range, over the input's base, numbered by block. Integer samples
// (Int8 to UInt64) are compared at their own width with the thresholds held to the type's range
// and rounded half to even; Float32 samples with single-precision thresholds. The searches skip
// ahead rather than test sample by sample.
class TWorkerDetectEdges : public TJXDataWorkerSISO
{
public:
    // A changed value (NaN always counts as changed) is announced as "HighLevel" / "LowLevel";
    // the stream goes on.
    void SetHighLevel(double value);
    void SetLowLevel(double value);
    double GetHighLevel() const noexcept { return FHighLevel; }
    double GetLowLevel() const noexcept { return FLowLevel; }

    // One input through a new worker with these thresholds.
    static TComPtr<IJXData> Perform(IJXData *input, double dHighLevel, double dLowLevel);

    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // No edges: vtBool16 over vtIndex32 over a vtSection32 section data, all flagged 4.
    TComPtr<IJXData> GetEmptyResult() override;

    const TWorkerDetectEdgesCache &Cache() const noexcept { return FCache; }

protected:
    // Raises EJXDUnsupportedInputData for input that is not numeric data and
    // EJXDUnsupportedInputDataType for element types without a kernel (when the block has
    // samples); the stream state is untouched then.
    void DoWork() override;

private:
    TWorkerDetectEdgesCache FCache;
    double FHighLevel = 2.0;
    double FLowLevel = 0.8;
};

} // namespace kelvara
