#pragma once

namespace kelvara {

// Start-up of the generator window's actions and items: registers the generator action
// classes and item classes in their order. Called once at start-up, after the generator
// library's registration.
void RegisterGeneratorUI();
// Program end: frees the class lists and the burst-mode pictures.
void UnregisterGeneratorUI() noexcept;

} // namespace kelvara
