// Lines drawn in a graph of a 1920 × 1000 draw rect, each beside its yardstick in the same
// run: the column pass of one line (old and new columns in XOR, and the new ones alone)
// beside memcpy of the 7.68 MB frame; one new block of 10^6 Float64 samples from the
// source's change notice to pixels, incrementally on the screen canvas and through the back
// buffer on paint, beside a read of the block plus memcpy of the frame; an XY line of 10^6
// points from new data to the back buffer beside memcpy of the frame. Qt's own composition
// of the shadow is not part of it.
#include "BenchSource.h"
#include "FrameCopy.h"
#include "OffscreenGraph.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "display/graph/TDXGraph.h"
#include "display/lines/LineDrawing.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TSinkLine.h"
#include "platform/gui/TCanvas.h"
#include "platform/gui/TSurface.h"
#include "signals/SignalFlags.h"
#include "ui/base/TJxImageList.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

namespace {

using namespace kelvara;

constexpr std::int32_t Width = 1920;
constexpr std::int32_t Height = 1000;
constexpr std::int64_t FrameBytes = std::int64_t{Width} * Height * 4;
constexpr std::int64_t BlockSize = 1000000;

using bench::App;
using bench::TBenchGraph;

// A block of `periods` sine periods in -1 … 1.
std::vector<double> Sine(double periods)
{
    std::vector<double> samples(static_cast<std::size_t>(BlockSize));
    for (std::size_t k = 0; k < samples.size(); ++k) {
        samples[k] = std::sin(2 * std::numbers::pi * periods * static_cast<double>(k)
                              / static_cast<double>(BlockSize));
    }
    return samples;
}

TComPtr<bench::TBenchSource> NewSource(std::vector<double> samples)
{
    TComPtr<bench::TBenchSource> source = CreateObject<bench::TBenchSource>();
    source->SetDataTypeSI(dtFloat64);
    source->SetSampleFrequency(1e6);
    source->SetMinVal(-1);
    source->SetMaxVal(1);
    source->Samples = std::move(samples);
    source->SetDataSize(BlockSize);
    return source;
}

// The program's set-up of the graph libraries, a shown graph whose draw rect is the frame,
// and its end.
class TGraphBench
{
public:
    explicit TGraphBench(benchmark::State &state, TGraphType type, bool drawOnlyOnPaint)
    {
        App();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        Graph = std::make_unique<TBenchGraph>();
        Graph->SetGraphType(type);
        Graph->SetDrawOnlyOnPaint(drawOnlyOnPaint);
        Graph->SetShowControls(false);
        Graph->resize(Width + 2 * Graph->BorderWidth(), Height + 2 * Graph->BorderWidth());
        Graph->show();
        Graph->Snapshot();
        if (Graph->DrawRect().Width() != Width || Graph->DrawRect().Height() != Height) {
            state.SkipWithError("unexpected draw rect");
        }
    }
    ~TGraphBench()
    {
        for (const auto &line : Lines) {
            (void)line->DisconnectSources();
        }
        Lines.clear();
        Graph.reset();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }
    TGraphBench(const TGraphBench &) = delete;
    TGraphBench &operator=(const TGraphBench &) = delete;

    // A line of `sources` (Y first) on new coupled scales; XY lines get a bottom scale too.
    TSinkLine &Show(std::initializer_list<ISource *> sources)
    {
        Lines.push_back(Graph->NewLine());
        auto &line = *static_cast<TSinkLine *>(Lines.back().Get());
        for (ISource *source : sources) {
            (void)Lines.back()->ConnectSource(source);
        }
        if (sources.size() > 1) {
            (void)line.Connect(
                dynamic_cast<TCoupledScale *>(Graph->NewScale(TObjectPosition::opBottom)));
        }
        (void)line.Connect(dynamic_cast<TCoupledScale *>(Graph->NewScale(TObjectPosition::opLeft)));
        return line;
    }

