#pragma once

// A clock line and one data line of an SPI bus, for the decoder tests and benchmarks: given
// words go out in bursts, bit by bit in the chosen order, one clock period per bit, with idle
// stretches (clock at its idle level) before and after every burst. The mode sets the clock's
// idle level (modes 2 and 3 idle high) and the edge at which the data line changes: in modes 0
// and 2 where a bit period starts (the clock's return to idle, the first half of the period
// idle), in modes 1 and 3 at the clock's leaving idle (the first half active), so that the
// data is stable at the other edge, the one the mode samples. Built on the clocked-line
// settings and results; written from the bus rules, sharing no code with the decoder.

#include "support/ClockedLineEncoder.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvara::test {

struct TSpiSettings
{
    double dSampleRate = 10e6;
    double dClockRate = 1e6;
    int nMode = 0;
    int nWordSize = 8;
    bool bLSBFirst = false;
    int nWordsPerBurst = 16;
    // Samples with the clock idle before the first burst, between bursts and after the last.
    int nIdle = 50;
    double dLowVolts = 0;
    double dHighVolts = 3.3;
};

struct TSpiCapture : TClockedLines
{
    // The words sent and the sample at which each one's first bit is read.
    std::vector<std::uint32_t> words;
    std::vector<std::int64_t> wordStarts;
};

// Every value is cut to the word size.
inline TSpiCapture EncodeSpi(const TSpiSettings &s, const std::vector<std::uint32_t> &values)
{
    const auto period = std::llround(s.dSampleRate / s.dClockRate);
    const std::int64_t firstHalf = period / 2;
    const bool bIdleHigh = s.nMode >= 2;
    const bool bChangeAtPeriodStart = s.nMode == 0 || s.nMode == 2;
    const double idleVolts = bIdleHigh ? s.dHighVolts : s.dLowVolts;
    const double activeVolts = bIdleHigh ? s.dLowVolts : s.dHighVolts;
    const std::uint32_t mask = s.nWordSize >= 32 ? 0xFFFFFFFFu : (1u << s.nWordSize) - 1;
    TSpiCapture capture;
    bool level = false;
    auto put = [&](std::int64_t count, double clock) {
        for (std::int64_t k = 0; k < count; ++k) {
            capture.clock.push_back(clock);
            capture.data.push_back(level ? s.dHighVolts : s.dLowVolts);
        }
    };
    put(s.nIdle, idleVolts);
    for (std::size_t w = 0; w < values.size(); ++w) {
        const std::uint32_t word = values[w] & mask;
        capture.words.push_back(word);
        for (int b = 0; b < s.nWordSize; ++b) {
            const int bit = s.bLSBFirst ? b : s.nWordSize - 1 - b;
            level = ((word >> bit) & 1u) != 0;
            capture.bits.push_back(level);
            // The sampled edge lies half way through the period in both phases.
            const auto sampleAt = static_cast<std::int64_t>(capture.clock.size()) + firstHalf;
            capture.samplePositions.push_back(sampleAt);
            if (b == 0) {
                capture.wordStarts.push_back(sampleAt);
            }
            put(firstHalf, bChangeAtPeriodStart ? idleVolts : activeVolts);
            put(period - firstHalf, bChangeAtPeriodStart ? activeVolts : idleVolts);
        }
        if ((w + 1) % static_cast<std::size_t>(s.nWordsPerBurst) == 0 || w + 1 == values.size()) {
            put(s.nIdle, idleVolts);
        }
    }
    return capture;
}

} // namespace kelvara::test
