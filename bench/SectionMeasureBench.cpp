// Minimum, maximum, peak-to-peak and mean per section over 10 M samples (Int16 behind a view
// of gain 0.001, and Float32), against references in the same run: a vectorised sum over the
// raw array (the read of the same bytes) and a plain loop per section over the raw section.
// Sections of 10 000 and of 100 samples come from an explicit Index64 base; the one-input
// case takes the whole block; the streamed case feeds 64 k-sample blocks with the base
// blocks in step, each block in storage of its own (second argument 0) or as a part of one
// stored record (1), which puts the streamed and the whole-block runs on the same memory.
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataNumeric.h"
#include "processing/workers/TWorkerMinMax.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace kelvara {
namespace {

constexpr std::int64_t SampleCount = 10'000'000;
// 10 000 000 samples make 152 full blocks of this size and a last one of 38 528.
constexpr std::int64_t StreamBlock = 65536;

template <class T>
const std::vector<T> &Samples()
{
    static const std::vector<T> samples = [] {
        std::mt19937 random(97);
        std::vector<T> v(static_cast<std::size_t>(SampleCount));
        for (auto &x : v) {
            // The cast to int comes before the subtraction, because the generator's unsigned
            // result would wrap below zero. The values run from -30000 to 29999, which fit Int16
            // and are exact in float.
            x = static_cast<T>(static_cast<int>(random() % 60000) - 30000);
        }
        return v;
    }();
    return samples;
}

// The whole record in one storage, for blocks that are parts of it.
template <class T>
const TComPtr<IArrayNew> &Record()
{
    // Built on the first call, which comes from Block while the inputs are being prepared, so the
    // copy of the samples stays out of the timed loop.
    static const TComPtr<IArrayNew> record = [] {
        const std::vector<T> &all = Samples<T>();
        return TComPtr<IArrayNew>(
            TArrayNew<T>::Create(std::make_shared<TStorage<T>>(all.begin(), all.end()), 0));
    }();
    return record;
}

// Makes a data block of the samples from to to, both ends included: 65536 to 131071 is 65536
// samples. With bPart the block is a slice of the one record, otherwise it gets storage of its
// own. The caller passes the flags for the block's place in the stream, and the continuous flag is
// added to them.
template <class T>
TComPtr<IJXData> Block(std::int64_t from, std::int64_t to, std::uint32_t flags, bool bPart = false)
{
    const std::vector<T> &all = Samples<T>();
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    if (bPart) {
        data->SetArray(Record<T>()->Slice(from, static_cast<std::int32_t>(to - from + 1)));
    } else {
        // The end iterator is one past to, and from is handed on as the position of the block in
        // the record, the scale on which the section starts are counted as well.
        data->SetArray(TArrayNew<T>::Create(
            std::make_shared<TStorage<T>>(all.begin() + from, all.begin() + to + 1), from));
    }
    data->SetFlags(flags | DataFlagContinuous);
    data->SetUnit(u"V");
    // The gain is laid over both sample types, so a stored 20000 reads as 20.
    return ScaleData(data.Get(), 0.001, 0, u"?");
}

// Builds the explicit base: the record positions first, first + step and so on up to last
// inclusive. The step must be positive or the loop would not end. The final argument of the array
// is the number of the first section, so first has to be a multiple of step: 70000 with step 10000
// is section 7.
TComPtr<IJXData> Starts(std::int64_t first, std::int64_t last, std::int64_t step,
                        std::uint32_t flags)
{
    std::vector<std::int64_t> starts;
    for (std::int64_t s = first; s <= last; s += step) {
        starts.push_back(s);
    }
    TComPtr<TJXCustomData> base = NewData<TJXCustomData>();
    base->SetArray(TJXArray::CreateOfRaw(vtIndex64, starts.data(),
                                         static_cast<std::int32_t>(starts.size()),
                                         first / step));
    base->SetFlags(flags);
    return base;
}

// Ties the Free call to the scope. The destructor body runs before the member W is released, so
// the worker is still there when Free is called.
template <class Worker>
struct TOwned
{
    TComPtr<Worker> W = NewWorker<Worker>();
    ~TOwned() { W->Free(); }
};

template <class Worker, class T>
void WorkerWhole(benchmark::State &state)
{
    const std::int64_t section = state.range(0);
    TComPtr<IJXData> data = Block<T>(0, SampleCount - 1, DataFlagEnds);
    // A section of 0 means no base, and the worker measures the whole block. Otherwise the starts
    // run up to SampleCount itself: sections of 10 000 give 1001 starts, the last of which closes
    // section 1000.
    TComPtr<IJXData> base =
        section > 0 ? Starts(0, SampleCount, section, DataFlagEnds) : TComPtr<IJXData>();
    for (auto _ : state) {
        TComPtr<IJXData> result = TCustomWorkerDataTrigger::Perform<Worker>(data.Get(), base.Get());
        benchmark::DoNotOptimize(result.Get());
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

// Feeds the record to one worker block by block. Blocks and bases are prepared ahead of the timed
// loop and stay paired by index. The section length is a divisor here and must not be 0.
template <class Worker, class T>
void WorkerStreamed(benchmark::State &state)
{
    const std::int64_t section = state.range(0);
    const bool bParts = state.range(1) != 0;
    std::vector<TComPtr<IJXData>> blocks;
    std::vector<TComPtr<IJXData>> bases;
    for (std::int64_t at = 0; at < SampleCount; at += StreamBlock) {
        const std::int64_t to = std::min(SampleCount - 1, at + StreamBlock - 1);
        const bool last = to == SampleCount - 1;
        // The first block lacks the continues flag and only the last one carries the ends flag,
        // which is how the worker can tell where the record begins and stops.
        const std::uint32_t flags = (at == 0 ? 0 : DataFlagContinues) | (last ? DataFlagEnds : 0);
        blocks.push_back(Block<T>(at, to, flags, bParts));
        // The section starts within this block, the last one closing the record.
        const std::int64_t first = (at + section - 1) / section * section;
        // Rounding at up to the next multiple gives the first start in the block: at 65536 with
        // sections of 10 000 it is 70000, and the starts go on to 130000. The last block, from
        // 9961472, takes 9970000 to 10000000, the last being the closing position.
        const std::int64_t end = last ? SampleCount : to;
        // A block in which no section starts gets a null base instead of an empty one; this can
        // happen once sections are longer than a block.
        bases.push_back(first <= end ? Starts(first, end, section, flags) : TComPtr<IJXData>());
    }
    for (auto _ : state) {
        // Each iteration replays the record from its beginning with a new worker, so nothing is
        // carried over from the previous pass. Creating and freeing the worker is part of the
        // time.
        TOwned<Worker> w;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            TComPtr<IJXData> result;
            // The data goes in first and the base second, and the blocks must be fed in record
            // order.
            const TComPtr<IJXData> inputs[] = {blocks[i], bases[i]};
            w.W->Process(result, inputs);
            benchmark::DoNotOptimize(result.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

// Selects the loop of PlainLoop at compile time, so no choice is left inside the timed code.
enum TLoop { loopMin, loopMax, loopMinMax, loopSum };

// The plain loops over one raw section, each written the simple way for the vectoriser.
template <class T>
double MinLoop(const T *p, std::int32_t n)
{
    // Starts from the first sample, so n must be at least 1; the same holds for MaxLoop and
    // MinMaxLoop.
    T m = p[0];
    for (std::int32_t i = 1; i < n; ++i) {
        m = p[i] < m ? p[i] : m;
    }
    return static_cast<double>(m);
}

template <class T>
double MaxLoop(const T *p, std::int32_t n)
{
    T m = p[0];
    for (std::int32_t i = 1; i < n; ++i) {
        m = p[i] > m ? p[i] : m;
    }
    return static_cast<double>(m);
}

template <class T>
double MinMaxLoop(const T *p, std::int32_t n)
{
    T lo = p[0];
    T hi = p[0];
    for (std::int32_t i = 1; i < n; ++i) {
        lo = p[i] < lo ? p[i] : lo;
        hi = p[i] > hi ? p[i] : hi;
    }
    // Finds both extremes in one pass and subtracts them as doubles: 29999 and -30000 give 59999,
    // more than an Int16 can hold.
    return static_cast<double>(hi) - static_cast<double>(lo);
}

template <class T>
double SumLoop(const T *p, std::int32_t n)
{
    if constexpr (std::is_integral_v<T>) {
        // The sum over all samples can reach 3e11 in size, far beyond 32 bits.
        std::int64_t s = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            s += p[i];
        }
        return static_cast<double>(s);
    } else {
        // The compiler may not reorder floating-point additions by default, so four independent
        // sums open the way to vector code. The rest goes into s0: with n = 10 the main loop takes
        // 0 to 7 and the tail 8 and 9. The samples are whole numbers and the total stays far below
        // 2^53, so the split does not change the result.
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        std::int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            s0 += p[i];
            s1 += p[i + 1];
            s2 += p[i + 2];
            s3 += p[i + 3];
        }
        for (; i < n; ++i) {
            s0 += p[i];
        }
        return (s0 + s1) + (s2 + s3);
    }
}

// A plain loop per section over the raw section.
template <class T, TLoop Loop>
void PlainLoop(benchmark::State &state)
{
    const std::int64_t section = state.range(0);
    const std::vector<T> &v = Samples<T>();
    // One element more than the number of full sections: 1001 for 10 000, of which the loop writes
    // 1000. The section must not be 0, so only WorkerWhole is registered with that argument.
    std::vector<double> out(static_cast<std::size_t>(SampleCount / section + 1));
    for (auto _ : state) {
        std::size_t k = 0;
        for (std::int64_t b = 0; b + section <= SampleCount; b += section) {
            const T *p = v.data() + b;
            if constexpr (Loop == loopMin) {
                out[k++] = MinLoop(p, static_cast<std::int32_t>(section));
            } else if constexpr (Loop == loopMax) {
                out[k++] = MaxLoop(p, static_cast<std::int32_t>(section));
            } else if constexpr (Loop == loopMinMax) {
                out[k++] = MinMaxLoop(p, static_cast<std::int32_t>(section));
            } else {
                // The sum stands as the reference of the mean, without the division; like the
                // other loops it works on raw values without the gain.
                out[k++] = SumLoop(p, static_cast<std::int32_t>(section));
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

// The read of the same bytes.
template <class T>
void ReadSum(benchmark::State &state)
{
    const std::vector<T> &v = Samples<T>();
    for (auto _ : state) {
        double sum = SumLoop(v.data(), static_cast<std::int32_t>(SampleCount));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

// Registers the references and the four workers for one sample type. The single arguments are
// section lengths, with 0 for the whole block; the pairs are section length and kind of storage.
// The last entry has no semicolon, so the use of the macro supplies it.
#define KELVARA_SECTION_BENCH(T)                                                               \
    BENCHMARK(ReadSum<T>)->Unit(benchmark::kMillisecond);                                      \
    BENCHMARK(PlainLoop<T, loopMin>)->Arg(10000)->Arg(100)->Unit(benchmark::kMillisecond);     \
    BENCHMARK(PlainLoop<T, loopMax>)->Arg(10000)->Arg(100)->Unit(benchmark::kMillisecond);     \
    BENCHMARK(PlainLoop<T, loopMinMax>)->Arg(10000)->Arg(100)->Unit(benchmark::kMillisecond);  \
    BENCHMARK(PlainLoop<T, loopSum>)->Arg(10000)->Arg(100)->Unit(benchmark::kMillisecond);     \
    BENCHMARK(WorkerWhole<TWorkerMin, T>)->Arg(10000)->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond); \
    BENCHMARK(WorkerWhole<TWorkerMax, T>)->Arg(10000)->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond); \
    BENCHMARK(WorkerWhole<TWorkerTopTop, T>)->Arg(10000)->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond); \
    BENCHMARK(WorkerWhole<TWorkerMean, T>)->Arg(10000)->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond); \
    BENCHMARK(WorkerStreamed<TWorkerMin, T>)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond); \
    BENCHMARK(WorkerStreamed<TWorkerMax, T>)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond); \
    BENCHMARK(WorkerStreamed<TWorkerTopTop, T>)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond); \
    BENCHMARK(WorkerStreamed<TWorkerMean, T>)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond)

KELVARA_SECTION_BENCH(std::int16_t);
KELVARA_SECTION_BENCH(float);

} // namespace
} // namespace kelvara
