#pragma once

// A bit or level timeline rendered into samples for the decoder tests and benchmarks: any
// sample rate (fractional samples per bit), a transmitter clock that runs off, a phase, a
// linear rise over k samples and Gaussian noise from a fixed seed; as Float64, Float32 or
// Int8/Int16 codes under a gain/offset view, over a linear time axis in seconds (start 0,
// continuous). Shares no code with the decoders.

#include "data/arrays/TJXArray.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kelvara::test {

struct TRenderSettings
{
    double dSampleRate = 10e6;
    double dBitRate = 500e3;
    // Relative error of the transmitter's clock: bits last (1 + error) / bit rate.
    double dClockError = 0;
    // Time of the first bit's start, seconds.
    double dPhase = 0;
    // A transition runs linearly over this many samples (0 or 1: a step).
    int nRiseSamples = 0;
    // Standard deviation of added Gaussian noise, in volts.
    double dNoise = 0;
    std::uint64_t nSeed = 1;
    // Volts of the high (dominant: CAN_H − CAN_L) and the low (recessive) level.
    double dDominant = 2.0;
    double dRecessive = 0.0;
};

// Levels (true = recessive) to volts; the sample count is bits × samples per bit, rounded.
inline std::vector<double> RenderLevels(const std::vector<bool> &bits, const TRenderSettings &s)
{
    const double bitTime = (1 + s.dClockError) / s.dBitRate;
    const auto count = static_cast<std::size_t>(
        std::llround(static_cast<double>(bits.size()) * s.dSampleRate / s.dBitRate));
    std::vector<double> v(count);
    double from = s.dRecessive;
    double to = s.dRecessive;
    std::size_t edge = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / s.dSampleRate - s.dPhase;
        const auto bit = t < 0 ? -1 : static_cast<long long>(std::floor(t / bitTime));
        const bool recessive = bit < 0 || static_cast<std::size_t>(bit) >= bits.size()
                                   ? true
                                   : bits[static_cast<std::size_t>(bit)];
        const double level = recessive ? s.dRecessive : s.dDominant;
        if (level != to) {
            from = i == 0 ? level : v[i - 1];
            to = level;
            edge = i;
        }
        if (s.nRiseSamples > 1 && i - edge < static_cast<std::size_t>(s.nRiseSamples)) {
            v[i] = from + (to - from) * static_cast<double>(i - edge + 1) / s.nRiseSamples;
        } else {
            v[i] = to;
        }
    }
    if (s.dNoise > 0) {
        std::mt19937_64 random(s.nSeed);
        std::normal_distribution<double> noise(0.0, s.dNoise);
        for (double &x : v) {
            x += noise(random);
        }
    }
    return v;
}

// Numeric data of element type T over a linear axis in seconds, with the flags.
template <class T>
TComPtr<IJXData> SampleRecord(const std::vector<T> &values, double dSampleRate, std::uint32_t flags)
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetStart(0);
    axis->SetDelta(1 / dSampleRate);
    axis->SetUnit(u"s");
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(TJXArray::CreateOfRaw(
        JXVarTypeOf<T>, values.data(), static_cast<std::int32_t>(values.size()), 0));
    data->SetBase(axis);
    data->SetUnit(u"V");
    data->SetFlags(flags);
    return data;
}

inline TComPtr<IJXData> Float64Record(const std::vector<double> &volts, double rate, std::uint32_t flags)
{
    return SampleRecord(volts, rate, flags);
}

inline TComPtr<IJXData> Float32Record(const std::vector<double> &volts, double rate, std::uint32_t flags)
{
    return SampleRecord(std::vector<float>(volts.begin(), volts.end()), rate, flags);
}

// Integer codes (volts − offset) / gain, rounded and held to T, under a view with that gain
// and offset.
template <class T>
TComPtr<IJXData> CodeRecord(
    const std::vector<double> &volts, double rate, std::uint32_t flags, double gain, double offset = 0)
{
    std::vector<T> codes(volts.size());
    for (std::size_t i = 0; i < volts.size(); ++i) {
        const double c = std::nearbyint((volts[i] - offset) / gain);
        codes[i] = static_cast<T>(std::fmax(std::numeric_limits<T>::min(),
                                            std::fmin(std::numeric_limits<T>::max(), c)));
    }
    return NewData<TJXDataScaler>(SampleRecord(codes, rate, flags), gain, offset, WideString(u"V"));
}

} // namespace kelvara::test
