// The derivative, clipping and gain/offset workers on 10^7 samples, each beside the plain
// loop that computes the same values in the same run (into fresh memory, as the workers write
// into new arrays): differences of Int16 into Int32 and of Float32 on a linear axis, clipping
// of Int16 on raw codes and of Float64, data already inside the limits against the min/max
// pass alone, and the gain/offset view on 10^3 and 10^7 samples.
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "processing/workers/TWorkerClipper.h"
#include "processing/workers/TWorkerDifferentiate.h"
#include "processing/workers/TWorkerGainOffset.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <malloc.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace kelvara;

constexpr std::int32_t SampleCount = 10'000'000;
constexpr double Delta = 1e-6;

// The initialiser runs for its side effect, before any benchmark starts. It asks malloc to serve
// blocks below 64 MiB from the heap and to keep up to 1 GiB free at its top, so that buffers
// released by one iteration can be reused by the next without new page faults. Results of 20 MB
// (Int16) and 40 MB (Int32, Float32) are below that threshold, the 80 MB of Float64 above it. The
// second mallopt is reached only if the first one returns 1.
const bool HeapKept = [] {
    return mallopt(M_MMAP_THRESHOLD, 64 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
}();

// One input vector per sample type, built on the first call and shared by the worker and the plain
// loop, so both read the same values. The seed is fixed.
template <class T>
const std::vector<T> &Samples()
{
    static const std::vector<T> values = [] {
        std::vector<T> v(SampleCount);
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> spread(-10000, 10000);
        for (T &x : v) {
            // The draws stay within ±10000, so the cast to Int16 cannot overflow; it cuts off the
            // fraction.
            x = static_cast<T>(spread(random));
        }
        return v;
    }();
    return values;
}

// Wraps the first count samples in a data object with a linear axis of step Delta. The count must
// not exceed SampleCount, because the raw pointer covers only that many elements.
template <class T>
TComPtr<IJXData> Record(std::int32_t count = SampleCount)
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
    axis->SetDelta(Delta);
    // Cuts the axis to the same count as the data that gets it as its base.
    axis->SetArray(axis->GetArray()->Slice(0, count));
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(TJXArray::CreateOfRaw(JXVarTypeOf<T>, Samples<T>().data(), count, 0));
    data->SetBase(axis);
    data->SetUnit(u"V");
    return data;
}

// The result is declared inside the loop, so its release is timed along with the Process call and
// no iteration holds the result of the one before. The same worker and input serve all iterations.
template <class W>
void RunWorker(benchmark::State &state, W *worker, IJXData *input)
{
    for (auto _ : state) {
        TComPtr<IJXData> result;
        worker->Process(result, input);
        benchmark::DoNotOptimize(result.Get());
    }
}

void DifferentiateInt16(benchmark::State &state)
{
    const TComPtr<IJXData> input = Record<std::int16_t>();
    TComPtr<TWorkerDifferentiate> worker = NewWorker<TWorkerDifferentiate>();
    RunWorker(state, worker.Get(), input.Get());
    // Free is called by hand after the loop, while the smart pointer still holds its reference.
    worker->Free();
}

void PlainDifferenceInt16(benchmark::State &state)
{
    const std::int16_t *x = Samples<std::int16_t>().data();
    for (auto _ : state) {
        // A plain new leaves the elements uninitialised, so no zeroing pass is added to the loop
        // being measured. N samples give N - 1 differences.
        std::unique_ptr<std::int32_t[]> y(new std::int32_t[SampleCount - 1]);
        for (std::int32_t i = 1; i < SampleCount; ++i) {
            // Differences need the wider type: the extreme Int16 codes 32767 and -32768 are 65535
            // apart.
            y[i - 1] = static_cast<std::int32_t>(x[i]) - static_cast<std::int32_t>(x[i - 1]);
        }
        benchmark::DoNotOptimize(y.get());
    }
}

void DifferentiateFloat32(benchmark::State &state)
{
    const TComPtr<IJXData> input = Record<float>();
    TComPtr<TWorkerDifferentiate> worker = NewWorker<TWorkerDifferentiate>();
    RunWorker(state, worker.Get(), input.Get());
    worker->Free();
}

void PlainDifferenceFloat32(benchmark::State &state)
{
    const float *x = Samples<float>().data();
    const double factor = 1 / Delta;
    for (auto _ : state) {
        std::unique_ptr<float[]> y(new float[SampleCount - 1]);
        for (std::int32_t i = 1; i < SampleCount; ++i) {
            // Subtracts and scales in double and rounds to float only once. With Delta 1e-6 the
            // factor is about 1e6, so a step of 0.5 between neighbours becomes about 500000.
            y[i - 1] = static_cast<float>(
                factor * (static_cast<double>(x[i]) - static_cast<double>(x[i - 1])));
        }
        benchmark::DoNotOptimize(y.get());
    }
}

