#pragma once

// The A and B tracks of an incremental encoder, for the pulse decoder's tests and benchmarks:
// a sequence of moves, each a number of steps in one direction (or a standstill), every step
// one change of one track. Moving forward, track A leads track B by a quarter period:
// (A, B) runs (0, 0), (1, 0), (1, 1), (0, 1); backward it runs the other way round. Written from
// the encoder's rules, sharing no code with the decoder.

#include <cstdint>
#include <vector>

namespace kelvara::test {

struct TQuadratureMove
{
    // Steps forward (positive) or backward (negative); 0 stands still.
    std::int64_t nSteps = 0;
    // Samples each step is held (for a standstill: samples it lasts).
    std::int64_t nSpacing = 1;
};

struct TQuadratureTracks
{
    std::vector<double> a;
    std::vector<double> b;
    // The encoder's position after each step, and the sample at which the step happens.
    std::vector<std::int64_t> positions;
    std::vector<std::int64_t> stepSamples;
};

// The tracks start at (0, 0), held for nLead samples, then make the moves in order.
inline TQuadratureTracks EncodeQuadrature(const std::vector<TQuadratureMove> &moves,
                                          std::int64_t nLead = 1,
                                          double dLowVolts = 0,
                                          double dHighVolts = 3.3)
{
    static constexpr bool LevelA[4] = {false, true, true, false};
    static constexpr bool LevelB[4] = {false, false, true, true};
    TQuadratureTracks tracks;
    int phase = 0;
    std::int64_t position = 0;
    auto hold = [&](std::int64_t samples) {
        for (std::int64_t k = 0; k < samples; ++k) {
            tracks.a.push_back(LevelA[phase] ? dHighVolts : dLowVolts);
            tracks.b.push_back(LevelB[phase] ? dHighVolts : dLowVolts);
        }
    };
    hold(nLead);
    for (const TQuadratureMove &move : moves) {
        if (move.nSteps == 0) {
            hold(move.nSpacing);
            continue;
        }
        const int direction = move.nSteps > 0 ? 1 : -1;
        for (std::int64_t s = 0; s < move.nSteps * direction; ++s) {
            phase = (phase + 4 + direction) % 4;
            position += direction;
            tracks.positions.push_back(position);
            tracks.stepSamples.push_back(static_cast<std::int64_t>(tracks.a.size()));
            hold(move.nSpacing);
        }
    }
    return tracks;
}

} // namespace kelvara::test
