#pragma once

namespace kelvara {

class TAWGForm;

// Shows the generator settings pages (GeneratorSettingsTree, the pages registered) in a
// settings window owned by the generator window `window`, over the application ini. Its
// placement is read from section "AWG settings window" and written there when it is closed
// with OK; the ini goes to disk when it closes, also when a page raised. Main thread.
void ShowGeneratorSettingsWindow(TAWGForm &window);

} // namespace kelvara
