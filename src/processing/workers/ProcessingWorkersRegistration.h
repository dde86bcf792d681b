#pragma once

namespace kelvara {

// The start-up registration of the measurement, resampling and spectrum workers: the display
// texts of their enumerations (window types, data ranges). The program calls it once, after
// RegisterSignals, on the main thread.
void RegisterProcessingWorkers();

} // namespace kelvara
