#pragma once

namespace kelvara {

// Start-up registration of the generator library: the display texts and orders of the
// generator enumerations and the built-in layouts of the generator window's toolbars. Main thread,
// once before any window shows a generator.
void RegisterGeneratorLibrary();

} // namespace kelvara
