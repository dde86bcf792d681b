/*
 * Works out what one call should leave: samples, stored elements, end phase and generator state.
 * Generate first settles the limits, then fills a block that lies wholly at or beyond one of them
 * and returns early; otherwise it computes the samples by signal type and sends them through the
 * output stage. Floating-point results depend on the order of operations, so regrouping a sum can
 * change the last bits.
 */
#pragma once

// A plain transcription of the sample routine: scalar loops, buffers pass by pass for the
// sine, std::cos, a sequential generator. The tests hold the routine against it.

#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "synthesis/SignalGeneratorRawTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace kelvara::reference {

struct TSettings
{
    TSoftGeneratorSignalType type = sgstSine;
    // Gain on the modulation samples; without them, the change of the increment from one sample to
    // the next.
    double slope = 0.0;
    double increment = 0.0;
    double amplitude = 1.0;
    double offset = 0.0;
    // The share of a period in which the signal rises or, for the square, is high.
    double symmetry = 0.5;
    // Full width of the added noise. The sine centres it on the offset, while triangle and square
    // add it upward from their value.
    double noise = 0.0;
};

struct TResult
{
    // Left empty when the block was filled.
    std::vector<double> values; // before the output stage
    std::vector<double> stored; // the stored elements, as doubles
    // Radians for the sine, periods for triangle and square; not wrapped into one period.
    double phase = 0.0;
    double rangeMin = 0.0;
    double rangeMax = 0.0;
    std::uint32_t state = 0; // the generator after the block
    bool filled = false;
};

// From 2^52 on a double has no fraction bits, so the answer is 0, as for infinities and NaN.
// Negative values wrap upward: -0.25 gives 0.75.
inline double Frac(double x)
{
    if (!std::isfinite(x) || std::fabs(x) >= 0x1p52) {
        return 0.0;
    }
    return x - std::floor(x);
}

class TDraws
{
public:
    explicit TDraws(std::uint32_t state)
        : FState(state)
    {}
    double Next()
    {
        // Unsigned arithmetic wraps at 2^32, the generator's modulus. The state steps before it is
        // used, so state 0 first yields 1 / 2^32.
        FState = FState * 134775813u + 1u;
        return FState / 4294967296.0;
    }
    std::uint32_t FState;
};

