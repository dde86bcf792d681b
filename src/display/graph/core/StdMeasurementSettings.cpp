/*
 * Keeps a set of measurements as one boolean per member in a settings section, reading and writing
 * by ordinal so that StdMeasurementKeys[i] stands for ordinal i in both directions.
 */
#include "display/graph/core/StdMeasurementSettings.h"

#include "display/graph/core/StdMeasurements.h"
#include "platform/rtl/TMemIniFile.h"

namespace kelvara {

namespace {

// The key that smDutyCycleInverted shared with smDutyCycle in older files.
constexpr std::u16string_view SharedDutyCycleKey = u"SignalDutyCycle";

} // namespace

TStdMeasurements
ReadStdMeasurements(const TMemIniFile &ini, std::u16string_view section, TStdMeasurements defaults)
{
    TStdMeasurements set;
    for (std::size_t i = 0; i < StdMeasurementCount; ++i) {
        const auto m = static_cast<TStdMeasurement>(i);
        std::u16string_view key = StdMeasurementKeys[i];
        // A file with only SignalDutyCycle=1 turns on both duty cycles; once the inverted key is
        // present, it decides alone.
        if (m == TStdMeasurement::smDutyCycleInverted && !ini.ValueExists(section, key)) {
            key = SharedDutyCycleKey;
        }
        if (ini.ReadBool(section, key, defaults.Contains(m))) {
            set.Include(m);
        }
    }
    return set;
}

void WriteStdMeasurements(TMemIniFile &ini,
                          std::u16string_view section,
                          TStdMeasurements set,
                          TStdMeasurements notAllowed)
{
    for (std::size_t i = 0; i < StdMeasurementCount; ++i) {
        const auto m = static_cast<TStdMeasurement>(i);
        // A member skipped here keeps any key already in the section, so its stored choice
        // survives the write.
        if (!notAllowed.Contains(m)) {
            ini.WriteBool(section, StdMeasurementKeys[i], set.Contains(m));
        }
    }
}

} // namespace kelvara
