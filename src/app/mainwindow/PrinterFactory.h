#pragma once

#include <functional>
#include <memory>

class QPrinter;

namespace kelvara {

// Makes the system's printer that the print commands print on; nil when there is none.
using TPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;

// A printer on the system's default printer at its full resolution; nil when the system
// knows no printer, and the print commands then print into a PDF file. An installed factory
// (tests: a PDF printer with an output file, or none) answers instead.
std::unique_ptr<QPrinter> CreatePrinter();
// Installs `factory` (empty: the system's printers) and answers the one installed before.
TPrinterFactory SetPrinterFactory(TPrinterFactory factory);

class TPreviewForm;

// Shows the print preview until the user closes it; tests install a runner that acts as the
// user instead of running a modal loop.
using TPreviewRunner = std::function<void(TPreviewForm &)>;
// Installs `runner` (empty: the window's own modal loop) and answers the one installed before.
TPreviewRunner SetPreviewRunner(TPreviewRunner runner);

} // namespace kelvara
