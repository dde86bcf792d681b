#pragma once

namespace kelvara {

// Start-up of the generator window's actions and items: registers the generator action
// classes and item classes in their order, and lets generators open their windows. Called once at
// start-up, after the generator library's registration.
void RegisterGeneratorUI();
// Program end: frees the class lists and the burst-mode pictures; generators open no
// windows from here on.
void UnregisterGeneratorUI() noexcept;

} // namespace kelvara
