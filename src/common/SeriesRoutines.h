#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

// The 1-2-5 series through which ranges, time bases, sample rates, amplitudes, record
// lengths and axes step: rounding to the series, stepping up and down, series ranges
// around a span, nice axis spans of eight divisions, next multiples of a step. Pure
// functions, safe on any thread.
//
// A series value is a mantissa (0.5, 1, 2, 5, 10) times a decade factor 10^n that is
// computed in single precision and then widened, so series values carry its rounding:
// 0.1 is 0.100000001490116..., 0.2 is 0.200000002980232.... Bounds AMin and AMax may be
// infinite where no bound is wanted. Zero, negative-only bounds that leave no positive
// value, and non-finite values have no decade: such a value is given back as clamped.

// The series value nearest to Value within the bounds, the upper one on a tie: 3 gives 2,
// 3.5 gives 5, 7.5 gives 10, -3 gives -2, 0 gives 0.
double RoundToSeries(double value, double aMin, double aMax);
// The same with the caller's mantissas: ascending, Table[1] the decade's 1, the last
// entry the first of the next decade (at least three entries).
double RoundToSeriesTable(double value, std::span<const double> table, double aMin, double aMax);
// The next series value above (Up) or below Value; at a bound the value stays on the
// series value it has: 10 up gives 20, -2 up gives -1, 5 up with AMax 8 gives 5.
double NextSeriesValue(double value, bool up, double aMin, double aMax);
double NextSeriesValueTable(
    double value, bool up, std::span<const double> table, double aMin, double aMax);
// The smallest series value not below Value in magnitude: 3 gives 5, 0.7 gives 1.
double RoundUpToSeries(double value);
// A series range that contains AMin..AMax: from 0 when both are on one side of 0,
// symmetric otherwise.
void SeriesRangeAround(double aMin, double aMax, double &low, double &high);
// The series values from RoundToSeries(AMin) up to AMax; empty unless 0 < AMin <= AMax
// and both are finite.
std::vector<double> SeriesValuesBetween(double aMin, double aMax);
// Widens Low..High to a span of eight nice divisions (0..10 becomes -1.5..10.5) and
// answers the new Low. A span that is not positive or not finite, or that does not widen
// within a bounded number of steps, leaves both unchanged.
double NiceSpanForDivisions(double &low, double &high);
// The next multiple of Step above (Up) or below Value; a value within Tolerance of a
// multiple counts as lying on it: (14, 5, up, 1) gives 20. Step 0, and a result beyond
// the 64-bit range, give Value unchanged; a negative Step counts as its magnitude.
std::int64_t
NextMultipleInt64(std::int64_t value, std::int64_t step, bool up, std::int64_t tolerance);
// The same for doubles; Step 0 or a non-finite argument gives Value unchanged.
double NextMultipleFloat(double value, double step, bool up, double tolerance);
// The next record length: powers of two from 4 step through the powers of two, all other
// lengths through the 1-2-5 series (2 up gives 5, 1 down gives 0). A power of two that
// cannot double stays.
std::int64_t NextLengthStep(std::int64_t value, bool up);

} // namespace kelvara
