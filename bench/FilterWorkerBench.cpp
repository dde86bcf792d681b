// The filter worker on 10^7 Float64 samples with the RC low pass of order 1 and 2, each
// beside the plain loop that runs the same recursion in the same run (into fresh memory, as
// the worker writes into a new array). The ratio of the two times is the worker's overhead;
// items per second give the samples per second. The allocator keeps every freed block on its
// heap on both sides, so that page faults of fresh memory do not hide the loops.
#include "data/arrays/TJXArray.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "processing/blocks/filters/TFilterDesigns.h"
#include "processing/blocks/filters/TWorkerFilter.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

using namespace kelvara;

constexpr std::int32_t SampleCount = 10'000'000;
constexpr double Delta = 1e-5;

const bool HeapKept = [] {
    return mallopt(M_MMAP_MAX, 0) == 1 && mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
}();

const std::vector<double> &Samples()
{
    static const std::vector<double> values = [] {
        std::vector<double> v(SampleCount);
        for (std::int32_t i = 0; i < SampleCount; ++i) {
            v[static_cast<std::size_t>(i)] = std::sin(0.001 * i) + 0.1 * std::sin(0.37 * i);
        }
        return v;
    }();
    return values;
}

TComPtr<IJXData> Record()
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
    axis->SetDelta(Delta);
    axis->SetArray(axis->GetArray()->Slice(0, SampleCount));
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(TJXArray::CreateOfRaw(vtFloat64, Samples().data(), SampleCount, 0));
    data->SetBase(axis);
    data->SetUnit(u"V");
    data->SetFlags(5);
    return data;
}

TComPtr<TFCLowPassRC> Design(std::int32_t order)
{
    TComPtr<TFCLowPassRC> design(new TFCLowPassRC);
    design->SetOrder(order);
    design->SetCutoffFrequency(1000);
    design->SetSampleDuration(Delta);
    return design;
}

void Worker(benchmark::State &state)
{
    const TComPtr<IJXData> input = Record();
    const TComPtr<TFCLowPassRC> design = Design(static_cast<std::int32_t>(state.range(0)));
    TComPtr<TWorkerFilter> worker = NewWorker<TWorkerFilter>();
    worker->SetFilterCoefficients(design.Get());
    for (auto _ : state) {
        TComPtr<IJXData> result;
        worker->Process(result, input.Get());
        benchmark::DoNotOptimize(result.Get());
    }
    worker->Free();
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

// The same difference equation over a plain vector, from rest, into fresh memory.
void PlainLoop(benchmark::State &state)
{
    const std::vector<double> &x = Samples();
    const TComPtr<TFCLowPassRC> design = Design(static_cast<std::int32_t>(state.range(0)));
    const TComPtr<IArrayNew> bArray = design->GetNumerators();
    const TComPtr<IArrayNew> aArray = design->GetDenominators();
    const auto nb = bArray->GetLength();
    const auto na = aArray->GetLength();
    const TComPtr<IArrayNewAccessor> bAccess = bArray->GetAccessor();
    const TComPtr<IArrayNewAccessor> aAccess = aArray->GetAccessor();
    const auto *b = static_cast<const double *>(bAccess->GetDataPointer());
    const auto *a = static_cast<const double *>(aAccess->GetDataPointer());
    for (auto _ : state) {
        std::unique_ptr<double[]> y(new double[SampleCount]);
        const std::int32_t head = std::max(nb, na) - 1;
        for (std::int32_t i = 0; i < head; ++i) {
            double sum = 0;
            for (std::int32_t k = 0; k < nb && k <= i; ++k) {
                sum += b[k] * x[static_cast<std::size_t>(i - k)];
            }
            for (std::int32_t k = 1; k < na && k <= i; ++k) {
                sum -= a[k] * y[static_cast<std::size_t>(i - k)];
            }
            y[static_cast<std::size_t>(i)] = sum;
        }
        for (std::int32_t i = head; i < SampleCount; ++i) {
            double sum = 0;
            for (std::int32_t k = 0; k < nb; ++k) {
                sum += b[k] * x[static_cast<std::size_t>(i - k)];
            }
            for (std::int32_t k = 1; k < na; ++k) {
                sum -= a[k] * y[static_cast<std::size_t>(i - k)];
            }
            y[static_cast<std::size_t>(i)] = sum;
        }
        benchmark::DoNotOptimize(y.get());
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

BENCHMARK(Worker)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLoop)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
