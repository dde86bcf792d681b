#pragma once

#include <cstdint>

namespace kelvara {

class TMemIniFile;

// What automatic set-up may change and how long its records may last, as the settings file
// keeps them in section "AutoSetup". `SetupKinds` holds the set-up kinds with bit 1 <<
// ordinal: sample frequency, record length, range, trigger time-out, trigger level, trigger
// hysteresis (keys "SampleFrequency", "RecordLength", "Range", "TrigTimeOut", "TrigLevel",
// "TrigHyst", each default true). The times are seconds ("MeasureTimeMaxOnce" default 2,
// "MeasureTimeMaxContinuous" default 0.5, in the program's number format).
struct TAutoSetupSettings
{
    std::uint8_t SetupKinds = 0x3F;
    double MeasureTimeMaxOnce = 2.0;
    double MeasureTimeMaxContinuous = 0.5;
};

TAutoSetupSettings ReadAutoSetupSettings(const TMemIniFile &ini);
// From the application's settings file (acquired and released again). Main thread.
TAutoSetupSettings ReadAutoSetupSettings();

} // namespace kelvara
