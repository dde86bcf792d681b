#pragma once

namespace kelvara {

// The start-up registration of the signal graph and worker library: the display texts of
// its enumerations. The program calls it once, after the foundation's registrations, on the
// main thread.
void RegisterSignals();

} // namespace kelvara
