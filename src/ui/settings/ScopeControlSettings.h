#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>

namespace kelvara {

class TControlDefaultSettings;
class TMemIniFile;

// The stored default control settings of oscilloscopes: [Instrument] "Control settings",
// the hexadecimal text of the object's published properties. Main thread.

// Reads a non-empty stored value into `settings` and answers true; otherwise, and when the
// text is damaged, false (a damaged text may have set the properties read before the
// damage).
bool ReadControlDefaults(TControlDefaultSettings &settings, const TMemIniFile &ini);
// The same from the application ini (acquired and released again); start-up fills the
// program-wide defaults with it.
bool ReadControlDefaults(TControlDefaultSettings &settings);
void WriteControlDefaults(TMemIniFile &ini, const TControlDefaultSettings &settings);

// A typed maximum frame rate: a number in the program's number format that is positive and
// finite, for only such a rate gives a repeat interval (1000 / rate milliseconds).
bool TryParseMaxFrameRate(std::u16string_view text, double &rate) noexcept;
// The rate as the page shows it.
WideString MaxFrameRateText(double rate);

} // namespace kelvara
