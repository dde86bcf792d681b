#pragma once

#include "protocols/decoders/TWorkerEdgesToBoolean.h"
#include "signals/TJXDataWorkerMIMO.h"

#include <array>

namespace kelvara {

class TWorkerDetectEdges;
class TWorkerSameIndexBase;

// Reads a data line at the edges of a clock: input 0 is the clock, input 1 the data line,
// both sampled signals over the same sample axis; output 0 holds the data line's levels at the
// clock edges (vtBool16) over the positions of those edges. Each line goes through an edge
// detector of its own, the two edge streams are merged onto their common positions and the
// merged clock is sampled at the chosen edges; all three keep their stream state, so the two
// lines may arrive in separate calls and in blocks cut anywhere, and the bits come out when
// both lines cover them. With one line, or while one line has delivered nothing, there is no
// output; with no input the merge raises EJXDUnsupportedInputCount, with more than two inputs
// the decoder does.
//
// HighLevel and LowLevel are the thresholds of both detectors (read from the clock's, set on
// the clock's first), ClockEdge the sampler's; a change is announced once under its own name.
class TWorkerSynchronousDataDecoder : public TJXDataWorkerMIMO
{
public:
    KELVARA_PUBLISHED_CLASS

    TWorkerSynchronousDataDecoder();
    ~TWorkerSynchronousDataDecoder() override;

    double GetHighLevel() const noexcept;
    void SetHighLevel(double value);
    double GetLowLevel() const noexcept;
    void SetLowLevel(double value);
    TEdgesToBooleanClockEdge GetClockEdge() const noexcept;
    // A different edge resets the sampler.
    void SetClockEdge(TEdgesToBooleanClockEdge value);

    // Resets both detectors, the merge and the sampler.
    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // The sampler's empty result.
    TComPtr<IJXData> GetEmptyResult(std::int32_t nOutputIndex) override;

    // The inner workers, for tests.
    TWorkerDetectEdges *DetectEdges(std::size_t nIndex) const noexcept { return FWorkerDetectEdges[nIndex].Get(); }
    TWorkerSameIndexBase *SameIndexBase() const noexcept { return FWorkerSameIndexBase.Get(); }
    TWorkerEdgesToBoolean *EdgesToBoolean() const noexcept { return FWorkerEdgesToBoolean.Get(); }

protected:
    void DoWork() override;

private:
    std::array<TComPtr<TWorkerDetectEdges>, 2> FWorkerDetectEdges;
    TComPtr<TWorkerSameIndexBase> FWorkerSameIndexBase;
    TComPtr<TWorkerEdgesToBoolean> FWorkerEdgesToBoolean;
};

} // namespace kelvara
