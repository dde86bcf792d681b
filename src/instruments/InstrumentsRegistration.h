#pragma once

#include <memory>

namespace kelvara {

class TControlDefaultSettings;
class TDeviceBusyCounter;
class IKeepAwakeService;

// Start-up of the instrument model, called once the text tables are loaded: registers the
// display texts of the settings and trigger enumerations (and the display order of the
// trigger kinds) and makes the process-wide objects (the busy counter with its sleep
// prevention, the control defaults, the I2C pipe manager). Calling it again keeps the objects made
// before.
void RegisterInstruments();
// The same with the keep-awake service the sleep prevention asks (nil: the system's); tests
// hand in a recording one.
void RegisterInstruments(std::unique_ptr<IKeepAwakeService> keepAwake);
// Shutdown: frees the process-wide objects, the sleep prevention before the counter, and the
// list of automatic set-ups with their defaults. No cookie of the counter may be alive then.
void UnregisterInstruments() noexcept;

// The process-wide objects; nil outside registration. Main thread.
TDeviceBusyCounter *DeviceBusyCounter() noexcept;
TControlDefaultSettings *ControlDefaultSettings() noexcept;

} // namespace kelvara
