// The forward real DFT of one record, from the transform up the spectrum chain. The layer's
// transform with a cached plan, the Fourier transformer's Execute and the Fourier spectrum
// worker's whole record (conversion, window, transform, magnitudes, result array) run beside
// the bare FFTW execute of a plan made directly for a buffer of the same shape, and beside a
// memcpy of the record; the first use of a length (request to ready plan and first result)
// and the program's own routines are reported beside them.
//
// The record-keeping chains run 16 different frames of Int16 samples (gain 0.001) through
// the flat-top window: the spectrum worker with the averaging worker (Count 16, running) and
// the maximum detector, the spectrum worker with the logarithm worker, and the EMI worker in
// maximum hold and in the average of 16. Each frame is paired with one bare execute, and a
// naive chain (separate passes, the window computed for every frame, the library's log10 per
// bin, a new array for every stage) shows what the workers' sweeps buy.
//
// Every transform works in place on one 64-byte aligned buffer and is not refilled between
// runs: the values only grow (no subnormals arise), and the transforms' cost does not depend
// on them.
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "platform/vector/RealDft.h"
#include "platform/vector/VecAlloc.h"
#include "platform/vector/VectorLayer.h"
#include "processing/workers/MixedRadixFFT.h"
#include "processing/workers/RecordTestData.h"
#include "processing/workers/SpectrumRoutines.h"
#include "processing/workers/TFourierTransformer.h"
#include "processing/workers/TWorkerAverage.h"
#include "processing/workers/TWorkerEMI.h"
#include "processing/workers/TWorkerFourier.h"
#include "processing/workers/TWorkerLog.h"
#include "processing/workers/TWorkerMaxDetector.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fftw3.h>
#include <functional>
#include <memory>
#include <new>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kelvara;

struct TFree
{
    void operator()(double *data) const noexcept { VecFree(data); }
};
using TBuffer = std::unique_ptr<double, TFree>;

// Room for n real values transformed in place, or for n complex values; filled with noise.
TBuffer NoiseBuffer(std::int64_t n, std::size_t doubles)
{
    TBuffer buffer(static_cast<double *>(VecAlloc(doubles * sizeof(double))));
    if (!buffer) {
        throw std::bad_alloc();
    }
    std::mt19937_64 engine(static_cast<std::uint64_t>(n));
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    for (std::size_t i = 0; i < doubles; ++i) {
        buffer.get()[i] = spread(engine);
    }
    return buffer;
}

std::size_t InPlaceDoubles(std::int64_t n)
{
    return 2 * (static_cast<std::size_t>(n) / 2 + 1);
}

