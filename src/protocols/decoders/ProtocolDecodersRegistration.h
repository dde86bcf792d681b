#pragma once

namespace kelvara {

// The start-up registration of the protocol decoders' library: the display texts of its
// enumerations. The program calls it once, after RegisterSignals, on the main thread. The
// CAN decoder publishes no enumeration; the decoders that do add their texts here.
void RegisterProtocolDecoders();

} // namespace kelvara
