// The SPI worker on a clock and a data line of 10^8 samples each at 10 MSa/s with a 1 MHz
// clock, made by the test encoder: bursts of 16 bytes with idle stretches as long as a burst
// between them (half the time busy), as Float64 volts and as Int16 codes under a gain view,
// and on two idle lines; each beside a plain read (a summing loop) of both lines' bytes.
// Goals: at least 100 MSa/s per line and thread; at most 3 times the read on the Float64
// capture, at most 1.5 times on the idle lines.
#include "data/arrays/TJXArray.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "protocols/decoders/TWorkerSPI.h"
#include "support/SpiEncoder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace kelvara {
namespace {

constexpr std::int64_t SampleCount = 100'000'000;
// Int16 codes of 1 mV.
constexpr double CodeGain = 0.001;
// One burst of 16 bytes lasts 1280 samples; the idle stretch after it as long.
constexpr int IdleSamples = 1280;
constexpr int BurstsPerTile = 64;

// 64 bursts with their idle stretches, repeated over the whole capture.
test::TSpiCapture Tile()
{
    test::TSpiSettings settings;
    settings.nIdle = IdleSamples;
    std::vector<std::uint32_t> bytes(16 * BurstsPerTile);
    std::uint32_t x = 1;
    for (std::uint32_t &b : bytes) {
        x = x * 1103515245u + 12345u;
        b = (x >> 16) & 0xFF;
    }
    test::TSpiCapture tile = test::EncodeSpi(settings, bytes);
    // Without the idle stretch before the first burst, so that the tiles join seamlessly.
    tile.clock.erase(tile.clock.begin(), tile.clock.begin() + IdleSamples);
    tile.data.erase(tile.data.begin(), tile.data.begin() + IdleSamples);
    return tile;
}

template <class T>
TComPtr<IJXData> Line(const std::vector<double> *tile)
{
    TComPtr<IArrayNew> array = TJXArray::CreateForOverwrite(JXVarTypeOf<T>, SampleCount, 0);
    {
        const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        T *x = static_cast<T *>(access->GetDataPointer());
        for (std::int64_t i = 0; i < SampleCount; ++i) {
            const double volts = tile ? (*tile)[static_cast<std::size_t>(i) % tile->size()] : 0.0;
            x[i] = std::is_integral_v<T> ? static_cast<T>(std::lround(volts / CodeGain)) : static_cast<T>(volts);
        }
    }
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
    axis->SetDelta(1e-7);
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(array);
    data->SetBase(axis);
    data->SetFlags(5);
    if constexpr (std::is_integral_v<T>) {
        return NewData<TJXDataScaler>(TComPtr<IJXData>(data), CodeGain, 0.0, WideString(u"V"));
    } else {
        return data;
    }
}

// Argument 1: the SPI capture, 0: two idle lines.
template <class T>
std::array<TComPtr<IJXData>, 2> Lines(bool bBusy)
{
    if (!bBusy) {
        return {Line<T>(nullptr), Line<T>(nullptr)};
    }
    const test::TSpiCapture tile = Tile();
    return {Line<T>(&tile.clock), Line<T>(&tile.data)};
}

template <class T>
void PlainRead(benchmark::State &state)
{
    const auto lines = Lines<T>(state.range(0) != 0);
    using TSum = std::conditional_t<std::is_integral_v<T>, std::uint32_t, T>;
    for (auto _ : state) {
        TSum total = 0;
        for (const TComPtr<IJXData> &line : lines) {
            TComPtr<IJXData> plain = line;
            if (const TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(line.Get())) {
                plain = scaled->GetPlainData();
            }
            const TComPtr<IArrayNewAccessor> access = plain->GetArray()->GetAccessor();
            const T *x = static_cast<const T *>(access->GetDataPointer());
            TSum sums[8] = {};
            for (std::int64_t i = 0; i < SampleCount; i += 8) {
                for (int k = 0; k < 8; ++k) {
                    sums[k] += static_cast<TSum>(x[i + k]);
                }
            }
            for (const TSum s : sums) {
                total += s;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetBytesProcessed(state.iterations() * 2 * SampleCount * static_cast<std::int64_t>(sizeof(T)));
}

template <class T>
void DecodeSpi(benchmark::State &state)
{
    const auto lines = Lines<T>(state.range(0) != 0);
    TComPtr<TWorkerSPI> worker = NewWorker<TWorkerSPI>();
    std::int64_t words = 0;
    for (auto _ : state) {
        TComPtr<IJXData> result;
        worker->Process(result, lines);
        words = result ? result->GetArray()->GetLength() : 0;
        benchmark::DoNotOptimize(result.Get());
    }
    worker->Free();
    state.counters["words"] = static_cast<double>(words);
    state.counters["words_per_second"] =
        benchmark::Counter(static_cast<double>(words) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetBytesProcessed(state.iterations() * 2 * SampleCount * static_cast<std::int64_t>(sizeof(T)));
}

#define KELVARA_SPI_BENCH(T)                                                                      \
    BENCHMARK(PlainRead<T>)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);        \
    BENCHMARK(DecodeSpi<T>)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);
KELVARA_SPI_BENCH(double)
KELVARA_SPI_BENCH(std::int16_t)

} // namespace
} // namespace kelvara
