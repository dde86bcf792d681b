#pragma once

// The offscreen application and a graph whose content paint a benchmark can call, shared by
// the graph benchmarks.
#include "display/graph/TDXGraph.h"

#include <QApplication>

namespace kelvara::bench {

// Runs the graph's paint of its content on the screen canvas.
class TBenchGraph : public TDXGraph
{
public:
    void PaintFull() { PaintContent(ScreenCanvas()); }
};

// The one application of the benchmark program, on the offscreen platform.
inline QApplication &App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

} // namespace kelvara::bench
