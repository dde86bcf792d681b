#pragma once

namespace kelvara {

// The start-up registration of the element library: the display texts of its enumerations
// (the data grid's modes). The program calls it once, after RegisterSignals, on the main
// thread.
void RegisterProtocolElements();

} // namespace kelvara
