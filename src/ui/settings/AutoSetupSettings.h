#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>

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

    // Exact comparison, the times too.
    bool operator==(const TAutoSetupSettings &) const = default;
};

TAutoSetupSettings ReadAutoSetupSettings(const TMemIniFile &ini);
// From the application's settings file (acquired and released again). Main thread.
TAutoSetupSettings ReadAutoSetupSettings();
// The six Booleans in bit order, then the two times.
void WriteAutoSetupSettings(TMemIniFile &ini, const TAutoSetupSettings &settings);

// The settings become the program-wide defaults of automatic set-up, also of every set-up
// object that exists already. Main thread.
void ApplyAutoSetupDefaults(const TAutoSetupSettings &settings);

// A time as the settings page shows it, with its prefix before the unit: 0.5 gives "500 m".
WideString MeasureTimeText(double seconds);
// A typed time, SI prefixes allowed ("500 m", "0.5", "1k5"); false, and `seconds`
// unchanged, when it does not parse.
bool TryParseMeasureTime(std::u16string_view text, double &seconds);

} // namespace kelvara