// Int16 under a view of gain 0.5: the limits ±2500 fall on the raw codes ±5000.
void ClipInt16(benchmark::State &state)
{
    const TComPtr<IJXData> input =
        NewData<TJXDataScaler>(Record<std::int16_t>(), 0.5, 0, WideString(u"V"));
    TComPtr<TWorkerClipper> worker = NewWorker<TWorkerClipper>();
    // The limits apply to the scaled values: code 8000 reads as 4000 and is clipped to 2500, which
    // is code 5000. With codes spread evenly over ±10000 about half of the samples are clipped.
    worker->SetClipMin(-2500);
    worker->SetClipMax(2500);
    RunWorker(state, worker.Get(), input.Get());
    worker->Free();
}

void PlainClipInt16(benchmark::State &state)
{
    const std::int16_t *x = Samples<std::int16_t>().data();
    for (auto _ : state) {
        // The worker's first pass: is there anything to clip at all?
        double min = 0;
        double max = 0;
        // The record is built anew in each iteration, so its construction is timed too, whereas
        // MinMaxAlone builds it once ahead of its loop. The array pointer keeps the array alive
        // after the temporary record is gone.
        const TComPtr<IArrayNew> array = Record<std::int16_t>()->GetArray();
        ArrayMinMax(array.Get(), min, max);
        benchmark::DoNotOptimize(min + max);
        std::unique_ptr<std::int16_t[]> y(new std::int16_t[SampleCount]);
        for (std::int32_t i = 0; i < SampleCount; ++i) {
            std::int16_t v = x[i];
            // Both limits are written as selections with an unconditional store, a form that the
            // compiler can vectorise.
            v = v > 5000 ? std::int16_t{5000} : v;
            v = v < -5000 ? std::int16_t{-5000} : v;
            y[i] = v;
        }
        benchmark::DoNotOptimize(y.get());
    }
}

void ClipFloat64(benchmark::State &state)
{
    const TComPtr<IJXData> input = Record<double>();
    TComPtr<TWorkerClipper> worker = NewWorker<TWorkerClipper>();
    // No scaling view here: the limits ±5000 apply directly to the stored doubles and again cut
    // about half of them.
    worker->SetClipMin(-5000);
    worker->SetClipMax(5000);
    RunWorker(state, worker.Get(), input.Get());
    worker->Free();
}

void PlainClipFloat64(benchmark::State &state)
{
    const double *x = Samples<double>().data();
    for (auto _ : state) {
        double min = 0;
        double max = 0;
        const TComPtr<IArrayNew> array = Record<double>()->GetArray();
        ArrayMinMax(array.Get(), min, max);
        benchmark::DoNotOptimize(min + max);
        std::unique_ptr<double[]> y(new double[SampleCount]);
        for (std::int32_t i = 0; i < SampleCount; ++i) {
            double v = x[i];
            v = v > 5000 ? 5000 : v;
            v = v < -5000 ? -5000 : v;
            y[i] = v;
        }
        benchmark::DoNotOptimize(y.get());
    }
}

void ClipInside(benchmark::State &state)
{
    const TComPtr<IJXData> input = Record<std::int16_t>();
    TComPtr<TWorkerClipper> worker = NewWorker<TWorkerClipper>();
    // ±40000 lies outside everything an Int16 can hold, so no sample needs clipping; the time can
    // be set against MinMaxAlone.
    worker->SetClipMin(-40000);
    worker->SetClipMax(40000);
    RunWorker(state, worker.Get(), input.Get());
    worker->Free();
}

void MinMaxAlone(benchmark::State &state)
{
    const TComPtr<IArrayNew> array = Record<std::int16_t>()->GetArray();
    for (auto _ : state) {
        double min = 0;
        double max = 0;
        ArrayMinMax(array.Get(), min, max);
        // Using the sum keeps both results alive, so neither half of the search can be removed.
        benchmark::DoNotOptimize(min + max);
    }
}

void GainOffsetView(benchmark::State &state)
{
    // The count comes from the benchmark argument. Running 1 000 and 10^7 samples with the same
    // settings shows whether the time grows with the data.
    const TComPtr<IJXData> input = Record<double>(static_cast<std::int32_t>(state.range(0)));
    TComPtr<TWorkerGainOffset> worker = NewWorker<TWorkerGainOffset>();
    worker->SetGain(2);
    worker->SetInputOffset(1);
    RunWorker(state, worker.Get(), input.Get());
    worker->Free();
}

// Each worker is registered directly before its plain loop, so the two appear next to each other
// in the report.
BENCHMARK(DifferentiateInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainDifferenceInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(DifferentiateFloat32)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainDifferenceFloat32)->Unit(benchmark::kMillisecond);
BENCHMARK(ClipInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainClipInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(ClipFloat64)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainClipFloat64)->Unit(benchmark::kMillisecond);
BENCHMARK(ClipInside)->Unit(benchmark::kMillisecond);
BENCHMARK(MinMaxAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(GainOffsetView)->Arg(1'000)->Arg(SampleCount)->Unit(benchmark::kMicrosecond);

} // namespace
