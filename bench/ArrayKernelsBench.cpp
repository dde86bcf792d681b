// Raw array kernels beside memcpy/memset/a plain read of the same bytes, single thread.
// The argument is the byte size of the widest buffer of each run. The kernels run at the
// highest level the processor supports; KELVARA_KERNEL_LEVEL=baseline runs the baseline ones.
#include "data/arrays/ArrayConvert.h"
#include "data/arrays/ArrayFill.h"
#include "data/arrays/ArrayMinMax.h"
#include "data/arrays/KernelLevel.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string_view>

namespace {

using namespace kelvara;

// KELVARA_KERNEL_LEVEL=baseline or v3 runs the kernels below the highest level the
// processor has, to compare the levels.
const bool LevelChosen = [] {
    const char *level = std::getenv("KELVARA_KERNEL_LEVEL");
    if (level == nullptr) {
        return false;
    }
    const std::string_view name(level);
    return (name == "baseline" && SetActiveKernelLevel(TKernelLevel::Baseline))
           || (name == "v3" && SetActiveKernelLevel(TKernelLevel::X86_64_V3));
}();

// Elements in memory of their own that starts on a page boundary. With the heap's vectors,
// where a source and a destination fell relative to each other changed from run to run,
// and with it how often a load waited on an unrelated store to the same page offset:
// memcpy of 4 KiB took either about 35 or about 56 ns.
template <class T>
class TPageBuffer
{
public:
    explicit TPageBuffer(std::size_t count, T value = T())
        : FCount(count)
        , FData(static_cast<T *>(
              std::aligned_alloc(Page, (count * sizeof(T) + Page - 1) / Page * Page)))
    {
        if (!FData) {
            throw std::bad_alloc();
        }
        std::fill(FData.get(), FData.get() + count, value);
    }

    T *data() noexcept { return FData.get(); }
    const T *data() const noexcept { return FData.get(); }
    T &operator[](std::size_t i) noexcept { return FData.get()[i]; }
    const T *begin() const noexcept { return FData.get(); }
    const T *end() const noexcept { return FData.get() + FCount; }

private:
    static constexpr std::size_t Page = 4096;
    struct TFree
    {
        void operator()(T *p) const noexcept { std::free(p); }
    };
    std::size_t FCount;
    std::unique_ptr<T[], TFree> FData;
};

template <class T>
TPageBuffer<T> Samples(std::size_t count, double low, double high)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(low, high);
    TPageBuffer<T> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<T>(value(random));
    }
    return samples;
}

void SetBytes(benchmark::State &state, std::int64_t bytesPerRun)
{
    state.SetBytesProcessed(state.iterations() * bytesPerRun);
}

void BM_Memcpy(benchmark::State &state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    TPageBuffer<char> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    SetBytes(state, state.range(0));
}

void BM_Memset(benchmark::State &state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    TPageBuffer<char> dst(bytes, 1);
    for (auto _ : state) {
        std::memset(dst.data(), 3, bytes);
        benchmark::ClobberMemory();
    }
    SetBytes(state, state.range(0));
}

// A plain read of every byte: an integer sum the compiler vectorises.
void BM_Read(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0)) / 8;
    TPageBuffer<std::uint64_t> src(count, 5);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint64_t v : src) {
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    SetBytes(state, state.range(0));
}

// Int16 -> Float64 with gain and offset; the argument is the Float64 side.
void BM_ConvertInt16ToFloat64GainOffset(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0)) / 8;
    auto src = Samples<std::int16_t>(count, -32768, 32767);
    TPageBuffer<double> dst(count);
    for (auto _ : state) {
        ConvertValues(src.data(), dst.data(), vtInt16, vtFloat64, std::int32_t(count), 0.001, -1.5);
        benchmark::ClobberMemory();
    }
    SetBytes(state, state.range(0));
}

// Float64 -> Int16 rounding; the argument is the Float64 side.
void BM_ConvertFloat64ToInt16(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0)) / 8;
    auto src = Samples<double>(count, -40000, 40000);
    TPageBuffer<std::int16_t> dst(count);
    for (auto _ : state) {
        ConvertValues(src.data(), dst.data(), vtFloat64, vtInt16, std::int32_t(count), 1, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, state.range(0));
}

// The same rounding with no check at all, for the cost of the checks.
void BM_UncheckedFloat64ToInt16(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0)) / 8;
    auto src = Samples<double>(count, -40000, 40000);
    TPageBuffer<std::int16_t> dst(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            constexpr double shifter = 6755399441055744.0;
            dst[i] =
                static_cast<std::int16_t>(static_cast<std::int32_t>((src[i] + shifter) - shifter));
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, state.range(0));
}

void BM_ConvertFloat64GainOffset(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0)) / 8;
    auto src = Samples<double>(count, -1, 1);
    TPageBuffer<double> dst(count);
    for (auto _ : state) {
        ConvertValues(src.data(), dst.data(), vtFloat64, vtFloat64, std::int32_t(count), 2.5, 0.25);
        benchmark::ClobberMemory();
    }
    SetBytes(state, state.range(0));
}

void BM_UncheckedFloat64GainOffset(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0)) / 8;
    auto src = Samples<double>(count, -1, 1);
    TPageBuffer<double> dst(count);
    for (auto _ : state) {
        const double gain = 2.5, offset = 0.25;
        for (std::size_t i = 0; i < count; ++i) {
            dst[i] = src[i] * gain + offset;
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, state.range(0));
}

void BM_MinMaxFloat64(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0)) / 8;
    auto src = Samples<double>(count, -1, 1);
    for (auto _ : state) {
        double min;
        double max;
        ArrayMinMaxValue(vtFloat64, src.data(), std::int32_t(count), 0, min, max);
        benchmark::DoNotOptimize(min);
        benchmark::DoNotOptimize(max);
    }
    SetBytes(state, state.range(0));
}

void BM_FillInt16(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0)) / 2;
    TPageBuffer<std::int16_t> dst(count);
    for (auto _ : state) {
        FillValues(dst.data(), vtInt16, std::int32_t(count), 1234.5);
        benchmark::ClobberMemory();
    }
    SetBytes(state, state.range(0));
}

void Sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(4 << 10)->Arg(256 << 10)->Arg(64 << 20);
}

BENCHMARK(BM_Memcpy)->Apply(Sizes);
BENCHMARK(BM_Memset)->Apply(Sizes);
BENCHMARK(BM_Read)->Apply(Sizes);
BENCHMARK(BM_ConvertInt16ToFloat64GainOffset)->Apply(Sizes);
BENCHMARK(BM_ConvertFloat64ToInt16)->Apply(Sizes);
BENCHMARK(BM_UncheckedFloat64ToInt16)->Apply(Sizes);
BENCHMARK(BM_ConvertFloat64GainOffset)->Apply(Sizes);
BENCHMARK(BM_UncheckedFloat64GainOffset)->Apply(Sizes);
BENCHMARK(BM_MinMaxFloat64)->Apply(Sizes);
BENCHMARK(BM_FillInt16)->Apply(Sizes);

} // namespace
