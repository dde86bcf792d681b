#pragma once

// The one application of a benchmark program that draws controls, on the offscreen platform.
#include <QApplication>

namespace kelvara::bench {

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