void BM_LayerForward(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer buffer = NoiseBuffer(n, InPlaceDoubles(n));
    double *data = buffer.get();
    {
        const TRealDftPlan plan = PrepareRealDft(n, data, data);
        if (RealDftForward(plan, data, data) != RealDftOk) {
            state.SkipWithError("transform failed");
        }
        for (auto _ : state) {
            benchmark::DoNotOptimize(RealDftForward(plan, data, data));
            benchmark::ClobberMemory();
        }
    }
    // The planner is stopped before the next benchmark plans on this thread.
    FinalizeVectorLayer();
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FftwExecute(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer buffer = NoiseBuffer(n, InPlaceDoubles(n));
    double *data = buffer.get();
    auto *bins = reinterpret_cast<fftw_complex *>(data);
    const fftw_plan plan = fftw_plan_dft_r2c_1d(n, data, bins, FFTW_ESTIMATE);
    for (auto _ : state) {
        fftw_execute_dft_r2c(plan, data, bins);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    state.SetItemsProcessed(state.iterations() * n);
}

// The thread's processor clock: on a busy machine the ratio of two sums of it is steadier
// than that of two separate runs.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs `own` and the bare execute of a plan for a buffer of the same shape alternately, each
// timed by the thread's processor clock, and reports the ratio of the sums as `counter`.
// Manual time is own's.
template <class Own>
void PairedWithFftw(benchmark::State &state, std::int32_t n, const char *counter, Own &&own)
{
    const TBuffer bareBuffer = NoiseBuffer(n, InPlaceDoubles(n));
    double *bareData = bareBuffer.get();
    auto *bareBins = reinterpret_cast<fftw_complex *>(bareData);
    // Made while the layer's planner is idle: own has run once before.
    const fftw_plan bare = fftw_plan_dft_r2c_1d(n, bareData, bareBins, FFTW_ESTIMATE);
    double ownTime = 0;
    double bareTime = 0;
    bool ownFirst = true;
    for (auto _ : state) {
        const double t0 = ThreadMilliseconds();
        if (ownFirst) {
            own();
        } else {
            fftw_execute_dft_r2c(bare, bareData, bareBins);
        }
        const double t1 = ThreadMilliseconds();
        if (ownFirst) {
            fftw_execute_dft_r2c(bare, bareData, bareBins);
        } else {
            own();
        }
        const double t2 = ThreadMilliseconds();
        benchmark::ClobberMemory();
        const double mine = ownFirst ? t1 - t0 : t2 - t1;
        ownTime += mine;
        bareTime += ownFirst ? t2 - t1 : t1 - t0;
        state.SetIterationTime(mine / 1e3);
        ownFirst = !ownFirst;
    }
    fftw_destroy_plan(bare);
    state.counters[counter] = benchmark::Counter(ownTime / bareTime);
}

// The layer's transform beside the bare execute, each on its own buffer.
void BM_LayerToFftwPaired(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer layerBuffer = NoiseBuffer(n, InPlaceDoubles(n));
    double *layerData = layerBuffer.get();
    {
        const TRealDftPlan plan = PrepareRealDft(n, layerData, layerData);
        if (RealDftForward(plan, layerData, layerData) != RealDftOk) {
            state.SkipWithError("transform failed");
        }
        PairedWithFftw(state, n, "layer_to_fftw", [&] {
            benchmark::DoNotOptimize(RealDftForward(plan, layerData, layerData));
        });
    }
    FinalizeVectorLayer();
}

void BM_Memcpy(benchmark::State &state)
{
    const auto n = static_cast<std::int64_t>(state.range(0));
    const TBuffer source = NoiseBuffer(n, static_cast<std::size_t>(n));
    const TBuffer target = NoiseBuffer(n + 1, static_cast<std::size_t>(n));
    for (auto _ : state) {
        std::memcpy(target.get(), source.get(), static_cast<std::size_t>(n) * sizeof(double));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// From the request of a length the cache does not hold to its first result: the planner
// starts, plans and the transform runs once. The counter gives the planner's own time.
void BM_FirstUse(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer buffer = NoiseBuffer(n, InPlaceDoubles(n));
    double *data = buffer.get();
    FinalizeVectorLayer();
    const TRealDftStatistics before = RealDftStatistics();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            const TRealDftPlan plan = PrepareRealDft(n, data, data);
            benchmark::DoNotOptimize(RealDftForward(plan, data, data));
        }
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        FinalizeVectorLayer();
    }
    const TRealDftStatistics after = RealDftStatistics();
    state.counters["planning_ms"] = benchmark::Counter(
        std::chrono::duration<double, std::milli>(after.PlanningTime - before.PlanningTime).count()
        / static_cast<double>(after.nPlansMade - before.nPlansMade));
}

// The Fourier transformer's own mixed-radix path: widen the reals, then transform in place.
void BM_OwnMixedRadix(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer buffer = NoiseBuffer(n, 2 * static_cast<std::size_t>(n));
    auto *bins = reinterpret_cast<TComplexDouble *>(buffer.get());
    TPFAPlan plan;
    if (!PFAPlanInit(n, plan)) {
        state.SkipWithError("no plan");
    }
    for (auto _ : state) {
        RealToComplex(buffer.get(), bins, n);
        PFAExecute(bins, bins, n, plan);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The Fourier transformer's own radix-2 path.
void BM_OwnRadix2(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer buffer = NoiseBuffer(n, 2 * static_cast<std::size_t>(n));
    auto *bins = reinterpret_cast<TComplexDouble *>(buffer.get());
    for (auto _ : state) {
        RealToComplex(buffer.get(), bins, n);
        BitReverse(bins, n);
        FFTRadix2(bins, n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// TFourierTransformer.Execute in place, as the spectrum worker calls it.
void BM_TransformerToFftwPaired(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const TBuffer buffer = NoiseBuffer(n, InPlaceDoubles(n));
    double *data = buffer.get();
    {
        TFourierTransformer transformer;
        transformer.SetCount(n);
        transformer.SetSrcReal(data);
        transformer.SetDestComplex(reinterpret_cast<TComplexDouble *>(data));
        transformer.Execute();
        PairedWithFftw(state, n, "transformer_to_fftw", [&] { transformer.Execute(); });
    }
    FinalizeVectorLayer();
}

enum TSampleKind : std::int64_t { skFloat64, skInt16 };

// A record of n samples, 1 µs apart: a Float64 sine (amplitude 1.5 on 1000.5 cycles, so that
// every window has work), or the same as Int16 codes behind a gain view of 0.001.
TComPtr<IJXData> SineRecord(std::int32_t n, TSampleKind kind)
{
    std::vector<double> volts(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        volts[i] = 1.5 * std::sin(2 * std::numbers::pi * 1000.5 * i / n);
    }
    TComPtr<IArrayNew> array;
    if (kind == skFloat64) {
        array = TJXArray::CreateOfRaw(vtFloat64, volts.data(), n, 0);
    } else {
        std::vector<std::int16_t> codes(volts.size());
        std::transform(volts.begin(), volts.end(), codes.begin(), [](double v) {
            return static_cast<std::int16_t>(std::lround(v * 1000));
        });
        const TComPtr<IArrayNew> raw = TJXArray::CreateOfRaw(vtInt16, codes.data(), n, 0);
        array = CreateArrayGainOffset(raw.Get(), 0.001, 0, /*bMerge=*/true);
    }
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetDelta(1e-6);
    axis->SetArray(axis->GetArray()->Slice(0, n));
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(array);
    data->SetBase(axis);
    return data;
}

// The record's values in physical units, windowed, through the bare FFTW transform: the
// magnitudes·2/N with bin 0 halved must equal the worker's within 1e−12 of the largest bin.
bool SpectrumMatchesFftw(IJXData *input, IJXData *spectrum, TWindowType window)
{
    const TComPtr<IArrayNew> array = input->GetArray();
    const std::int32_t n = array->GetLength();
    std::vector<double> x(static_cast<std::size_t>(n));
    // The codes behind a gain view are scaled in double, as the worker scales them (the view
    // itself reads them in single precision).
    if (const TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(array)) {
        const TComPtr<IArrayNewAccessor> codes = view->GetSource()->GetAccessor();
        const auto *code = static_cast<const std::int16_t *>(codes->GetDataPointer());
        for (std::int32_t i = 0; i < n; ++i) {
            x[i] = code[i] * view->GetGain() + view->GetOffset();
        }
    } else {
        const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(input);
        for (std::int32_t i = 0; i < n; ++i) {
            x[i] = numeric->GetValue(i);
        }
    }
    ApplyWindow(x.data(), n, window, 1);
    std::vector<fftw_complex> bins(static_cast<std::size_t>(n / 2 + 1));
    const fftw_plan plan = fftw_plan_dft_r2c_1d(n, x.data(), bins.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    const TComPtr<IArrayNewAccessor> accessor = spectrum->GetArray()->GetAccessor();
    const auto *got = static_cast<const double *>(accessor->GetDataPointer());
    std::vector<double> expected(static_cast<std::size_t>(n / 2));
    for (std::int32_t k = 0; k < n / 2; ++k) {
        expected[k] = std::hypot(bins[k][0], bins[k][1]) * 2 / n / (k == 0 ? 2 : 1);
    }
    const double largest = *std::max_element(expected.begin(), expected.end());
    for (std::int32_t k = 0; k < n / 2; ++k) {
        if (std::fabs(got[k] - expected[k]) > 1e-12 * largest) {
            return false;
        }
    }
    return spectrum->GetArray()->GetLength() == n / 2;
}

// TWorkerFourier.Process per record. Arguments: length, sample kind, window.
void BM_WorkerToFftwPaired(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto kind = static_cast<TSampleKind>(state.range(1));
    const auto window = static_cast<TWindowType>(state.range(2));
    const TComPtr<IJXData> input = SineRecord(n, kind);
    {
        TComPtr<TWorkerFourier> worker = NewWorker<TWorkerFourier>();
        worker->SetWindowType(window);
        TComPtr<IJXData> spectrum;
        worker->Process(spectrum, input.Get());
        if (!SpectrumMatchesFftw(input.Get(), spectrum.Get(), window)) {
            state.SkipWithError("the worker's spectrum differs from FFTW's");
        }
        spectrum = nullptr;
        const std::int64_t plans = RealDftStatistics().nPlansMade;
        PairedWithFftw(state, n, "worker_to_fftw", [&] {
            TComPtr<IJXData> result;
            worker->Process(result, input.Get());
            benchmark::DoNotOptimize(result.Get());
        });
        if (RealDftStatistics().nPlansMade != plans) {
            state.SkipWithError("a plan was made after the first record");
        }
        worker->Free();
    }
    FinalizeVectorLayer();
    state.SetLabel(std::string(kind == skFloat64 ? "Float64 " : "Int16*0.001 ")
                   + std::string(WindowTypeTraceNames[static_cast<std::size_t>(window)]));
}

void WorkerCases(benchmark::internal::Benchmark *b)
{
    for (const std::int64_t n :
         {std::int64_t{65536}, std::int64_t{1} << 20, std::int64_t{1000000}}) {
        for (const TSampleKind kind : {skFloat64, skInt16}) {
            for (const TWindowType window : {TWindowType::wtHanning, TWindowType::wtFlatTop}) {
                b->Args({n, kind, static_cast<std::int64_t>(window)});
            }
        }
    }
}

constexpr std::int32_t FrameCount = 16;

// 16 frames of Int16 codes behind a gain view of 0.001: the sine of SineRecord with a
// little seeded noise per frame, so that averaging and holding have work.
std::vector<TComPtr<IJXData>> Frames(std::int32_t n)
{
    std::vector<TComPtr<IJXData>> frames;
    std::mt19937_64 engine(static_cast<std::uint64_t>(n));
    std::uniform_int_distribution<int> noise(-20, 20);
    for (std::int32_t f = 0; f < FrameCount; ++f) {
        std::vector<std::int16_t> codes(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            codes[i] = static_cast<std::int16_t>(
                std::lround(1500 * std::sin(2 * std::numbers::pi * 1000.5 * i / n))
                + noise(engine));
        }
        const TComPtr<IArrayNew> raw = TJXArray::CreateOfRaw(vtInt16, codes.data(), n, 0);
        TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
        axis->SetDelta(1e-6);
        axis->SetArray(axis->GetArray()->Slice(0, n));
        TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
        data->SetArray(CreateArrayGainOffset(raw.Get(), 0.001, 0, /*bMerge=*/true));
        data->SetBase(axis);
        frames.push_back(data);
    }
    return frames;
}

// One chain of workers fed frame by frame; Run answers the frame's last result.
class TChain
{
public:
    virtual ~TChain() = default;
    virtual TComPtr<IJXData> Run(IJXData *frame) = 0;
};

// Single-input workers run one after another, the first the flat-top spectrum worker.
class TWorkerChain final : public TChain
{
public:
    explicit TWorkerChain(std::vector<TComPtr<TJXDataWorkerSISO>> after)
    {
        TComPtr<TWorkerFourier> fourier = NewWorker<TWorkerFourier>();
        fourier->SetWindowType(TWindowType::wtFlatTop);
        FWorkers.push_back(fourier);
        FWorkers.insert(FWorkers.end(), after.begin(), after.end());
    }
    ~TWorkerChain() override
    {
        for (const TComPtr<TJXDataWorkerSISO> &worker : FWorkers) {
            worker->Free();
        }
    }
    TComPtr<IJXData> Run(IJXData *frame) override
    {
        TComPtr<IJXData> data(frame);
        for (const TComPtr<TJXDataWorkerSISO> &worker : FWorkers) {
            TComPtr<IJXData> result;
            worker->Process(result, data.Get());
            data = result;
        }
        return data;
    }

private:
    std::vector<TComPtr<TJXDataWorkerSISO>> FWorkers;
};

// The EMI worker in a mode; the spectrum output only.
class TEMIChain final : public TChain
{
public:
    explicit TEMIChain(TWorkerEMIMode mode) { FEMI->SetMode(mode); }
    ~TEMIChain() override { FEMI->Free(); }
    TComPtr<IJXData> Run(IJXData *frame) override
    {
        std::array<TComPtr<IJXData>, 3> results;
        FEMI->Process(frame, std::array<PIJXData, 3>{&results[0], &results[1], &results[2]});
        return results[0];
    }

private:
    TComPtr<TWorkerEMI> FEMI = NewWorker<TWorkerEMI>();
};

enum TChainKind : std::int64_t { ckAverageMax, ckLog, ckEMIMaxHold, ckEMIAverage16 };

std::unique_ptr<TChain> MakeChain(TChainKind kind)
{
    switch (kind) {
    case ckAverageMax: {
        // The averaging worker (Count 16, running), then the maximum detector.
        TComPtr<TWorkerAverage> average = NewWorker<TWorkerAverage>();
        average->SetCount(16);
        return std::make_unique<TWorkerChain>(std::vector<TComPtr<TJXDataWorkerSISO>>{
            average, NewWorker<TWorkerMaxDetector, TJXDataWorkerSISO>()});
    }
    case ckLog:
        // 20·log10, the logarithm worker's defaults.
        return std::make_unique<TWorkerChain>(
            std::vector<TComPtr<TJXDataWorkerSISO>>{NewWorker<TWorkerLog, TJXDataWorkerSISO>()});
    case ckEMIMaxHold:
        return std::make_unique<TEMIChain>(TWorkerEMIMode::WorkerEMIMode_MaxHold);
    case ckEMIAverage16:
        return std::make_unique<TEMIChain>(TWorkerEMIMode::WorkerEMIMode_Average16);
    }
    return nullptr;
}

constexpr const char *ChainNames[] = {
    "Fourier+Average16+Max", "Fourier+Log", "EMI MaxHold", "EMI Average16"};

// The EMI spectrum (dB unit, the default FrequencyMin) after the first frames in `mode`
// against the spectrum and logarithm workers run one after another, cut at FrequencyMin and
// kept by the keeping workers as the mode keeps: equal within 1e−12 of the largest
// magnitude. The kept results are dropped between frames, as the chains drop them, so
// that the EMI worker keeps its spectrum where it lies.
bool EMIMatchesSeparateWorkers(const std::vector<TComPtr<IJXData>> &frames, TWorkerEMIMode mode)
{
    TComPtr<TWorkerEMI> emi = NewWorker<TWorkerEMI>();
    emi->SetOutputUnit(TWorkerEMIOutputUnit::WorkerEMIOutputUnit_dB);
    emi->SetMode(mode);
    TComPtr<TWorkerMaxDetector> held = NewWorker<TWorkerMaxDetector>();
    TComPtr<TWorkerAverage> mean = NewWorker<TWorkerAverage>();
    mean->SetCount(16);
    TComPtr<IJXData> fusedResult;
    TComPtr<IJXData> separateResult;
    for (std::size_t f = 0; f < 4 && f < frames.size(); ++f) {
        fusedResult = nullptr;
        separateResult = nullptr;
        std::array<TComPtr<IJXData>, 3> results;
        emi->Process(frames[f].Get(),
                     std::array<PIJXData, 3>{&results[0], &results[1], &results[2]});
        fusedResult = results[0];
        const TComPtr<IJXData> spectrum =
            TWorkerFourier::Perform(frames[f].Get(), TWindowType::wtFlatTop);
        const TComPtr<IJXData> decibels = TWorkerLog::Perform(spectrum.Get(), 20, 10);
        const std::int32_t bins = decibels->GetArray()->GetLength();
        const double step = Query<IJXDataLinear>(decibels->GetBase())->GetDelta();
        const auto skipped = std::min<std::int32_t>(
            bins, static_cast<std::int32_t>(std::floor(emi->GetFrequencyMin() / step)));
        separateResult = SubData(decibels.Get(), skipped, bins - skipped);
        if (mode == TWorkerEMIMode::WorkerEMIMode_MaxHold) {
            held->Process(separateResult, separateResult.Get());
        } else if (mode != TWorkerEMIMode::WorkerEMIMode_Normal) {
            mean->Process(separateResult, separateResult.Get());
        }
    }
    emi->Free();
    held->Free();
    mean->Free();
    const std::vector<double> got = test::ValuesOf(fusedResult.Get());
    const std::vector<double> expected = test::ValuesOf(separateResult.Get());
    if (got.empty() || got.size() != expected.size()) {
        return false;
    }
    double largest = 0;
    for (const double v : expected) {
        largest = std::max(largest, std::fabs(v));
    }
    for (std::size_t k = 0; k < got.size(); ++k) {
        if (std::fabs(got[k] - expected[k]) > 1e-12 * largest) {
            return false;
        }
    }
    return true;
}

// One chain per frame, 16 frames in turn, each frame paired with one bare execute.
// Arguments: length, chain.
void BM_ChainToFftwPaired(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto kind = static_cast<TChainKind>(state.range(1));
    const std::vector<TComPtr<IJXData>> frames = Frames(n);
    {
        if ((kind == ckEMIMaxHold
             && (!EMIMatchesSeparateWorkers(frames, TWorkerEMIMode::WorkerEMIMode_Normal)
                 || !EMIMatchesSeparateWorkers(frames, TWorkerEMIMode::WorkerEMIMode_MaxHold)))
            || (kind == ckEMIAverage16
                && !EMIMatchesSeparateWorkers(frames, TWorkerEMIMode::WorkerEMIMode_Average16))) {
            state.SkipWithError("the EMI spectrum differs from the separate workers'");
        }
        const std::unique_ptr<TChain> chain = MakeChain(kind);
        const std::int64_t plansBefore = RealDftStatistics().nPlansMade;
        const auto planStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(chain->Run(frames[0].Get()).Get());
        const auto planStop = std::chrono::steady_clock::now();
        const std::int64_t plans = RealDftStatistics().nPlansMade;
        std::size_t next = 1;
        PairedWithFftw(state, n, "chain_to_fftw", [&] {
            benchmark::DoNotOptimize(chain->Run(frames[next].Get()).Get());
            next = (next + 1) % frames.size();
        });
        if (RealDftStatistics().nPlansMade != plans) {
            state.SkipWithError("a plan was made after the first frame");
        }
        state.counters["first_frame_ms"] = benchmark::Counter(
            std::chrono::duration<double, std::milli>(planStop - planStart).count());
        state.counters["plans_first_frame"] =
            benchmark::Counter(static_cast<double>(plans - plansBefore));
    }
    FinalizeVectorLayer();
    state.SetLabel(ChainNames[kind]);
}

// The same work written plainly: the codes converted into a new array, the window computed
// for every frame and multiplied in a pass of its own, the transform, the magnitudes, the
// library's log10 per bin, then a new array for the running mean and one for the maximum.
void BM_NaiveChainToFftwPaired(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::vector<TComPtr<IJXData>> frames = Frames(n);
    std::vector<std::vector<std::int16_t>> codes;
    for (const TComPtr<IJXData> &frame : frames) {
        const TComPtr<IArrayNew> raw = Query<IArrayNewGainOffset>(frame->GetArray())->GetSource();
        const TComPtr<IArrayNewAccessor> accessor = raw->GetAccessor();
        const auto *c = static_cast<const std::int16_t *>(accessor->GetDataPointer());
        codes.emplace_back(c, c + n);
    }
    const TBuffer buffer = NoiseBuffer(n, InPlaceDoubles(n));
    double *data = buffer.get();
    auto *bins = reinterpret_cast<fftw_complex *>(data);
    const fftw_plan plan = fftw_plan_dft_r2c_1d(n, data, bins, FFTW_ESTIMATE);
    std::vector<double> mean;
    std::vector<double> held;
    std::int32_t records = 0;
    std::size_t next = 0;
    PairedWithFftw(state, n, "naive_to_fftw", [&] {
        const std::vector<std::int16_t> &frame = codes[next];
        next = (next + 1) % codes.size();
        std::vector<double> volts(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            volts[i] = frame[i] * 0.001;
        }
        // The normalised flat-top window, computed anew.
        std::vector<double> window(static_cast<std::size_t>(n));
        const double step = 2 * std::numbers::pi / (n - 1);
        for (std::int32_t i = 0; i < n; ++i) {
            window[i] = (1 - 1.93 * std::cos(step * i) + 1.29 * std::cos(2 * step * i)
                         - 0.388 * std::cos(3 * step * i) + 0.028 * std::cos(4 * step * i))
                        * (2.0 / n);
        }
        for (std::int32_t i = 0; i < n; ++i) {
            data[i] = volts[i] * window[i];
        }
        fftw_execute_dft_r2c(plan, data, bins);
        std::vector<double> magnitudes(static_cast<std::size_t>(n / 2));
        for (std::int32_t k = 0; k < n / 2; ++k) {
            magnitudes[k] = std::hypot(bins[k][0], bins[k][1]) / (k == 0 ? 2 : 1);
        }
        std::vector<double> decibels(magnitudes.size());
        for (std::size_t k = 0; k < decibels.size(); ++k) {
            decibels[k] = magnitudes[k] > 0 ? 20 * std::log10(magnitudes[k]) : -1000;
        }
        records = std::min(records + 1, 16);
        std::vector<double> newMean(decibels.size());
        for (std::size_t k = 0; k < decibels.size(); ++k) {
            newMean[k] =
                records == 1 ? decibels[k] : mean[k] * (1 - 1.0 / records) + decibels[k] / records;
        }
        mean = std::move(newMean);
        std::vector<double> newHeld(mean.size());
        for (std::size_t k = 0; k < mean.size(); ++k) {
            newHeld[k] = held.empty() ? mean[k] : std::max(held[k], mean[k]);
        }
        held = std::move(newHeld);
        benchmark::DoNotOptimize(held.data());
    });
    fftw_destroy_plan(plan);
}

void ChainCases(benchmark::internal::Benchmark *b)
{
    for (const std::int64_t n : {std::int64_t{1} << 20, std::int64_t{1000000}}) {
        for (const TChainKind kind : {ckAverageMax, ckLog, ckEMIMaxHold, ckEMIAverage16}) {
            b->Args({n, kind});
        }
    }
}

constexpr std::int64_t Lengths[] = {65536, 1 << 20, 1000000};

void AllLengths(benchmark::internal::Benchmark *b)
{
    for (const std::int64_t n : Lengths) {
        b->Arg(n);
    }
}

BENCHMARK(BM_LayerForward)->Apply(AllLengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwExecute)->Apply(AllLengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerToFftwPaired)->Apply(AllLengths)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformerToFftwPaired)
    ->Apply(AllLengths)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkerToFftwPaired)
    ->Apply(WorkerCases)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChainToFftwPaired)->Apply(ChainCases)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaiveChainToFftwPaired)
    ->Arg(1 << 20)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Apply(AllLengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstUse)->Arg(1 << 20)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnMixedRadix)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnRadix2)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
