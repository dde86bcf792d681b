// Slice trees of one stored array: the cost per slice of keeping N slices alive, and of
// reading an element through the last of N touching slices, single thread.
#include "data/arrays/TArrayNew.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

using namespace kelvara;

constexpr std::int64_t SliceLength = 16;

// Slices [i * 16 .. i * 16 + length - 1] of a root: a length of 16 makes them touch, a
// shorter one leaves gaps between them.
std::vector<TComPtr<IArrayNewOf<double>>>
CutSlices(IArrayNewOf<double> *root, std::int64_t count, std::int64_t length)
{
    std::vector<TComPtr<IArrayNewOf<double>>> slices;
    slices.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        slices.push_back(root->SliceFromToTyped(i * SliceLength, i * SliceLength + length - 1));
    }
    return slices;
}

// Cuts N slices, keeps them all alive, then releases them, the first or the last first; the
// counter is the time per slice.
void KeepSlicesAlive(benchmark::State &state, std::int64_t length, bool lastFirst = false)
{
    const std::int64_t count = state.range(0);
    auto root = TArrayNew<double>::Create(std::int32_t(count * SliceLength), 0);
    for (auto _ : state) {
        auto slices = CutSlices(root.Get(), count, length);
        benchmark::DoNotOptimize(slices.data());
        while (lastFirst && !slices.empty()) {
            slices.pop_back();
        }
    }
    state.counters["per_slice"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_KeepSlicesAlive(benchmark::State &state)
{
    KeepSlicesAlive(state, SliceLength / 2);
}

void BM_KeepTouchingSlicesAlive(benchmark::State &state)
{
    KeepSlicesAlive(state, SliceLength);
}

void BM_KeepTouchingSlicesAliveReleasedLastFirst(benchmark::State &state)
{
    KeepSlicesAlive(state, SliceLength, /*lastFirst=*/true);
}

// One element read through the last of N touching slices (N = 1: through one slice) of a
// root that reaches beyond them.
void BM_ReadThroughLastTouchingSlice(benchmark::State &state)
{
    const std::int64_t count = state.range(0);
    auto root = TArrayNew<double>::Create(std::int32_t((count + 1) * SliceLength), 0);
    auto slices = CutSlices(root.Get(), count, SliceLength);
    IArrayNewOf<double> *last = slices.back().Get();
    const std::int64_t index = last->GetLow() + 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(last->GetItem(index));
    }
}

BENCHMARK(BM_KeepSlicesAlive)->Arg(100)->Arg(1920)->Arg(20000);
BENCHMARK(BM_KeepTouchingSlicesAlive)->Arg(100)->Arg(1920)->Arg(20000);
BENCHMARK(BM_KeepTouchingSlicesAliveReleasedLastFirst)->Arg(100)->Arg(1920)->Arg(20000);
BENCHMARK(BM_ReadThroughLastTouchingSlice)->Arg(1)->Arg(100)->Arg(1920);

} // namespace
