#pragma once

#include "foundation/UIEnumerations.h"

#include <string_view>

namespace kelvara {

class TMemIniFile;

// A set of standard measurements in a section of the settings file: one boolean key per
// member under StdMeasurementKeys, written as "1" or "0".

// Each member's key, with the member's bit of defaults as default (a value that is not a
// number reads as the default). smDutyCycleInverted falls back to "SignalDutyCycle" when
// its own key is missing, so that files written with the shared key keep their choice.
TStdMeasurements
ReadStdMeasurements(const TMemIniFile &ini, std::u16string_view section, TStdMeasurements defaults);
// Writes the key of every member that is not in notAllowed, in ordinal order.
void WriteStdMeasurements(TMemIniFile &ini,
                          std::u16string_view section,
                          TStdMeasurements set,
                          TStdMeasurements notAllowed);

} // namespace kelvara
