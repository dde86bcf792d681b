#pragma once

namespace kelvara {

class TMessageLoop;

// The start-up registration of the waveform synthesis: seeds the program-wide random
// generator (the noise of the signal generators) from the low 32 bits of the loop's
// high-resolution counter, or of its millisecond clock when it has no counter, and registers
// the display texts of TGeneratorInputMode. The program calls it once, after the
// foundation's registrations, on the main thread.
void RegisterSynthesis(const TMessageLoop &loop);

} // namespace kelvara
