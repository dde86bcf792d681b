#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>
#include <span>

namespace kelvara {

// Which extremes SplitDataAtExtremes collects.
enum class TExtremeKind : std::int32_t {
    Maxima = 0,
    Minima = 1,
};

// The values of data at its local maxima or minima, as Float64 numeric data over Index32
// index data (the positions in data's array) whose base is data's own base. An extreme counts
// once the signal has moved back from it by more than hysteresis; the extremes alternate, and
// the turn the signal starts with is not one. Nil for data that is not numeric. Never raises.
TComPtr<IJXData> SplitDataAtExtremes(IJXData *data, TExtremeKind kind, double hysteresis);

// Ranged data of n zero Float64 values with the range 0 to 100, without unit and base: what
// the compression rows show without a result.
TComPtr<IJXData> EmptyCylinderData(std::int32_t n);

// The correction of the compression values for n >= 3: a largest value that follows the
// smallest one directly (cyclically) and sticks out of the band of ±10 around the mean
// without both extremes is set to that mean, and the values are rescaled to a largest of 100.
void CorrectCompression(std::span<double> c);

// Compares the cylinders of an engine from the peaks (maxima) and valleys (minima) of a
// signal that swings once per cylinder, both as SplitDataAtExtremes gives them over the same
// time base. Per cylinder: the swing from a peak to the following valley (amplitude), the
// samples of that fall (duration), both in percent of the largest, and their corrected mean
// (compression). Extremes before startTime seconds are ignored; only the first cylinderCount
// swings after it count. Each output is ranged data 0 to 100 over one shared axis of cylinder
// numbers 1, 2, …. Any failure (inputs that do not fit, fewer complete swings than
// cylinders) leaves all three nil; never raises.
void RelativeCompression(IJXData *maxima,
                         IJXData *minima,
                         TComPtr<IJXData> &amplitude,
                         TComPtr<IJXData> &duration,
                         TComPtr<IJXData> &compression,
                         std::int32_t cylinderCount,
                         double startTime) noexcept;

} // namespace kelvara
