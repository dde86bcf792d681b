#pragma once

#include <cstdint>
#include <vector>

namespace kelvara {

// The crossings collected for one estimate: the sample position of each (added in
// increasing order) and its kind as the caller reports it (True falling, False rising);
// the estimate reads only the positions.
struct TEdgeRec
{
    std::vector<std::int32_t> place;
    std::vector<bool> edge;
};

// The oscillator state of the last estimate. Entry k belongs to the interval between edge
// k and edge k + 1: its phase error as a fraction of the period in force before it, and the
// period estimate after it.
struct TDCO
{
    double periodTime = 0;
    std::vector<double> phaseDiff;
    std::vector<double> periodLog;
};

// A software phase-locked loop that estimates the bit period of an asynchronous serial line
// from the sample positions of its level changes: the period estimate is pulled towards each
// edge interval divided by the number of whole periods it spans, and the result is the mean
// of the estimates over the evaluated intervals. Intervals of one sample or less (noise) and
// intervals that round to no whole period are skipped and leave the estimate as it was.
// Plain object, owned by its user; any thread, one at a time.
class TPLL
{
public:
    void addEdge(std::int32_t place, bool edge);
    std::uint32_t getEdgeCount() const noexcept
    {
        return static_cast<std::uint32_t>(CANSignal.edge.size());
    }
    // The mean bit period in samples, starting from the period lowesNBits; 0 when no
    // interval could be evaluated (fewer than two edges, or only skipped intervals).
    double getFrequency(std::int32_t lowesNBits);
    // Forgets the edges; the oscillator state stays.
    void Clear() noexcept;

    const TDCO &Oscillator() const noexcept { return DCOProperties; }

private:
    TEdgeRec CANSignal;
    TDCO DCOProperties;
};

} // namespace kelvara
