// Level detection of a 10^8-sample CAN capture (10 MSa/s, 500 kbit/s, random base and
// extended frames at about half the bus load), made by the test encoders, as Float64, Float32
// and Int8 codes, and of an idle capture of the same length; each beside a plain read (a
// summing loop) of the same bytes in the same run. Goals: at most 3 times the read on the
// busy capture, at most 1.5 times on the idle one.
#include "data/arrays/TJXArray.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "protocols/decoders/TWorkerDetectLevels.h"
#include "support/CanFrameEncoder.h"
#include "support/SignalRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace kelvara {
namespace {

constexpr std::int64_t SampleCount = 100'000'000;
constexpr double SampleRate = 10e6;
constexpr int SamplesPerBit = 20;

// The capture's bit timeline: random frames, each followed by as many idle bits as it has.
const std::vector<bool> &BusyBits()
{
    static const std::vector<bool> bits = [] {
        std::vector<bool> b(40, true);
        std::mt19937_64 random(2026);
        while (static_cast<std::int64_t>(b.size()) * SamplesPerBit < SampleCount) {
            test::TCanFrameFields f;
            f.bExtended = random() % 2 == 0;
            f.nID = static_cast<std::uint32_t>(random() & (f.bExtended ? 0x1FFFFFFF : 0x7FF));
            f.nDLC = static_cast<std::uint8_t>(random() % 9);
            for (std::uint8_t &byte : f.data) {
                byte = static_cast<std::uint8_t>(random());
            }
            const test::TBits frame = test::CanFrameBits(f);
            b.insert(b.end(), frame.begin(), frame.end());
            b.insert(b.end(), frame.size(), true);
        }
        b.resize(SampleCount / SamplesPerBit);
        return b;
    }();
    return bits;
}

// The capture as samples of T (volts, or codes of 0.02 V for integers), rendered piece by
// piece so that no second copy of the samples is held.
template <class T>
TComPtr<IJXData> Capture(bool bBusy)
{
    const std::vector<bool> idle(static_cast<std::size_t>(SampleCount / SamplesPerBit), true);
    const std::vector<bool> &bits = bBusy ? BusyBits() : idle;
    TComPtr<IArrayNew> array = TJXArray::CreateForOverwrite(JXVarTypeOf<T>, SampleCount, 0);
    {
        const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        T *x = static_cast<T *>(access->GetDataPointer());
        constexpr std::size_t Piece = 1 << 16;
        for (std::size_t from = 0; from < bits.size(); from += Piece) {
            const std::vector<bool> part(bits.begin() + static_cast<std::ptrdiff_t>(from),
                                         bits.begin() + static_cast<std::ptrdiff_t>(std::min(bits.size(), from + Piece)));
            const std::vector<double> volts = test::RenderLevels(part, test::TRenderSettings{});
            for (std::size_t i = 0; i < volts.size(); ++i) {
                x[from * SamplesPerBit + i] = std::is_integral_v<T> ? static_cast<T>(volts[i] / 0.02)
                                                                    : static_cast<T>(volts[i]);
            }
        }
    }
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
    axis->SetDelta(1 / SampleRate);
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(array);
    data->SetBase(axis);
    data->SetFlags(5);
    if constexpr (std::is_integral_v<T>) {
        return NewData<TJXDataScaler>(TComPtr<IJXData>(data), 0.02, 0.0, WideString(u"V"));
    } else {
        return data;
    }
}

// The plain read: a sum over every sample, eight sums at a time so the loop streams.
template <class T>
void PlainRead(benchmark::State &state)
{
    const TComPtr<IJXData> data = Capture<T>(state.range(0) != 0);
    TComPtr<IJXData> plain = data;
    if (const TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(data)) {
        plain = scaled->GetPlainData();
    }
    const TComPtr<IArrayNewAccessor> access = plain->GetArray()->GetAccessor();
    const T *x = static_cast<const T *>(access->GetDataPointer());
    // Integers wrap in unsigned 32-bit sums, which the vectoriser widens to cheaply.
    using TSum = std::conditional_t<std::is_integral_v<T>, std::uint32_t, T>;
    for (auto _ : state) {
        TSum sums[8] = {};
        for (std::int64_t i = 0; i < SampleCount; i += 8) {
            for (int k = 0; k < 8; ++k) {
                sums[k] += static_cast<TSum>(x[i + k]);
            }
        }
        TSum total = 0;
        for (const TSum s : sums) {
            total += s;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetBytesProcessed(state.iterations() * SampleCount * static_cast<std::int64_t>(sizeof(T)));
}

template <class T>
void DetectLevels(benchmark::State &state)
{
    const TComPtr<IJXData> data = Capture<T>(state.range(0) != 0);
    std::int64_t sections = 0;
    for (auto _ : state) {
        const TComPtr<IJXData> result = TWorkerDetectLevels::Perform(data.Get(), 0.7, 0.7);
        sections = result->GetArray()->GetLength();
        benchmark::DoNotOptimize(result.Get());
    }
    state.counters["sections"] = static_cast<double>(sections);
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetBytesProcessed(state.iterations() * SampleCount * static_cast<std::int64_t>(sizeof(T)));
}

// Argument 1: the busy capture, 0: the idle one.
#define KELVARA_LEVEL_BENCH(T)                                                                    \
    BENCHMARK(PlainRead<T>)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);        \
    BENCHMARK(DetectLevels<T>)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);
KELVARA_LEVEL_BENCH(double)
KELVARA_LEVEL_BENCH(float)
KELVARA_LEVEL_BENCH(std::int8_t)

} // namespace
} // namespace kelvara
