// The data grid's model (TDataGridFrame), each figure beside a reference in the same run:
//  (a) adding one block of 10^5 CAN records (over sections of a sample axis in seconds) to an
//      empty grid, beside a memcpy of the records;
//  (b) sorting those rows by the ID column, beside std::stable_sort of the 10^5 identifiers
//      with their row numbers;
//  (c) filling a grid in dgmCommonRows from two sources that deliver the same positions, in
//      blocks of 1000, beside the same in dgmNoCommon; at 10^4 and 2 x 10^4 positions per
//      source, so that the figures show how the time grows; also with the blocks in reverse
//      time order (shared rows then found by hashing).
//  (d) the CSV rendering of those 10^5 rows with their 27 columns, beside snprintf of as
//      many short fields into a buffer.
// Goals: (a) and (b) at most 0.1 s each; (c) at most 2 times dgmNoCommon; (d) at most 1 s.
// The allocator keeps freed memory mapped: otherwise every run pays the page faults of the
// grid's growing row lists afresh, by an amount that depends on what ran before.
#include "protocols/elements/DataGridExport.h"
#include "protocols/elements/DataGridTestData.h"
#include "protocols/elements/TDataGridFrame.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "support/CanColumnTranslators.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <numeric>
#include <random>
#include <vector>

namespace kelvara {
namespace {

constexpr std::int32_t RecordCount = 100000;
constexpr std::int32_t IdColumn = 9;

void RegisterCanColumns()
{
    static const bool registered = [] {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        TElementTranslatorClasses &r = ElementTranslatorClasses();
        testing::RegisterCanColumnTranslators(r);
        return true;
    }();
    (void)registered;
}

std::vector<TCANMessage> RandomFrames(std::int32_t count)
{
    std::mt19937 random(1);
    std::vector<TCANMessage> frames(static_cast<std::size_t>(count));
    for (TCANMessage &f : frames) {
        f.dwID = random() & 0x1FFFFFFF;
        f.bIDE = WordBoolTrue;
        f.wDLC = 8;
    }
    return frames;
}

// count frames from position first on, each over 100 samples of a 10 MSa/s axis.
TComPtr<IJXData> CanBlock(const std::vector<TCANMessage> &frames, std::int64_t first = 0)
{
    std::vector<TSection64> sections(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::int64_t position = first + static_cast<std::int64_t>(i);
        sections[i] = {position * 100, position * 100 + 90};
    }
    const TComPtr<IJXData> positions =
        testing::RecordsOver(testing::ValuesOf(sections, first), testing::SecondsAxis(0, 1e-7));
    return testing::RecordsOver(testing::CanRecords(frames, first), positions);
}

void CopyRecords(benchmark::State &state)
{
    RegisterCanColumns();
    const std::vector<TCANMessage> frames = RandomFrames(RecordCount);
    std::vector<TCANMessage> copy(frames.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frames.data(), frames.size() * sizeof(TCANMessage));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

void AddCanBlock(benchmark::State &state)
{
    RegisterCanColumns();
    const TComPtr<IJXData> block = CanBlock(RandomFrames(RecordCount));
    for (auto _ : state) {
        TDataGridFrame grid;
        benchmark::DoNotOptimize(grid.Add(block.Get(), 1));
        state.PauseTiming(); // the grid's teardown is not part of adding
        grid.Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

void StableSortIds(benchmark::State &state)
{
    RegisterCanColumns();
    const std::vector<TCANMessage> frames = RandomFrames(RecordCount);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> original(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        original[i] = {frames[i].dwID, static_cast<std::uint32_t>(i)};
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> rows = original;
        state.ResumeTiming();
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            return a.first < b.first;
        });
        benchmark::DoNotOptimize(rows.data());
    }
}

void SortById(benchmark::State &state)
{
    RegisterCanColumns();
    const TComPtr<IJXData> block = CanBlock(RandomFrames(RecordCount));
    TDataGridFrame grid;
    grid.Add(block.Get(), 1);
    for (auto _ : state) {
        state.PauseTiming(); // back to the order of arrival
        grid.SortBy(icBegin, /*bAscending=*/true);
        state.ResumeTiming();
        grid.SortBy(IdColumn, /*bAscending=*/true);
    }
}

// Argument: positions per source. Reversed: the blocks come last first, so that shared rows
// are looked up by hashing rather than along the time order.
void FillTwoSources(benchmark::State &state, TDataGridMode mode, bool reversed = false)
{
    RegisterCanColumns();
    const auto positions = static_cast<std::int32_t>(state.range(0));
    constexpr std::int32_t BlockSize = 1000;
    std::vector<TComPtr<IJXData>> blocks;
    for (std::int32_t first = 0; first < positions; first += BlockSize) {
        blocks.push_back(CanBlock(RandomFrames(BlockSize), first));
    }
    if (reversed) {
        std::reverse(blocks.begin(), blocks.end());
    }
    auto fill = [&](TDataGridFrame &grid) {
        grid.SetMode(mode);
        for (const TComPtr<IJXData> &block : blocks) {
            grid.Add(block.Get(), 1);
            grid.Add(block.Get(), 2);
        }
    };
    {
        // One fill ahead, so that the allocator has grown its heap before the timing.
        TDataGridFrame grid;
        fill(grid);
    }
    std::int32_t rows = 0;
    for (auto _ : state) {
        TDataGridFrame grid;
        fill(grid);
        rows = grid.RowCount();
        state.PauseTiming();
        grid.Reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void FillNoCommon(benchmark::State &state)
{
    FillTwoSources(state, dgmNoCommon);
}

void FillCommonRows(benchmark::State &state)
{
    FillTwoSources(state, dgmCommonRows);
}

void FillNoCommonReversed(benchmark::State &state)
{
    FillTwoSources(state, dgmNoCommon, /*reversed=*/true);
}

void FillCommonRowsReversed(benchmark::State &state)
{
    FillTwoSources(state, dgmCommonRows, /*reversed=*/true);
}

constexpr std::int32_t ColumnCount = 27;

void PrintFields(benchmark::State &state)
{
    std::vector<char> buffer(std::size_t{RecordCount} * ColumnCount * 12);
    for (auto _ : state) {
        std::size_t at = 0;
        for (std::int32_t row = 0; row < RecordCount; ++row) {
            for (std::int32_t column = 0; column < ColumnCount; ++column) {
                at += static_cast<std::size_t>(std::snprintf(
                    buffer.data() + at, buffer.size() - at, "%d,", row ^ column));
            }
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}

void RenderCsv(benchmark::State &state)
{
    RegisterCanColumns();
    TDataGridFrame grid;
    if (!grid.Add(CanBlock(RandomFrames(RecordCount)).Get(), 1) || grid.ColumnCount() != ColumnCount) {
        state.SkipWithError("the grid does not hold the CAN columns");
        return;
    }
    std::vector<std::int32_t> rows(RecordCount);
    std::iota(rows.begin(), rows.end(), 0);
    TDataGridRenderOptions options;
    options.Separator = u',';
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderDataGrid(grid, rows, TDataGridFormat::CSV, options));
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

BENCHMARK(CopyRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(AddCanBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(StableSortIds)->Unit(benchmark::kMillisecond);
BENCHMARK(SortById)->Unit(benchmark::kMillisecond);
BENCHMARK(FillNoCommon)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(FillCommonRows)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(FillNoCommonReversed)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(FillCommonRowsReversed)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintFields)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderCsv)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvara
