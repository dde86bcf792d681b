#pragma once

#include "display/graph/core/StdMeasurements.h"

namespace kelvara {

// The texts of a measured value and of its unit as cursor windows, cursor views and meters
// show them. Pure functions of the value, the member, the source's attributes (unit,
// Resolution, MinVal, MaxVal), the unit text stored for the cell and the collection's
// AutoDigitCount; the digits come from the SI and resolution routines of
// StringConversionRoutines.h.

// The source's unit is plain and the member is none of the duty cycles, THD and dBm.
bool MeasurementTakesPrefix(TStdMeasurement m, const TMeasurementSourceInfo &source);

// NaN gives "-"; counts are whole numbers; an infinite value gives "INF" or "-INF".
WideString GetValueStr(double value,
                       TStdMeasurement m,
                       const TMeasurementSourceInfo &source,
                       bool autoDigitCount);
// NaN gives storedUnit. Slope and slew rate put the prefix that scales the denominator
// after the first "/" of storedUnit.
WideString GetUnitStr(double value,
                      TStdMeasurement m,
                      const TMeasurementSourceInfo &source,
                      const WideString &storedUnit,
                      bool autoDigitCount);
// Value text, a blank and unit text, trimmed at both ends.
WideString GetValueUnitStr(double value,
                           TStdMeasurement m,
                           const TMeasurementSourceInfo &source,
                           const WideString &storedUnit,
                           bool autoDigitCount);

} // namespace kelvara
