#pragma once

namespace kelvara {

// Installs the window factories of the protocol analysers and the J1939 decoder's dialogs; the
// program calls it at start-up, Unregister… at the end. Without them the analysers decode into
// their logs and show no window.
void RegisterProtocolDecoderWindows();
void UnregisterProtocolDecoderWindows() noexcept;

} // namespace kelvara
