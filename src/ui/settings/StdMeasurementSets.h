#pragma once

#include "foundation/UIEnumerations.h"

#include <string_view>

namespace kelvara {

// The sets of standard measurements that new meters and new cursor readouts start with,
// stored in the application ini. Main thread.

// Section "MeterMeasurements": RMS and mean unless stored otherwise.
inline constexpr std::u16string_view MeterMeasurementsSection = u"MeterMeasurements";
inline constexpr TStdMeasurements MeterMeasurementsDefault = TStdMeasurements::FromBits(0xC00);
// Left to slope need a cursor pair, which a meter has not: never offered, never written.
inline constexpr TStdMeasurements MeterMeasurementsNotAllowed = TStdMeasurements::FromBits(0x7F);
// Section "CursorWindowMeasurements": maximum minus minimum, RMS and frequency unless stored
// otherwise.
inline constexpr std::u16string_view CursorMeasurementsSection = u"CursorWindowMeasurements";
inline constexpr TStdMeasurements CursorMeasurementsDefault =
    TStdMeasurements::FromBits(0x4600);

// ReadStdMeasurements on the application ini.
TStdMeasurements ReadAppStdMeasurements(std::u16string_view section, TStdMeasurements defaults);
// Start-up: the stored sets become the program-wide defaults of cursor readouts and meters.
void ApplyStoredStdMeasurements();

} // namespace kelvara
