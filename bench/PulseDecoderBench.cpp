// The pulse decoder on the two tracks of an incremental encoder, 10^8 samples each at
// 10 MSa/s: a 100 kHz quadrature signal (a step every 25 samples) running 400 steps forward
// and 400 back, with a standstill of 10^4 samples before each run, so that the tracks stand
// still half of the time; and on two idle tracks at 0 V. Each as Float64 volts and as Int16
// codes under a gain view, each beside a plain read (a summing loop) of both tracks' bytes.
// Goals: at least 10^8 samples of a track a second, at most 3 times the read for the moving
// tracks, at most 1.5 times for the idle ones.
#include "support/QuadratureEncoder.h"

#include "data/arrays/TJXArray.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "protocols/decoders/TWorkerPulseDecoder.h"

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

// One cycle of the encoder's motion; it ends where it starts, so cycles follow each other.
const test::TQuadratureTracks &Cycle()
{
    static const test::TQuadratureTracks cycle =
        test::EncodeQuadrature({{0, 10'000}, {400, 25}, {0, 10'000}, {-400, 25}}, 0);
    return cycle;
}

// Track A (0) or B (1) of the moving encoder, or an idle track at 0 V, as T: volts, or codes
// under a gain view for integers.
template <class T>
TComPtr<IJXData> Track(bool bMoving, int track)
{
    TComPtr<IArrayNew> array = TJXArray::CreateForOverwrite(JXVarTypeOf<T>, SampleCount, 0);
    {
        const std::vector<double> &volts = track == 0 ? Cycle().a : Cycle().b;
        const auto period = static_cast<std::int64_t>(volts.size());
        const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        T *x = static_cast<T *>(access->GetDataPointer());
        for (std::int64_t i = 0; i < SampleCount; ++i) {
            const double v = bMoving ? volts[static_cast<std::size_t>(i % period)] : 0.0;
            x[i] = std::is_integral_v<T> ? static_cast<T>(std::lround(v / CodeGain)) : static_cast<T>(v);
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

template <class T>
std::array<TComPtr<IJXData>, 2> Tracks(bool bMoving)
{
    return {Track<T>(bMoving, 0), Track<T>(bMoving, 1)};
}

template <class T>
const T *RawSamples(IJXData *data, TComPtr<IArrayNewAccessor> &access)
{
    TComPtr<IJXData> plain(data);
    if (const TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(data)) {
        plain = scaled->GetPlainData();
    }
    access = plain->GetArray()->GetAccessor();
    return static_cast<const T *>(access->GetDataPointer());
}

// Argument 1: the moving encoder, 0: idle tracks.
template <class T>
void PlainRead(benchmark::State &state)
{
    const auto tracks = Tracks<T>(state.range(0) != 0);
    std::array<TComPtr<IArrayNewAccessor>, 2> access;
    const std::array<const T *, 2> x{RawSamples<T>(tracks[0].Get(), access[0]),
                                     RawSamples<T>(tracks[1].Get(), access[1])};
    using TSum = std::conditional_t<std::is_integral_v<T>, std::uint32_t, T>;
    for (auto _ : state) {
        TSum total = 0;
        for (const T *samples : x) {
            TSum sums[8] = {};
            for (std::int64_t i = 0; i < SampleCount; i += 8) {
                for (int k = 0; k < 8; ++k) {
                    sums[k] += static_cast<TSum>(samples[i + k]);
                }
            }
            for (const TSum s : sums) {
                total += s;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

template <class T>
void PulseDecoder(benchmark::State &state)
{
    const auto tracks = Tracks<T>(state.range(0) != 0);
    TComPtr<TWorkerPulseDecoder> decoder = NewWorker<TWorkerPulseDecoder>();
    decoder->SetHighLevel(3.3 * 0.7);
    decoder->SetLowLevel(3.3 * 0.3);
    std::int64_t counts = 0;
    for (auto _ : state) {
        TComPtr<IJXData> result;
        decoder->Process(result, tracks);
        counts = result ? result->GetArray()->GetLength() : 0;
        benchmark::DoNotOptimize(result.Get());
    }
    decoder->Free();
    state.counters["counts"] = static_cast<double>(counts);
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

#define KELVARA_PULSE_BENCH(T)                                                                    \
    BENCHMARK(PlainRead<T>)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);        \
    BENCHMARK(PulseDecoder<T>)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);
KELVARA_PULSE_BENCH(double)
KELVARA_PULSE_BENCH(std::int16_t)

} // namespace
} // namespace kelvara