// `input` holds the modulation samples as doubles; nullopt means none. `state` is the
// generator's state on entry.
template <typename TOutput>
TResult Generate(const std::optional<std::vector<double>> &input,
                 int count,
                 double rangeMin,
                 double rangeMax,
                 const TSettings &s,
                 double phase,
                 std::uint32_t state)
{
    TResult result;
    result.rangeMin = rangeMin;
    result.rangeMax = rangeMax;
    result.phase = phase;
    result.state = state;
    constexpr bool integer = std::is_integral_v<TOutput>;
    double lo = 0.0;
    double hi = 0.0;
    bool limited = true;
    if constexpr (integer) {
        const double typeLo = static_cast<double>(std::numeric_limits<TOutput>::min());
        const double typeHi = static_cast<double>(std::numeric_limits<TOutput>::max());
        auto limit = [&](double x) { return x < typeLo ? typeLo : x > typeHi ? typeHi : x; };
        lo = typeLo;
        hi = typeHi;
        // Two zeros mean the whole range of the type. Other ends are rounded inward, so -1.5..2.5
        // becomes -1..2, and are then held within the type.
        if (!(rangeMin == 0.0 && rangeMax == 0.0)) {
            lo = limit(std::ceil(rangeMin));
            hi = limit(std::floor(rangeMax));
            result.rangeMin = lo;
            result.rangeMax = hi;
        }
    } else {
        lo = static_cast<TOutput>(rangeMin);
        hi = static_cast<TOutput>(rangeMax);
        limited = !(lo == 0.0 && hi == 0.0);
    }
    const double a = s.amplitude;
    const double o = s.offset;
    const double n = s.noise;
    auto store = [&](double v) {
        if constexpr (integer) {
            double whole = std::nearbyint(v);
            if (whole < lo) {
                whole = lo;
            } else if (whole > hi) {
                whole = hi;
            }
            return whole;
        } else {
            if (limited) {
                if (lo > v) {
                    v = lo;
                } else if (v > hi) {
                    v = hi;
                }
            }
            return static_cast<double>(static_cast<TOutput>(v));
        }
    };
    // Offset 10, amplitude 1 and noise 2 cannot go below 7, so an upper end of 5 makes every
    // element 5. A fill draws nothing, so phase and state stay as they came in.
    if (limited) {
        // The fill stores the range end itself, unclamped also when the range is reversed.
        if ((o - std::fabs(a)) - std::fabs(n) >= hi) {
            result.stored.assign(count, hi);
            result.filled = true;
            return result;
        }
        if (lo >= (o + std::fabs(a)) + std::fabs(n)) {
            result.stored.assign(count, lo);
            result.filled = true;
            return result;
        }
    }
    TDraws draws(state);
    const double b = s.increment;
    const double half = s.slope * 0.5;
    const double sym = s.symmetry;
    auto position = [&](int i, double &phi) {
        if (input) {
            // The step is added before the position is read, so the first sample already includes
            // its own modulation. Without input, phi stays fixed and the position comes from i
            // directly.
            phi = phi + (b + s.slope * (*input)[i]);
            return Frac(phi);
        }
        return Frac(i * (b + i * half) + phi);
    };
    std::vector<double> values(count);
    switch (s.type) {
    case sgstTriangle: {
        // Half the rising part is added so that phase 0 starts at the offset, going up: with
        // symmetry 0.5, p is 0.25 and the value is (o - a) + 0.25 * 4a = o.
        double phi = phase + sym * 0.5;
        const double low = o - a;
        const double rise = sym > 0 ? a * 2 / sym : 0.0;
        const double fall = 1 > sym ? a * 2 / (1 - sym) : 0.0;
        // Extends the falling line back to p = 0, so that it passes o + a at p = sym and reaches o
        // - a at p = 1.
        const double top = (o + a) + sym * fall;
        for (int i = 0; i < count; ++i) {
            const double p = position(i, phi);
            values[i] = sym > p ? low + p * rise : top - p * fall;
            // Without noise nothing is drawn and the generator state stays put, unlike in the
            // sine, which draws for each sample even then.
            if (n != 0) {
                values[i] = values[i] + draws.Next() * n;
            }
        }
        if (!input) {
            phi = phi + (b + half * count) * count;
        }
        result.phase = phi - sym * 0.5;
        break;
    }
    case sgstSquare: {
        double phi = phase;
        for (int i = 0; i < count; ++i) {
            const double p = position(i, phi);
            values[i] = sym > p ? o + a : o - a;
            if (n != 0) {
                values[i] = values[i] + draws.Next() * n;
            }
        }
        if (!input) {
            phi = phi + (b + half * count) * count;
        }
        result.phase = phi;
        break;
    }
    case sgstNoise:
        for (int i = 0; i < count; ++i) {
            values[i] = (o - a) + draws.Next() * (a * 2);
        }
        break;
    case sgstSine: {
        const double pi = 3.141592653589793;
        const double t = 1 - sym;
        // The cosine falls over the first 1 - sym of a period, angle 0 to pi, and rises over the
        // rest, pi to 2 pi. The constant k joins both parts at pi.
        const double u = t != 0 ? pi / t : 0.0;
        const double v = sym != 0 ? pi / sym : 0.0;
        const double k = pi - t * v;
        // Turns radians into periods and moves phase 0 to the middle of the rise. The added whole
        // period drops out in Frac and is taken off again at the end.
        double p = phase * 0.15915494309189535 - sym * 0.5 + 1;
        const double shifted = o - n * 0.5;
        std::vector<double> x(count);
        std::vector<double> w(count);
        for (int i = 0; i < count; ++i) {
            x[i] = i;
        }
        if (input) {
            for (int i = 0; i < count; ++i) {
                // A slope of 0 gives exactly 0 even where a sample is infinite or NaN, which a
                // product would turn into NaN.
                w[i] = s.slope != 0 ? (*input)[i] * s.slope : 0.0;
            }
            for (int i = 0; i < count; ++i) {
                w[i] = w[i] + b;
            }
            for (int i = 0; i < count; ++i) {
                p = p + w[i];
                w[i] = p;
            }
        } else {
            for (int i = 0; i < count; ++i) {
                w[i] = half != 0 ? x[i] * half : 0.0;
            }
            for (int i = 0; i < count; ++i) {
                w[i] = w[i] + b;
            }
            for (int i = 0; i < count; ++i) {
                w[i] = w[i] * x[i];
            }
            for (int i = 0; i < count; ++i) {
                w[i] = w[i] + p;
            }
        }
        for (int i = 0; i < count; ++i) {
            w[i] = Frac(w[i]);
        }
        for (int i = 0; i < count; ++i) {
            w[i] = t > w[i] ? w[i] * u : k + w[i] * v;
        }
        for (int i = 0; i < count; ++i) {
            w[i] = std::cos(w[i]);
        }
        if (a != 1) {
            for (int i = 0; i < count; ++i) {
                w[i] = w[i] * a;
            }
        }
        if (shifted != 0) {
            for (int i = 0; i < count; ++i) {
                w[i] = w[i] + shifted;
            }
        }
        for (int i = 0; i < count; ++i) {
            values[i] = w[i] + draws.Next() * n;
        }
        // An empty block keeps its phase bit for bit, without the trip through periods and back.
        if (count > 0) {
            result.phase = input ? (p + sym * 0.5 - 1) * 6.283185307179586
                                 : phase + (b + half * count) * count * 6.283185307179586;
        }
        break;
    }
    }
    result.values = values;
    for (double value : values) {
        result.stored.push_back(store(value));
    }
    result.state = draws.FState;
    return result;
}

} // namespace kelvara::reference
