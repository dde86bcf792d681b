// The surface kernel on a full-HD graph image beside memcpy and memset of the same 7.68 MB,
// single thread: XOR of the old and the new column of every pixel column, and full-frame
// block transfers.
#include "FrameCopy.h"
#include "platform/gui/TSurface.h"

#include <QImage>

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace kelvara;

constexpr std::int32_t Width = 1920;
constexpr std::int32_t Height = 1000;
constexpr std::int64_t FrameBytes = std::int64_t{Width} * Height * 4;

void SetBytes(benchmark::State &state)
{
    state.SetBytesProcessed(state.iterations() * FrameBytes);
}

void BM_Memcpy(benchmark::State &state)
{
    bench::MemcpyFrame(state, FrameBytes);
}
BENCHMARK(BM_Memcpy);

void BM_Memset(benchmark::State &state)
{
    std::vector<char> dst(FrameBytes);
    for (auto _ : state) {
        std::memset(dst.data(), 0x55, FrameBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}
BENCHMARK(BM_Memset);

// 3,840 full-height spans: the old and the new column of each of the 1,920 columns.
void BM_XorColumnSpans(benchmark::State &state)
{
    TSurface surface(Width, Height);
    std::vector<TColumnSpan> spans;
    for (std::int32_t x = 0; x < Width; ++x) {
        spans.push_back({x, 0, Height});
        spans.push_back({x, 0, Height});
    }
    for (auto _ : state) {
        surface.VerticalSpans(spans, ColorFromRGB(0, 255, 0), TPenMode::pmXor);
        benchmark::DoNotOptimize(surface.Image().constBits());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}
BENCHMARK(BM_XorColumnSpans)->Unit(benchmark::kMillisecond);

void BM_BlockTransfer(benchmark::State &state)
{
    const auto op = static_cast<TBlockOp>(state.range(0));
    TSurface source(Width, Height);
    TSurface dest(Width, Height);
    for (auto _ : state) {
        dest.BlockTransfer({0, 0, Width, Height}, op, &source.Image(), {0, 0});
        benchmark::DoNotOptimize(dest.Image().constBits());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}
BENCHMARK(BM_BlockTransfer)
    ->ArgName("op")
    ->Arg(static_cast<int>(TBlockOp::boSourceCopy))
    ->Arg(static_cast<int>(TBlockOp::boSourceInvert));

} // namespace
