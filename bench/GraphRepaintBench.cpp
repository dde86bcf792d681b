// A full repaint of a graph through its back buffer (clear, background with the default
// grid, copy into the control's shadow) on a 1920 × 1000 draw rect, beside memcpy of the
// same 7.68 MB frame. Qt's own composition of the shadow is not part of it.
#include "FrameCopy.h"
#include "OffscreenGraph.h"
#include "display/graph/TDXGraph.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>

namespace {

using namespace kelvara;

constexpr std::int32_t Width = 1920;
constexpr std::int32_t Height = 1000;
constexpr std::int64_t FrameBytes = std::int64_t{Width} * Height * 4;

using bench::App;
using bench::TBenchGraph;

void BM_Memcpy(benchmark::State &state)
{
    bench::MemcpyFrame(state, FrameBytes);
}
BENCHMARK(BM_Memcpy);

void BM_GraphFullRepaint(benchmark::State &state)
{
    App();
    InitializeDisplayGraph();
    {
        TBenchGraph graph;
        graph.SetShowControls(false);
        graph.resize(Width + 2 * graph.BorderWidth(), Height + 2 * graph.BorderWidth());
        graph.show();
        graph.Snapshot();
        graph.EnsureBackBuffer();
        if (graph.DrawRect().Width() != Width || graph.DrawRect().Height() != Height) {
            state.SkipWithError("unexpected draw rect");
        }
        for (auto _ : state) {
            graph.PaintFull();
            benchmark::ClobberMemory();
        }
    }
    FinalizeDisplayGraph();
    state.SetBytesProcessed(state.iterations() * FrameBytes);
}
BENCHMARK(BM_GraphFullRepaint);

} // namespace
