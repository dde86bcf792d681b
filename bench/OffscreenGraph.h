#pragma once

// The offscreen application and a graph whose content paint a benchmark can call, shared by
// the graph benchmarks.
#include "OffscreenApp.h"
#include "display/graph/TDXGraph.h"

namespace kelvara::bench {

// Runs the graph's paint of its content on the screen canvas.
class TBenchGraph : public TDXGraph
{
public:
    void PaintFull() { PaintContent(ScreenCanvas()); }
};

} // namespace kelvara::bench
