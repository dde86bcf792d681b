#pragma once

// A clock line and a data line as a synchronous serial link drives them, for the decoder tests
// and benchmarks: words of seeded random bits, each bit one clock period that starts at the
// clock's idle level and turns to the active level half way (by the duty), with idle gaps of
// seeded length between words. The data line changes where a bit starts (the clock's return to
// its idle level, the "change" edge) and is read where the clock leaves its idle level (the
// "sample" edge): rising for a clock idling low, falling for one idling high. Written from the
// link's rules, sharing no code with the decoders.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kelvara::test {

struct TClockedLineSettings
{
    double dSampleRate = 10e6;
    double dClockRate = 1e6;
    // Share of a clock period at the active level.
    double dDuty = 0.5;
    bool bClockIdlesHigh = false;
    int nWords = 4;
    int nBitsPerWord = 8;
    // Idle samples before the first word and between words: seeded in [min, max].
    int nIdleMin = 10;
    int nIdleMax = 40;
    double dLowVolts = 0;
    double dHighVolts = 3.3;
    std::uint64_t nSeed = 1;
};

struct TClockedLines
{
    std::vector<double> clock;
    std::vector<double> data;
    // The bits sent, in order, and the sample at which each is read (the sample edge).
    std::vector<bool> bits;
    std::vector<std::int64_t> samplePositions;
};

inline TClockedLines EncodeClockedLines(const TClockedLineSettings &s)
{
    std::mt19937_64 random(s.nSeed);
    std::uniform_int_distribution<int> idle(s.nIdleMin, std::max(s.nIdleMin, s.nIdleMax));
    const double period = s.dSampleRate / s.dClockRate;
    const auto activeLength = std::max<std::int64_t>(1, std::llround(period * s.dDuty));
    const auto idleLength = std::max<std::int64_t>(1, std::llround(period) - activeLength);
    TClockedLines lines;
    const double idleVolts = s.bClockIdlesHigh ? s.dHighVolts : s.dLowVolts;
    const double activeVolts = s.bClockIdlesHigh ? s.dLowVolts : s.dHighVolts;
    bool level = false;
    auto put = [&](std::int64_t count, double clock) {
        for (std::int64_t k = 0; k < count; ++k) {
            lines.clock.push_back(clock);
            lines.data.push_back(level ? s.dHighVolts : s.dLowVolts);
        }
    };
    for (int w = 0; w < s.nWords; ++w) {
        put(idle(random), idleVolts);
        for (int b = 0; b < s.nBitsPerWord; ++b) {
            level = (random() & 1u) != 0;
            put(idleLength, idleVolts);
            lines.bits.push_back(level);
            lines.samplePositions.push_back(static_cast<std::int64_t>(lines.clock.size()));
            put(activeLength, activeVolts);
        }
    }
    put(idle(random), idleVolts);
    return lines;
}

} // namespace kelvara::test
