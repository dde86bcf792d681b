/*
 * Carries the stored sets of standard measurements from the application ini into the program-wide
 * defaults for cursor readouts and meters, one section for each.
 */
#include "ui/settings/StdMeasurementSets.h"

#include "common/AppIni.h"
#include "display/graph/core/StdMeasurementSettings.h"
#include "display/graph/core/TValueCollection.h"
#include "display/meters/TSinkMeter.h"

namespace kelvara {

TStdMeasurements ReadAppStdMeasurements(std::u16string_view section, TStdMeasurements defaults)
{
    // Named so that the ini stays in use until the read has finished; the set is returned by
    // value.
    TAppIniUse use;
    return ReadStdMeasurements(use.Ini(), section, defaults);
}

void ApplyStoredStdMeasurements()
{
    SetDefaultCursorStdMeasurements(
        ReadAppStdMeasurements(CursorMeasurementsSection, CursorMeasurementsDefault));
    SetDefaultMeterStdMeasurements(
        ReadAppStdMeasurements(MeterMeasurementsSection, MeterMeasurementsDefault));
}

} // namespace kelvara
