// Spreading values on an index base onto the linear axis below it: ResampleToLinearBase over
// a grid of 10^7 cells, beside a plain loop doing the same work (new grid memory, each value
// held from its position up to the next, the cells before the first taking the fill value).
// The values are 16-bit and the allocator keeps blocks of the grid's size (20 MB) on its heap
// and does not give freed memory back: both sides then reuse freed memory, also when the
// repetitions are interleaved, and the page faults of fresh memory (over 100 ms a grid on
// this machine) do not hide the work.
#include "data/arrays/TArrayNew.h"
#include "data/objects/JXResample.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <malloc.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace kelvara;

constexpr std::int64_t GridCells = 10'000'000;

const bool HeapKept = [] {
    return mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
}();

// One value every `spacing` cells (the benchmarks' argument), the first at spacing / 2.
std::vector<std::int16_t> Values(std::int64_t spacing)
{
    std::vector<std::int16_t> values(static_cast<std::size_t>(GridCells / spacing));
    std::mt19937_64 random(7);
    for (std::int16_t &value : values) {
        value = static_cast<std::int16_t>(random());
    }
    return values;
}

std::vector<TIndex64> Positions(std::int64_t spacing)
{
    std::vector<TIndex64> positions(static_cast<std::size_t>(GridCells / spacing));
    for (std::size_t k = 0; k < positions.size(); ++k) {
        positions[k].nIndex = spacing / 2 + static_cast<std::int64_t>(k) * spacing;
    }
    return positions;
}

void BM_ResampleToLinearBase1e7(benchmark::State &state)
{
    if (!HeapKept) {
        state.SkipWithError("the allocator does not keep freed grids on its heap");
        return;
    }
    auto axis = NewData<TJXDataLinear>(true);
    axis->SetStart(0);
    axis->SetDelta(1e-6);
    axis->SetUnit(u"s");
    auto positions = NewData<TJXCustomData>();
    positions->SetArray(TArrayNew<TIndex64>::Create(NewDynArray(Positions(state.range(0))), 0));
    positions->SetBase(TComPtr<IJXData>(axis));
    auto values = NewData<TJXDataNumeric>();
    values->SetArray(TArrayNew<std::int16_t>::Create(NewDynArray(Values(state.range(0))), 0));
    values->SetBase(TComPtr<IJXData>(positions));
    values->SetFlags(1); // continuous: each value holds up to the next
    for (auto _ : state) {
        TComPtr<IJXData> grid = ResampleToLinearBase(values.Get(), 0.0, {roPlace});
        benchmark::DoNotOptimize(grid.Get());
    }
    state.SetItemsProcessed(state.iterations() * GridCells);
}
BENCHMARK(BM_ResampleToLinearBase1e7)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ResampleLoop1e7(benchmark::State &state)
{
    if (!HeapKept) {
        state.SkipWithError("the allocator does not keep freed grids on its heap");
        return;
    }
    const std::vector<std::int16_t> values = Values(state.range(0));
    const std::vector<TIndex64> positions = Positions(state.range(0));
    const auto count = static_cast<std::int64_t>(values.size());
    for (auto _ : state) {
        std::unique_ptr<std::int16_t[]> grid(new std::int16_t[GridCells]);
        std::int64_t at = 0;
        for (; at < positions[0].nIndex; ++at) {
            grid[at] = 0;
        }
        for (std::int64_t k = 0; k + 1 < count; ++k) {
            for (; at < positions[k + 1].nIndex; ++at) {
                grid[at] = values[k];
            }
        }
        for (; at < GridCells; ++at) {
            grid[at] = values[count - 1];
        }
        benchmark::DoNotOptimize(grid.get());
    }
    state.SetItemsProcessed(state.iterations() * GridCells);
}
BENCHMARK(BM_ResampleLoop1e7)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