    std::unique_ptr<TBenchGraph> Graph;
    std::vector<TComPtr<ISink>> Lines;
};

void BM_Memcpy(benchmark::State &state)
{
    bench::MemcpyFrame(state, FrameBytes);
}
BENCHMARK(BM_Memcpy);

// The columns of one line, each `rows` rows high (0: the full height): columns that wander
// over the height, old and new a little apart.
TDrawList WanderingColumns(std::int64_t rows)
{
    const auto height = static_cast<std::int16_t>(rows > 0 ? rows : Height);
    TDrawList list;
    for (TDrawArray &columns : list) {
        columns.resize(Width - 1);
    }
    for (std::size_t i = 0; i < list[0].size(); ++i) {
        const auto top =
            static_cast<std::int16_t>((i * 7) % static_cast<std::size_t>(Height - height + 1));
        list[0][i] = {top, static_cast<std::int16_t>(top + height - 1)};
        const auto next = static_cast<std::int16_t>((Height - height) - top);
        list[1][i] = {next, static_cast<std::int16_t>(next + height - 1)};
    }
    return list;
}

// The column pass of one line on the frame with or without erasing the old columns, in XOR.
void DrawWanderingColumns(benchmark::State &state, bool erase)
{
    TSurface surface(Width, Height);
    TCanvas canvas(surface);
    canvas.Pen = {0xFF00FF, 1, TPenStyle::psSolid, TPenMode::pmXor};
    const TDrawList list = WanderingColumns(state.range(0));
    for (auto _ : state) {
        DrawColumns(canvas, list, erase, false);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FrameBytes);
}

// The column pass of one line on the frame: every column erased and drawn anew in XOR,
// each `state.range(0)` rows high. (Old and new full-height columns coincide and cancel
// out in this pass, which then draws nothing: the benchmark below gives their cost.)
void BM_DrawColumns(benchmark::State &state)
{
    DrawWanderingColumns(state, true);
}
BENCHMARK(BM_DrawColumns)->Arg(10);

// Only the new columns drawn, `state.range(0)` rows high (0: the full height).
void BM_DrawNewColumns(benchmark::State &state)
{
    DrawWanderingColumns(state, false);
}
BENCHMARK(BM_DrawNewColumns)->Arg(10)->Arg(0);

// The yardstick of a new block: its samples read once and the frame copied once.
void BM_ReadBlockAndMemcpy(benchmark::State &state)
{
    const std::vector<double> samples = Sine(3);
    std::vector<char> src(FrameBytes, 1), dst(FrameBytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::ReadAll(samples.data(), samples.size() * sizeof(double)));
        std::memcpy(dst.data(), src.data(), FrameBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadBlockAndMemcpy)->Unit(benchmark::kMillisecond);

// One new block from the change notice to pixels: range(0) 0 incremental (XOR on the
// screen canvas at once), 1 only on paint (the notice invalidates; the paint clears the
// back buffer, paints the background and the line and copies the buffer to the screen).
// Successive blocks alternate between two sine shapes so that every one draws anew.
void BM_NewBlockToPixels(benchmark::State &state)
{
    const bool onPaint = state.range(0) != 0;
    TGraphBench bench(state, gtTime, onPaint);
    const std::vector<double> shapes[] = {Sine(3), Sine(5)};
    const TComPtr<bench::TBenchSource> source = NewSource(shapes[0]);
    bench.Show({source.Get()});
    // The paint that showing the line asked for; from here on nothing waits for a paint.
    bench.Graph->Snapshot();
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        source->Samples = shapes[++n % 2];
        state.ResumeTiming();
        source->Changed(ChangeNewData);
        if (onPaint) {
            bench.Graph->PaintFull();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NewBlockToPixels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An XY line of 10^6 points from new data to the back buffer (the line's own picture
// XORed out and in).
void BM_XYNewData(benchmark::State &state)
{
    // XY lines draw through the back buffer in every mode; at once when not only on paint.
    TGraphBench bench(state, gtXY, false);
    const TComPtr<bench::TBenchSource> y = NewSource(Sine(3));
    const TComPtr<bench::TBenchSource> x = NewSource(Sine(2));
    bench.Show({y.Get(), x.Get()});
    bench.Graph->Snapshot();
    for (auto _ : state) {
        x->Changed(ChangeNewData);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_XYNewData)->Unit(benchmark::kMillisecond);

} // namespace
