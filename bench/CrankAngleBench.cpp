// The crankshaft-angle worker on 10^8 samples of a 60 - 2 toothed wheel (100 samples a tooth
// pitch, 0 V / 5 V, Float64) with a 720° cycle, beside a plain loop that reads the same samples
// and writes one double per sample. Goals: at least 10^8 samples a second on one thread and
// at most 3 times the plain loop.
#include "support/ToothWheel.h"

#include "data/arrays/TJXArray.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "protocols/decoders/TWorkerCrankshaftAngle.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvara {
namespace {

constexpr std::int64_t SampleCount = 100'000'000;

const TComPtr<IJXData> &WheelSignal()
{
    static const TComPtr<IJXData> signal = [] {
        const std::vector<double> samples = test::EncodeToothWheel(test::TToothWheel{}, SampleCount);
        TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
        data->SetArray(TJXArray::CreateOfRaw(vtFloat64, samples.data(),
                                             static_cast<std::int32_t>(SampleCount), 0));
        TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
        axis->SetDelta(1e-7);
        axis->SetArray(axis->GetArray()->Slice(0, static_cast<std::int32_t>(SampleCount)));
        data->SetBase(axis);
        data->SetFlags(5);
        return TComPtr<IJXData>(data);
    }();
    return signal;
}

// Reads every sample and writes one double per sample.
void PlainLoop(benchmark::State &state)
{
    const TComPtr<IArrayNewAccessor> access = WheelSignal()->GetArray()->GetAccessor();
    const auto *x = static_cast<const double *>(access->GetDataPointer());
    for (auto _ : state) {
        const TComPtr<IArrayNew> out = TJXArray::CreateForOverwrite(vtFloat64, SampleCount, 0);
        const TComPtr<IArrayNewAccessor> outAccess = out->GetAccessor();
        auto *y = static_cast<double *>(outAccess->GetDataPointer());
        for (std::int64_t i = 0; i < SampleCount; ++i) {
            y[i] = x[i] * 0.5 + 1;
        }
        benchmark::DoNotOptimize(y);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

void CrankshaftAngle(benchmark::State &state)
{
    const TComPtr<IJXData> &signal = WheelSignal();
    TComPtr<TWorkerCrankshaftAngle> worker = NewWorker<TWorkerCrankshaftAngle>();
    worker->SetMidLevel(2.5);
    worker->SetPulsesPerGap(2);
    worker->SetAngleModulo(720);
    for (auto _ : state) {
        TComPtr<IJXData> result;
        worker->Process(result, signal.Get());
        benchmark::DoNotOptimize(result.Get());
    }
    worker->Free();
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

BENCHMARK(PlainLoop)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(CrankshaftAngle)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvara
