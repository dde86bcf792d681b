// The older processing blocks on 10^7-sample Float64 inputs, each beside a plain loop with
// the same arithmetic in the same run: add/subtract of two inputs of equal rates and of rates
// 3:1 (aligned reading), gain/offset and the low pass. Each block figure is one new-data
// change of its input handled by the block (the output's array is already sized). Run with
// interleaved repetitions, e.g.
//   --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// and compare the medians.
//
// The running average and the maximum hold, and the spectrum block's whole handling of a
// new block (copy and scale, window, transform, magnitudes) beside the bare FFTW execute of
// a plan of the same length and buffer shape, run paired instead: each iteration times the
// block and its reference alternately on the thread's processor clock and the counter gives
// the ratio of the sums.
#include "BenchSource.h"
#include "common/RangeVariant.h"
#include "processing/blocks/TIOAccumulators.h"
#include "processing/blocks/TIOArithmetic.h"
#include "processing/blocks/TIOFFT.h"
#include "processing/blocks/TIOGainOffset.h"
#include "processing/blocks/TIOSingleInput.h"
#include "signals/SignalFlags.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

namespace kelvara {
namespace {

// Drives each processing block by announcing new data on an in-memory source and then touching the
// block's output, with a hand-written loop or an FFTW call as the reference. The figures rely on
// Changed returning only after the connected block has computed, since nothing else waits for the
// result. Add/subtract, gain/offset and low pass have separate block and plain benchmarks, while
// the average, the maximum hold and the spectrum go through Paired, which times both sides in one
// run. Sources are filled and connected before timing, and each block is disconnected before its
// pointers go out of scope.
constexpr std::int64_t Count = 10'000'000;

// The rate is only declared on the source and does not shape the samples: every call yields the
// same sine, one period in about 6283 samples. The values stay within the declared range of -1 to
// 1, and the declared size equals the vector's length.
TComPtr<bench::TBenchSource> NewInput(double rate)
{
    RegisterRangeVariantType();
    TComPtr<bench::TBenchSource> source(CreateObject<bench::TBenchSource>());
    source->Samples.resize(static_cast<std::size_t>(Count));
    for (std::int64_t i = 0; i < Count; ++i) {
        source->Samples[static_cast<std::size_t>(i)] = std::sin(static_cast<double>(i) * 1e-3);
    }
    source->SetDataTypeSI(0x80000);
    source->SetSampleFrequency(rate);
    source->SetMinMaxVal(-1, 1, true);
    source->SetDataSize(Count);
    return source;
}

template <class T>
TComPtr<T> NewBlock()
{
    return TComPtr<T>(CreateObject<T>());
}

// The order of connection matters: a is the first input and b the second, matching x[i] - y[i] in
// the plain counterpart. Only a announces new data in the loop, so one pass stands for one change
// of one input.
void AddSubtractBlock(benchmark::State &state, double secondRate)
{
    const TComPtr<bench::TBenchSource> a = NewInput(3000);
    const TComPtr<bench::TBenchSource> b = NewInput(secondRate);
    const TComPtr<TIOAddSubtract> block = NewBlock<TIOAddSubtract>();
    block->SetMask32(2);
    (void)block->ConnectSource(a.Get());
    (void)block->ConnectSource(b.Get());
    for (auto _ : state) {
        a->Changed(ChangeNewData);
        benchmark::DoNotOptimize(block->Data().data());
    }
    (void)block->DisconnectSources();
}

void AddSubtractPlain(benchmark::State &state, double secondRate)
{
    const TComPtr<bench::TBenchSource> a = NewInput(3000);
    const TComPtr<bench::TBenchSource> b = NewInput(secondRate);
    std::vector<double> out(static_cast<std::size_t>(Count));
    const double *x = a->Samples.data();
    const double *y = b->Samples.data();
    // This is the step in y for each sample of x. It must not exceed 1, because both vectors have
    // the same length and a larger step would index past the end of y.
    const double f = secondRate / 3000;
    for (auto _ : state) {
        // The rates are compared once per pass, outside the sample loops, so equal rates avoid the
        // index conversion for each sample. 3000 / 3000 is exactly 1, which makes the direct
        // comparison reliable.
        if (f == 1) {
            for (std::int64_t i = 0; i < Count; ++i) {
                out[static_cast<std::size_t>(i)] = x[i] - y[i];
            }
        } else {
            // The cast truncates, so y holds its value until its next sample is due. With f = 1/3,
            // samples 0 to 5 of x read y[0], y[0], y[0], y[1], y[1], y[1].
            for (std::int64_t i = 0; i < Count; ++i) {
                out[static_cast<std::size_t>(i)] =
                    x[i] - y[static_cast<std::int64_t>(static_cast<double>(i) * f)];
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_AddSubtractEqualRatesBlock(benchmark::State &state)
{
    AddSubtractBlock(state, 3000);
}
void BM_AddSubtractEqualRatesPlain(benchmark::State &state)
{
    AddSubtractPlain(state, 3000);
}
void BM_AddSubtractRates3To1Block(benchmark::State &state)
{
    AddSubtractBlock(state, 1000);
}
void BM_AddSubtractRates3To1Plain(benchmark::State &state)
{
    AddSubtractPlain(state, 1000);
}

void BM_GainOffsetBlock(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(1000);
    const TComPtr<TIOGainOffset> block = NewBlock<TIOGainOffset>();
    block->SetInputOffset(0.25);
    block->SetGain(-2);
    block->SetOutputOffset(3);
    (void)block->ConnectSource(input.Get());
    for (auto _ : state) {
        input->Changed(ChangeNewData);
        benchmark::DoNotOptimize(block->Data().data());
    }
    (void)block->DisconnectSources();
}

void BM_GainOffsetPlain(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(1000);
    std::vector<double> out(static_cast<std::size_t>(Count));
    const double *x = input->Samples.data();
    const double gain = -2;
    // The input offset is multiplied out so that the loop needs one multiplication and one
    // addition: (x + 0.25) * -2 + 3 becomes 2.5 - 2x, and x = 1 gives 0.5. These constants must
    // follow the block's settings above.
    const double offset = gain * 0.25 + 3;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < Count; ++i) {
            out[static_cast<std::size_t>(i)] = offset + gain * x[i];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_LowPassBlock(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(1000);
    const TComPtr<TIOLowPass> block = NewBlock<TIOLowPass>();
    block->SetFilterFrequency(10);
    (void)block->ConnectSource(input.Get());
    for (auto _ : state) {
        // The extra flag marks the data as a continuation of the stream. The plain loop mirrors
        // this by carrying y from one pass to the next.
        input->Changed(ChangeNewData | ChangeStreamContinues);
        benchmark::DoNotOptimize(block->Data().data());
    }
    (void)block->DisconnectSources();
}

void BM_LowPassPlain(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(1000);
    std::vector<double> out(static_cast<std::size_t>(Count));
    const double *x = input->Samples.data();
    // For a cutoff of 10 at a rate of 1000 the exponent is about -0.0628, so a is about 0.939 and
    // b about 0.061. They sum to 1, so a constant input settles at its own value. Both numbers
    // must match the filter frequency and rate used for the block.
    const double a = std::exp(-6.283185307179586 * 10 / 1000);
    const double b = 1 - a;
    double y = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < Count; ++i) {
            // Each output needs the one before it, so the samples have to be computed in order.
            y = y * a + b * x[i];
            out[static_cast<std::size_t>(i)] = y;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// The thread's processor clock.
double ThreadMilliseconds()
{
    // This clock advances only while the calling thread runs, so preemption is left out, and so is
    // work done on other threads. Seconds and nanoseconds are both brought to milliseconds: 2 s
    // and 500,000 ns give 2000.5.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs `own` and `reference` alternately, each timed on the thread's processor clock, and
// reports the ratio of the sums as `counter`; manual time is own's.
template <class Own, class Reference>
void Paired(benchmark::State &state, const char *counter, Own &&own, Reference &&reference)
{
    double ownTime = 0;
    double referenceTime = 0;
    bool ownFirst = true;
    for (auto _ : state) {
        const double t0 = ThreadMilliseconds();
        // The order swaps after every iteration so that neither side is always the one to run on
        // caches left by the other. The subtractions below must follow the same flag: own's time
        // is t1 - t0 when it ran first and t2 - t1 otherwise.
        ownFirst ? own() : reference();
        const double t1 = ThreadMilliseconds();
        ownFirst ? reference() : own();
        const double t2 = ThreadMilliseconds();
        benchmark::ClobberMemory();
        const double mine = ownFirst ? t1 - t0 : t2 - t1;
        ownTime += mine;
        referenceTime += ownFirst ? t2 - t1 : t1 - t0;
        // SetIterationTime expects seconds, and it takes effect only for benchmarks registered
        // with UseManualTime.
        state.SetIterationTime(mine / 1e3);
        ownFirst = !ownFirst;
    }
    // Dividing the sums weights long iterations more than averaging the ratios would: 10 ms
    // against 5 ms and then 20 ms against 15 ms give 30 / 20 = 1.5. A value above 1 means that own
    // took longer.
    state.counters[counter] = benchmark::Counter(ownTime / referenceTime);
}

void BM_RunningAverageToLoop(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(1000);
    const TComPtr<TIOAverage> block = NewBlock<TIOAverage>();
    (void)block->ConnectSource(input.Get());
    // These untimed changes take the block past its first blocks before measuring starts. The
    // reference loop needs no such phase because its weights are fixed.
    for (int i = 0; i < 10; ++i) {
        input->Changed(ChangeNewData);
    }
    std::vector<double> out(static_cast<std::size_t>(Count));
    const double *x = input->Samples.data();
    const double n = 8;
    Paired(
        state,
        "block_to_loop",
        [&] {
            input->Changed(ChangeNewData);
            benchmark::DoNotOptimize(block->Data().data());
        },
        [&] {
            // With n = 8 the old value keeps 7/8 and the new sample adds 1/8. A constant input of
            // 0.8 therefore moves an output from 0 to 0.1 and then to 0.1875.
            const double keep = (n - 1) / n;
            const double take = 1 / n;
            for (std::int64_t i = 0; i < Count; ++i) {
                out[static_cast<std::size_t>(i)] =
                    keep * out[static_cast<std::size_t>(i)] + take * x[i];
            }
            benchmark::DoNotOptimize(out.data());
        });
    (void)block->DisconnectSources();
}

void BM_MaximumHoldToLoop(benchmark::State &state)
{
    const TComPtr<bench::TBenchSource> input = NewInput(1000);
    const TComPtr<TIOMinimumMaximum> block = NewBlock<TIOMinimumMaximum>();
    (void)block->ConnectSource(input.Get());
    for (int i = 0; i < 2; ++i) {
        input->Changed(ChangeNewData);
    }
    std::vector<double> out(static_cast<std::size_t>(Count));
    const double *x = input->Samples.data();
    Paired(
        state,
        "block_to_loop",
        [&] {
            input->Changed(ChangeNewData);
            benchmark::DoNotOptimize(block->Data().data());
        },
        [&] {
            for (std::int64_t i = 0; i < Count; ++i) {
                double &h = out[static_cast<std::size_t>(i)];
                // The input is the same in every pass, so values are stored only in the first one;
                // later passes read and compare without writing.
                if (x[i] > h) {
                    h = x[i];
                }
            }
            benchmark::DoNotOptimize(out.data());
        });
    (void)block->DisconnectSources();
}

void BM_SpectrumBlockToFftw(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    RegisterRangeVariantType();
    const TComPtr<bench::TBenchSource> input(CreateObject<bench::TBenchSource>());
    input->Samples.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        input->Samples[static_cast<std::size_t>(i)] = std::sin(static_cast<double>(i) * 0.01);
    }
    input->SetDataTypeSI(0x80000);
    input->SetSampleFrequency(1e6);
    input->SetMinMaxVal(-1, 1, true);
    input->SetDataSize(n);
    const TComPtr<TIOFFT> block = NewBlock<TIOFFT>();
    block->SetWindowType(TWindowType::wtHanning);
    (void)block->ConnectSource(input.Get());
    // The bare execute on a buffer of the same shape: in place, 64-byte aligned.
    const std::size_t doubles = 2 * (static_cast<std::size_t>(n) / 2 + 1);
    // A real transform of even length n yields n / 2 + 1 complex bins, so working in place takes n
    // + 2 doubles: 1,000,002 for n = 1,000,000. Memory from fftw_malloc has to go back through
    // fftw_free.
    auto *bare = static_cast<double *>(fftw_malloc(doubles * sizeof(double)));
    for (std::size_t i = 0; i < doubles; ++i) {
        bare[i] = std::sin(static_cast<double>(i) * 0.01);
    }
    auto *bins = reinterpret_cast<fftw_complex *>(bare);
    // FFTW_ESTIMATE picks a plan without running trial transforms, so planning leaves the contents
    // of the buffer alone.
    const fftw_plan plan = fftw_plan_dft_r2c_1d(n, bare, bins, FFTW_ESTIMATE);
    Paired(
        state,
        "block_to_fftw",
        [&] {
            input->Changed(ChangeNewData);
            benchmark::DoNotOptimize(block->Data().data());
        },
        [&] { fftw_execute_dft_r2c(plan, bare, bins); });
    fftw_destroy_plan(plan);
    fftw_free(bare);
    (void)block->DisconnectSources();
}

BENCHMARK(BM_AddSubtractEqualRatesBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSubtractEqualRatesPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSubtractRates3To1Block)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSubtractRates3To1Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GainOffsetBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GainOffsetPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowPassBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowPassPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningAverageToLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaximumHoldToLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
// The two lengths are a power of two, 1,048,576, and 1,000,000, which also has factors of 5, so
// both kinds of transform size are covered.
BENCHMARK(BM_SpectrumBlockToFftw)
    ->Arg(1 << 20)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvara
