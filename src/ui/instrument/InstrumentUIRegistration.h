#pragma once

namespace kelvara {

// Start-up of the instrument dock bars: registers the instrument and channel action classes
// and item classes in their order and installs the trigger windows' opener
// (TriggerWindowHook). Called once after the graph library's start-up.
void RegisterInstrumentUI();
// Program end: frees the class lists, the value memories the actions shared and the shared
// trigger-kind and coupling pictures, and removes the trigger windows' opener.
void UnregisterInstrumentUI() noexcept;

} // namespace kelvara
