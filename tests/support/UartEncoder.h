#pragma once

// One asynchronous serial line for the UART analyser's tests and benchmarks: characters go
// out as frames of a start bit, the data bits (least significant first), an optional parity
// bit (odd, even, mark or space) and one or two stop bits, at a bit rate that may be off by
// a given fraction, with idle stretches before the first character, between characters and
// after the last. Normal polarity idles at the low level and sends the start bit high (as on
// an RS-232 line); inverted polarity the reverse. Written from the line rules, sharing no
// code with the decoder.

#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvara::test {

struct TUartSettings
{
    double dSampleRate = 1e6;
    double dBitRate = 10000;
    // The bit rate actually sent is dBitRate * (1 + dRateError).
    double dRateError = 0;
    int nDataBits = 8;
    // 0 none, 1 odd, 2 even, 3 mark, 4 space.
    int nParity = 0;
    int nStopBits = 1;
    bool bInverted = false;
    // Idle samples before the first character, between characters and after the last.
    std::int64_t nIdleBefore = 150;
    std::int64_t nGap = 0;
    std::int64_t nIdleAfter = 100;
    double dLowVolts = -5;
    double dHighVolts = 5;
};

// The frame bits of one character, start bit first, as logic levels (1 = idle/mark).
inline std::vector<int> UartFrameBits(const TUartSettings &s, std::uint32_t value)
{
    std::vector<int> bits{0};
    int ones = 0;
    for (int k = 0; k < s.nDataBits; ++k) {
        const int bit = static_cast<int>((value >> k) & 1u);
        ones += bit;
        bits.push_back(bit);
    }
    switch (s.nParity) {
    case 1:
        bits.push_back(ones % 2 == 0 ? 1 : 0);
        break;
    case 2:
        bits.push_back(ones % 2);
        break;
    case 3:
        bits.push_back(1);
        break;
    case 4:
        bits.push_back(0);
        break;
    default:
        break;
    }
    for (int k = 0; k < s.nStopBits; ++k) {
        bits.push_back(1);
    }
    return bits;
}

// The samples of a line that sends `frames`, each a list of logic levels (see UartFrameBits).
inline std::vector<double> EncodeUartFrames(const TUartSettings &s,
                                            const std::vector<std::vector<int>> &frames)
{
    // Normal polarity: a 1 (idle) is the low level.
    const double one = s.bInverted ? s.dHighVolts : s.dLowVolts;
    const double zero = s.bInverted ? s.dLowVolts : s.dHighVolts;
    const double samplesPerBit = s.dSampleRate / (s.dBitRate * (1 + s.dRateError));
    std::vector<double> samples(static_cast<std::size_t>(s.nIdleBefore), one);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        if (f > 0) {
            samples.insert(samples.end(), static_cast<std::size_t>(s.nGap), one);
        }
        const std::vector<int> &bits = frames[f];
        const auto length =
            static_cast<std::int64_t>(std::ceil(samplesPerBit * static_cast<double>(bits.size())));
        for (std::int64_t k = 0; k < length; ++k) {
            const auto bit = static_cast<std::size_t>(static_cast<double>(k) / samplesPerBit);
            samples.push_back(bit < bits.size() && bits[bit] == 0 ? zero : one);
        }
    }
    samples.insert(samples.end(), static_cast<std::size_t>(s.nIdleAfter), one);
    return samples;
}

// The samples of a line that sends the characters `values` (cut to the data bits).
inline std::vector<double> EncodeUart(const TUartSettings &s,
                                      const std::vector<std::uint32_t> &values)
{
    std::vector<std::vector<int>> frames;
    for (const std::uint32_t value : values) {
        frames.push_back(UartFrameBits(s, value));
    }
    return EncodeUartFrames(s, frames);
}

} // namespace kelvara::test
