/*
 * Benchmarks ComputeStdMeasurementValues on one synthetic record and checks some of its results
 * while doing so. Record() builds the samples once, BenchRecord() describes them to the
 * computation, and Reference() reads the same array directly. The three benchmark functions differ
 * only in the work mask and the sample range they hand to Compare(), which runs both sides, times
 * them and aborts the program on a mismatch. For a fair ratio, the range given to the reference
 * must be the one that the parameters select for the computation.
 */
#include "common/SampleRoutines.h"
#include "display/graph/core/StdMeasurementComputation.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

// The standard measurements of a record against plain scalar loops that follow the steps of
// the computation literally (extremes, sums, variance pass, edge walk, rise, fall, slew).
// Each row times the computation and its reference alternately in every iteration; the
// counter "ratio" is computation time over reference time.

namespace {

using namespace kelvara;

constexpr std::int64_t RecordSize = 10'000'000;
constexpr double SampleFrequency = 1e6;

// A square wave of 1000 periods with noise; touched once so that no page faults are timed.
const std::vector<double> &Record()
{
    // Built on the first call and kept until the program ends, so the pointer that BenchRecord()
    // hands out stays valid. The fixed seed gives every row the same samples.
    static const std::vector<double> x = [] {
        std::vector<double> samples(RecordSize);
        std::mt19937_64 random(7);
        std::normal_distribution<double> noise(0, 0.05);
        // 10,000 samples a period, which is 100 Hz at 1 MHz; the first 3,000 are high and the
        // other 7,000 low.
        const std::int64_t period = RecordSize / 1000;
        for (std::int64_t i = 0; i < RecordSize; ++i) {
            samples[i] = (i % period < period * 3 / 10 ? 1.0 : -1.0) + noise(random);
        }
        return samples;
    }();
    return x;
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A field stays NaN unless the mask selects the pass that sets it.
struct TReference
{
    double Min = NaN, Max = NaN, Sum = NaN, SumOfSquares = NaN, Variance = NaN;
    double Frequency = NaN, DutyCycle = NaN, Counts = NaN, Rise = NaN, Fall = NaN, Slew = NaN;
};

// The plain loops, selected by the same work flags.
TReference Reference(const double *x, std::int64_t first, std::int64_t last, std::uint32_t mask)
{
    TReference r;
    const double n = static_cast<double>(last - first + 1);
    // This mask contains all bits of the edge, rise and fall masks below, so Min and Max are set
    // before those passes read them. A bit added there must be added here too.
    if (mask & 0x3E774180) {
        double mn = x[first];
        double mx = mn;
        std::int64_t maxIndex = first;
        for (std::int64_t i = first; i <= last; ++i) {
            if (x[i] < mn) {
                mn = x[i];
            } else if (x[i] > mx) {
                mx = x[i];
                maxIndex = i;
            }
        }
        r.Min = mn;
        r.Max = mx;
        // Keeps the index tracking in the timed work, although nothing else reads it.
        benchmark::DoNotOptimize(maxIndex);
    }
    // Includes the variance bit 0x1000, because the variance pass takes its mean from Sum.
    if (mask & 0x01801C00) {
        double s = 0;
        double s2 = 0;
        for (std::int64_t i = first; i <= last; ++i) {
            s += x[i];
            s2 += x[i] * x[i];
        }
        r.Sum = s;
        r.SumOfSquares = s2;
    }
    if (mask & 0x1000) {
        const double mean = r.Sum / n;
        double v = 0;
        for (std::int64_t i = first; i <= last; ++i) {
            v += (x[i] - mean) * (x[i] - mean);
        }
        r.Variance = v / (n - 1);
    }
    if (mask & 0x3E034000) {
        const double mid = (r.Min + r.Max) / 2;
        // Half the width of the hysteresis band, with a floor for nearly flat signals. Extremes of
        // -1 and 1 give mid 0 and thresholds -0.4 and 0.4.
        const double h = std::max(0.2 * (r.Max - r.Min), 0.001);
        const double tl = mid - h;
        const double th = mid + h;
        std::int64_t p = first;
        while (p <= last && !(x[p] < tl || x[p] > th)) {
            ++p;
        }
        const bool low = x[p] < tl;
        // s becomes the first crossing of mid after a sample clearly outside the band; periods are
        // counted from there.
        std::int64_t s = p + 1;
        while (s <= last && (low ? x[s] < mid : x[s] > mid)) {
            ++s;
        }
        std::int64_t c = 0, rising = s, falling = s, highs = 0;
        // True when the signal has just dropped through mid at s, so the next edge to look for is
        // a rising one.
        bool below = x[s - 1] > mid;
        for (;;) {
            std::int64_t i = below ? falling : rising;
            // The signal must first pass the far threshold before a return through mid counts as
            // an edge, so noise around mid adds none.
            while (i <= last && (below ? x[i] > tl : x[i] < th)) {
                ++i;
            }
            std::int64_t j = i + 1;
            while (j <= last && (below ? x[j] < mid : x[j] > mid)) {
                ++j;
            }
            if (j > last) {
                break;
            }
            ++c;
            if (below) {
                highs += falling - rising;
                rising = j;
            } else {
                falling = j;
            }
            below = !below;
        }
        r.Counts = static_cast<double>(c / 2);
        // With an even number of edges after s the last one completes a period; with an odd number
        // it is half a period too far, so the earlier edge is taken. In the full record s is 3,000
        // and 1,998 edges follow, the last at 9,993,000: 999 periods over 9,990,000 samples, or
        // 100 Hz.
        const std::int64_t e = c % 2 == 0 ? std::max(rising, falling) : std::min(rising, falling);
        r.Frequency = SampleFrequency * r.Counts / static_cast<double>(e - s);
        r.DutyCycle = 100 * static_cast<double>(highs) / static_cast<double>(e - s);
    }
    const double l10 = r.Min + 0.1 * (r.Max - r.Min);
    const double l90 = r.Max - 0.1 * (r.Max - r.Min);
    // The largest value means that no edge was found, so it loses the comparison in the slew step.
    std::int64_t risingEdge = std::numeric_limits<std::int64_t>::max();
    std::int64_t fallingEdge = risingEdge;
    if (mask & 0x500000) {
        std::int64_t a = first;
        while (a <= last && !(x[a] < l10)) {
            ++a;
        }
        while (a <= last) {
            std::int64_t b = a + 1;
            while (b <= last && x[b] < l10) {
                ++b;
            }
            // Ends the outer loop unless the signal falls back below l10 before reaching l90, in
            // which case the search restarts there. Only the first complete rise is measured.
            a = last + 1;
            // Starts after b, so a jump within one sample still counts as one sample interval, and
            // Rise is never zero.
            for (std::int64_t i = b + 1; i <= last; ++i) {
                if (x[i] >= l90) {
                    r.Rise = static_cast<double>(i - b) / SampleFrequency;
                    risingEdge = b;
                    break;
                }
                if (x[i] < l10) {
                    a = i;
                    break;
                }
            }
        }
    }
    // The mirror image of the rise search, from above l90 down to l10.
    if (mask & 0x600000) {
        std::int64_t a = first;
        while (a <= last && !(x[a] > l90)) {
            ++a;
        }
        while (a <= last) {
            std::int64_t b = a + 1;
            while (b <= last && x[b] > l90) {
                ++b;
            }
            a = last + 1;
            for (std::int64_t i = b + 1; i <= last; ++i) {
                if (x[i] <= l10) {
                    r.Fall = static_cast<double>(i - b) / SampleFrequency;
                    fallingEdge = b;
                    break;
                }
                if (x[i] > l90) {
                    a = i;
                    break;
                }
            }
        }
    }
    if (mask & 0x400000) {
        // The earlier edge decides; a falling one gives a negative rate. With neither edge found,
        // Fall is still NaN and so is the result.
        r.Slew = risingEdge < fallingEdge ? (l90 - l10) / r.Rise : (l10 - l90) / r.Fall;
    }
    return r;
}

TMeasurementRecord BenchRecord()
{
    TMeasurementRecord record;
    record.Samples = Record().data();
    record.DataSize = RecordSize;
    record.SampleFrequency = SampleFrequency;
    record.DataTypeSI = dtFloat64;
    record.Unit = u"V";
    record.MinVal = -2;
    record.MaxVal = 2;
    return record;
}

void Check(bool same, const char *what)
{
    // A NaN on either side makes the callers' comparisons false, so it ends up here as well.
    if (!same) {
        std::fprintf(stderr, "computation and reference differ: %s\n", what);
        std::abort();
    }
}

// Times the computation with mask over params' range against the reference over first..last.
void Compare(benchmark::State &state,
             std::uint32_t mask,
             const TMeasurementParams &params,
             std::int64_t first,
             std::int64_t last)
{
    // Also creates the samples on first use, before any clock is read.
    const TMeasurementRecord record = BenchRecord();
    using Clock = std::chrono::steady_clock;
    double computation = 0;
    double reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TStdMeasurementResults r = ComputeStdMeasurementValues(record, params, mask);
        benchmark::DoNotOptimize(r);
        const auto t1 = Clock::now();
        TReference ref = Reference(Record().data(), first, last, mask);
        benchmark::DoNotOptimize(ref);
        const auto t2 = Clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        computation += seconds;
        reference += std::chrono::duration<double>(t2 - t1).count();
        // The rows use manual time, so the reported time is that of the computation alone, without
        // the reference or the checks.
        state.SetIterationTime(seconds);
        if (mask & 0x100) {
            Check(r.Max == ref.Max, "Max");
        }
        if (mask & 0x1000) {
            // Rounding depends on the order of the additions, hence a relative tolerance here,
            // while the other checks demand equality.
            Check(std::fabs(r.Variance - ref.Variance) <= 1e-12 * ref.Variance, "Variance");
        }
        if (mask & 0x4000) {
            Check(r.Frequency == ref.Frequency, "Frequency");
        }
        if (mask & 0x400000) {
            Check(r.SlewRate == ref.Slew, "SlewRate");
        }
    }
    state.counters["ms"] = 1000 * computation / static_cast<double>(state.iterations());
    state.counters["ref_ms"] = 1000 * reference / static_cast<double>(state.iterations());
    state.counters["ratio"] = reference > 0 ? computation / reference : 0;
}

// Every member of the time domain.
void BM_AllMembers(benchmark::State &state)
{
    Compare(state, StdMeasurementsWorkMask(StdMeasurementsOfDomain[0]), {}, 0, RecordSize - 1);
}
BENCHMARK(BM_AllMembers)->UseManualTime()->Unit(benchmark::kMillisecond);

// A cursor range of 10^5 samples in the middle of the record.
void BM_CursorRange(benchmark::State &state)
{
    TMeasurementParams params;
    params.UseSubRange = true;
    const double length = static_cast<double>(RecordSize) / SampleFrequency;
    // The record lasts 10 s, so the range runs from 5 s to 5.1 s, about ten periods.
    params.MinVal = length / 2;
    params.MaxVal = length / 2 + 1e5 / SampleFrequency;
    // Turns the times into sample indices once, so that the reference loops cover the range this
    // function reports.
    const TMeasurementSampleRange range = MeasurementSampleRange(BenchRecord(), params);
    Compare(state,
            StdMeasurementsWorkMask(StdMeasurementsOfDomain[0]),
            params,
            range.First,
            range.Last);
}
BENCHMARK(BM_CursorRange)->UseManualTime()->Unit(benchmark::kMillisecond);

// One member at a time.
void BM_Member(benchmark::State &state)
{
    const auto m = static_cast<TStdMeasurement>(state.range(0));
    Compare(state, StdMeasurementWorkMasks[static_cast<std::size_t>(m)], {}, 0, RecordSize - 1);
}
// Both ends are included, giving 23 rows; each argument is the enum value and also the index into
// the mask table.
BENCHMARK(BM_Member)->DenseRange(7, 29)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
