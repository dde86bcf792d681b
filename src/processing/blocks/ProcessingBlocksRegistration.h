#pragma once

namespace kelvara {

// The start-up registration of the processing blocks: the display texts of their
// enumerations (the gain/offset block's automatic gain, the duty-cycle block's duty type, the data
// collector's fill modes and full options, the software source's waveforms, the minimum/maximum
// hold's modes). The program calls it once, before
// the object catalogue registers the blocks, on the main thread.
void RegisterProcessingBlocks();

} // namespace kelvara
