#pragma once

namespace kelvara {

// Start-up of the instrument model, called once the text tables are loaded: registers the
// display texts of the settings enumerations.
void RegisterInstruments();

} // namespace kelvara
