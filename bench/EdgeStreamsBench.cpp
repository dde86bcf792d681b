// Edge detection of 10^8 samples of a 1 MHz clock at 10 MSa/s (five samples per half period)
// and of an idle capture of the same length, as Float64 volts and as Int16 codes under a
// gain/offset view, each beside a plain read (a summing loop) of the same bytes; and the
// same-index merge of two streams of 2 * 10^7 edges each beside std::merge of their two
// position arrays. Goals: at most 3 times the read for the clock, at most 1.5 times for the
// idle capture, at most 3 times std::merge for the merge.
#include "data/arrays/TArrayAlternating.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "protocols/decoders/TWorkerDetectEdges.h"
#include "protocols/decoders/TWorkerSameIndexBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace kelvara {
namespace {

constexpr std::int64_t SampleCount = 100'000'000;
constexpr std::int32_t EdgeCount = 20'000'000;
// Int16 codes of 1 mV.
constexpr double CodeGain = 0.001;

// The clock (argument 1) or an idle line at 0 V (argument 0) as T: volts, or codes under a
// gain view for integers.
template <class T>
TComPtr<IJXData> Capture(bool bClock)
{
    TComPtr<IArrayNew> array = TJXArray::CreateForOverwrite(JXVarTypeOf<T>, SampleCount, 0);
    {
        const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        T *x = static_cast<T *>(access->GetDataPointer());
        const T high = std::is_integral_v<T> ? static_cast<T>(3.3 / CodeGain) : static_cast<T>(3.3);
        for (std::int64_t i = 0; i < SampleCount; ++i) {
            x[i] = bClock && (i / 5) % 2 == 1 ? high : T(0);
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
void PlainRead(benchmark::State &state)
{
    const TComPtr<IJXData> data = Capture<T>(state.range(0) != 0);
    TComPtr<IJXData> plain = data;
    if (const TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(data.Get())) {
        plain = scaled->GetPlainData();
    }
    const TComPtr<IArrayNewAccessor> access = plain->GetArray()->GetAccessor();
    const T *x = static_cast<const T *>(access->GetDataPointer());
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
    state.SetBytesProcessed(state.iterations() * SampleCount * static_cast<std::int64_t>(sizeof(T)));
}

template <class T>
void DetectEdges(benchmark::State &state)
{
    const TComPtr<IJXData> data = Capture<T>(state.range(0) != 0);
    std::int64_t edges = 0;
    // One call before the timing, as the read's samples were written before its timing: the
    // result's storage then comes from memory touched before, as in a stream of blocks.
    benchmark::DoNotOptimize(TWorkerDetectEdges::Perform(data.Get(), 2.0, 0.8).Get());
    for (auto _ : state) {
        const TComPtr<IJXData> result = TWorkerDetectEdges::Perform(data.Get(), 2.0, 0.8);
        edges = result->GetArray()->GetLength();
        benchmark::DoNotOptimize(result.Get());
    }
    state.counters["edges"] = static_cast<double>(edges);
    state.SetBytesProcessed(state.iterations() * SampleCount * static_cast<std::int64_t>(sizeof(T)));
}

// Argument 1: the clock, 0: the idle capture.
#define KELVARA_EDGE_BENCH(T)                                                                     \
    BENCHMARK(PlainRead<T>)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);        \
    BENCHMARK(DetectEdges<T>)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);
KELVARA_EDGE_BENCH(double)
KELVARA_EDGE_BENCH(std::int16_t)

// An edge at every fifth sample from nFirst on, over one shared axis, as one block.
std::vector<std::int32_t> EdgePositions(std::int32_t nFirst)
{
    std::vector<std::int32_t> p(EdgeCount);
    for (std::int32_t k = 0; k < EdgeCount; ++k) {
        p[static_cast<std::size_t>(k)] = nFirst + 5 * k;
    }
    return p;
}

TComPtr<IJXData> EdgeStream(const std::vector<std::int32_t> &positions, const TComPtr<IJXData> &axis)
{
    const TComPtr<IJXData> section = CreateSectionData(0, 5 * std::int64_t{EdgeCount} + 4, axis, 4, 0, 0);
    TComPtr<TJXCustomData> at = CreateCustomData(vtUndefined, 0);
    at->SetArray(TJXArray::CreateOfRaw(vtIndex32, positions.data(), EdgeCount, 0));
    at->SetBase(section);
    at->SetFlags(5);
    TComPtr<TJXCustomData> values = CreateCustomData(vtUndefined, 0);
    values->SetArray(TArrayAlternating<WordBool>::Create(WordBoolTrue, WordBool(0), EdgeCount, 0));
    values->SetBase(at);
    values->SetFlags(5);
    return values;
}

void StdMerge(benchmark::State &state)
{
    const std::vector<std::int32_t> a = EdgePositions(0);
    const std::vector<std::int32_t> b = EdgePositions(2);
    std::vector<std::int32_t> merged(a.size() + b.size());
    for (auto _ : state) {
        std::merge(a.begin(), a.end(), b.begin(), b.end(), merged.begin());
        benchmark::DoNotOptimize(merged.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * EdgeCount);
}

void SameIndexMerge(benchmark::State &state)
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
    axis->SetDelta(1e-7);
    const TComPtr<IJXData> base = axis;
    const std::array<TComPtr<IJXData>, 2> inputs{EdgeStream(EdgePositions(0), base), EdgeStream(EdgePositions(2), base)};
    TComPtr<TWorkerSameIndexBase> merge = NewWorker<TWorkerSameIndexBase>();
    std::int64_t count = 0;
    // One merge before the timing, as std::merge writes into a vector made before its timing.
    {
        std::array<TComPtr<IJXData>, 2> outputs;
        const std::array<PIJXData, 2> slots{&outputs[0], &outputs[1]};
        merge->Process(inputs, slots);
    }
    for (auto _ : state) {
        std::array<TComPtr<IJXData>, 2> outputs;
        const std::array<PIJXData, 2> slots{&outputs[0], &outputs[1]};
        merge->Process(inputs, slots);
        count = outputs[0]->GetArray()->GetLength();
        benchmark::DoNotOptimize(outputs[0].Get());
    }
    merge->Free();
    state.counters["merged"] = static_cast<double>(count);
    state.SetItemsProcessed(state.iterations() * 2 * EdgeCount);
}

BENCHMARK(StdMerge)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SameIndexMerge)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvara
