#pragma once

namespace kelvara {

// The start-up registration of the measurement, resampling and spectrum workers: the display
// texts of their enumerations (window types, data ranges) and the resampling methods the
// user picks from (sample-and-hold, linear, averaging). The program calls it once, after
// RegisterSignals, on the main thread.
void RegisterProcessingWorkers();

} // namespace kelvara
