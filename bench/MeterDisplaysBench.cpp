// Readout and needle updates against full repaints of the same controls on 96-dpi images:
// a seven-segment readout whose value changes in one digit (from the new value to its
// region added), a needle move (six squares restored, seven triangles drawn), and one update
// of a meter of 8 columns × 4 segment tiles. Run with interleaved repetitions and compare
// medians: BM_ReadoutDigit / BM_ReadoutFullRepaint, BM_NeedleMove / BM_GaugeFullRepaint;
// BM_MeterUpdate × 50 Hz is the share of one core a meter updated 50 times a second takes.
#include "OffscreenApp.h"
#include "display/meters/ui/TAnameter.h"
#include "display/meters/ui/TMeterDisplaySegment.h"
#include "display/meters/ui/TValueSegmentDisplay.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

using namespace kelvara;

using bench::App;

class TBenchReadout : public TMeterSegmentDisplay
{
public:
    using TSegmentDisplay::InvalidateAll;
};

// Seven cells of 13 × 23 with 6 pixels between them and three decimals, as a new meter
// tile shows them at its minimum size.
void SetUpReadout(TBenchReadout &readout)
{
    readout.resize(127, 23);
    readout.SetSpace(6);
    readout.SetDigitCount(7);
    readout.SetDecimalCount(3);
    readout.show();
    readout.SetValue(12.345);
    readout.Snapshot();
}

void BM_ReadoutDigit(benchmark::State &state)
{
    App();
    TBenchReadout readout;
    SetUpReadout(readout);
    bool odd = false;
    for (auto _ : state) {
        readout.SetValue(odd ? 12.345 : 12.346);
        odd = !odd;
        benchmark::DoNotOptimize(readout.PendingUpdateRect());
    }
}
BENCHMARK(BM_ReadoutDigit);

void BM_ReadoutFullRepaint(benchmark::State &state)
{
    App();
    TBenchReadout readout;
    SetUpReadout(readout);
    for (auto _ : state) {
        readout.InvalidateAll();
        QImage image = readout.Snapshot();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ReadoutFullRepaint);

void SetUpGauge(TAnameter &gauge)
{
    gauge.BGColors = {0x0000FF, 0x008000, 0x008000, 0x008000, 0x0000FF};
    gauge.resize(150, 128);
    gauge.show();
    gauge.SetMinMaxValue(0, 1);
    gauge.SetValue(0.2);
    gauge.Snapshot();
}

void BM_NeedleMove(benchmark::State &state)
{
    App();
    TAnameter gauge;
    SetUpGauge(gauge);
    bool odd = false;
    for (auto _ : state) {
        gauge.SetValue(odd ? 0.2 : 0.7);
        odd = !odd;
        benchmark::DoNotOptimize(gauge.PendingUpdateRect());
    }
}
BENCHMARK(BM_NeedleMove);

void BM_GaugeFullRepaint(benchmark::State &state)
{
    App();
    TAnameter gauge;
    SetUpGauge(gauge);
    for (auto _ : state) {
        gauge.RenderFace();
        QImage image = gauge.Snapshot();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GaugeFullRepaint);

// One update of a meter of 8 columns × 4 segment tiles: every tile gets a new value that
// changes its last digits, and the changed cells are painted.
void BM_MeterUpdate(benchmark::State &state)
{
    App();
    std::vector<std::unique_ptr<TMeterDisplaySegment>> tiles;
    for (int i = 0; i < 32; ++i) {
        auto tile = std::make_unique<TMeterDisplaySegment>();
        tile->Model().SetCaption(u"Frequency");
        tile->Model().SetValueUnit(u"Hz");
        tile->resize(tile->minimumWidth(), tile->minimumHeight());
        tile->show();
        tile->SetValue(1000.0 + i);
        tile->Snapshot();
        tiles.push_back(std::move(tile));
    }
    std::int64_t step = 0;
    for (auto _ : state) {
        ++step;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            tiles[i]->SetValue(1000.0 + static_cast<double>(i) + 0.001 * (step % 7));
            tiles[i]->Readout().Snapshot();
        }
    }
}
BENCHMARK(BM_MeterUpdate);

} // namespace
