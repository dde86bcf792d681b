#pragma once

#include "signals/TJXDataWorkerMISO.h"

namespace kelvara {

class TWorkerDetectEdges;
class TWorkerSameIndexBase;
class TWorkerEdgesToCount;

// The running count of an incremental encoder from its two sampled tracks: input 0 is track A,
// input 1 track B. Each track's edges are found with the same hysteresis band (HighLevel,
// LowLevel; 2.0 and 0.8 at first), the two edge streams are merged onto the union of their
// positions, and every merged edge counts one step up or down by the tracks' phase (see
// TWorkerEdgesToCount). The tracks may arrive in separate calls: the counts of a stretch come
// out when the later track has covered it.
//
// The level settings are read from track A's detector and written to both, A first; A's
// announcements of them are re-announced as this worker's own. A reset starts edge detection
// and merging afresh but keeps the count, which only the stream flags restart.
class TWorkerPulseDecoder : public TJXDataWorkerMISO
{
public:
    KELVARA_PUBLISHED_CLASS

    TWorkerPulseDecoder();
    ~TWorkerPulseDecoder() override;

    double GetHighLevel() const noexcept;
    double GetLowLevel() const noexcept;
    void SetHighLevel(double value);
    void SetLowLevel(double value);

    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // The counter's empty result.
    TComPtr<IJXData> GetEmptyResult() override;

    TWorkerDetectEdges *DetectEdgesA() const noexcept { return FWorkerDetectEdgesA.Get(); }
    TWorkerDetectEdges *DetectEdgesB() const noexcept { return FWorkerDetectEdgesB.Get(); }
    TWorkerEdgesToCount *EdgesToCount() const noexcept { return FWorkerEdgesToCount.Get(); }

protected:
    // Exceptions of the inner workers pass out (a track that is not numeric data raises
    // EJXDUnsupportedInputData).
    void DoWork() override;

private:
    TComPtr<TWorkerDetectEdges> FWorkerDetectEdgesA;
    TComPtr<TWorkerDetectEdges> FWorkerDetectEdgesB;
    TComPtr<TWorkerSameIndexBase> FWorkerSameIndexBase;
    TComPtr<TWorkerEdgesToCount> FWorkerEdgesToCount;
};

} // namespace kelvara
