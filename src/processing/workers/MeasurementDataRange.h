#pragma once

#include "platform/rtl/TypeInfo.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// Which samples of a time record a spectrum block transforms or a measurement reads: all of
// them, only those after the trigger point, or only those before it.
enum class TMeasurementDataRange : std::uint8_t {
    mdrAllSamples,
    mdrPostSamplesOnly,
    mdrPreSamplesOnly
};

inline constexpr std::array<std::string_view, 3> MeasurementDataRangeNames{
    "mdrAllSamples", "mdrPostSamplesOnly", "mdrPreSamplesOnly"};
// Its display texts are registered by RegisterProcessingWorkers.
inline constexpr TTypeInfo TypeInfoMeasurementDataRange =
    EnumerationTypeInfo("TMeasurementDataRange", MeasurementDataRangeNames);
// The English names written to usage traces, by ordinal.
inline constexpr std::array<std::string_view, 3> MeasurementDataRangeTraceNames{
    "AllSamples", "PostSamplesOnly", "PreSamplesOnly"};

} // namespace kelvara
