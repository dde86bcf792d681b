#pragma once

#include "display/graph/core/StdMeasurements.h"

#include <array>
#include <cstdint>

namespace kelvara {

class ISource;

// The computation of the standard measurements of one record, independent of any value
// collection: the sample range, the statistics the work mask asks for (extremes, sums,
// variance, power, the edge walk with its counts, THD, rise, fall and slew rate) and the
// member values derived from them. Pure; the samples are only read, in the sample range
// and, for the edge walk's start, in the look-back before it.

// One record of a source.
struct TMeasurementRecord
{
    // DataSize samples of the type DataTypeSI: Float64 and Float80 (both stored as
    // doubles) and Float32 are measured, other types give no values.
    const void *Samples = nullptr;
    std::int64_t DataSize = 0;
    double StartVal = 0;
    std::int64_t PreSamples = 0;
    double SampleFrequency = 0;
    double BinsPerHz = 0;
    TDomain Domain = TDomain::dmTime;
    std::uint32_t DataTypeSI = 0;
    WideString Unit;
    // The range of the source's values.
    double MinVal = 0;
    double MaxVal = 0;
    bool Logarithmic = false;
};

// The record's attributes as the source gives them now.
TMeasurementRecord MeasurementRecordOf(ISource *aSource);

// What the value collection contributes.
struct TMeasurementParams
{
    bool UseSubRange = false;
    // The vertical cursors' range in x units, MinVal <= MaxVal.
    double MinVal = 0;
    double MaxVal = 0;
    bool Interpolate = false;
    TDomain Domain = TDomain::dmTime;
    TMeasurementDataRange MeasurementDataRange = TMeasurementDataRange::mdrAllSamples;
    double DBmRefResistance = 600;
};

// The samples measured: x[First..Last], between the cursors with both ends included (a
// cursor position within a millionth of a sample of a sample counts as on it); PF and PL are
// the cursors' fractional positions (First and Last without a sub-range), LeftIndex the
// sample at or before the left cursor that gives its value without interpolation; Lo and Hi
// the record's x extent (the cursor range without a sub-range). Valid is false when nothing
// can be measured.
struct TMeasurementSampleRange
{
    bool Valid = false;
    std::int64_t First = 0;
    std::int64_t Last = -1;
    std::int64_t LeftIndex = 0;
    double PF = 0;
    double PL = -1;
    double Lo = 0;
    double Hi = 0;
};

TMeasurementSampleRange MeasurementSampleRange(const TMeasurementRecord &record,
                                               const TMeasurementParams &params);

// The intermediate results (NaN where not computed) and the member values.
struct TStdMeasurementResults
{
    double Left;
    double Right;
    double Min;
    double Max;
    double RMS;
    double Mean;
    double Variance;
    double Frequency;
    double DutyCycle;
    double DutyCycleInverted;
    double THD;
    double RiseTime;
    double FallTime;
    double SlewRate;
    double Power;
    double DBm;
    double PeriodCount;
    double PulseCount;
    double PulseCountNegative;
    double EdgeCountRising;
    double EdgeCountFalling;
    // By ordinal; smTop, smBottom and smTopMinBottom are NaN here, their values come from
    // ComputeHorizontalCursorValue.
    std::array<double, StdMeasurementCount> Values;

    TStdMeasurementResults() noexcept;
    double Value(TStdMeasurement m) const noexcept { return Values[static_cast<std::size_t>(m)]; }
};

// Computes what workMask (see StdMeasurementsWorkMask) asks for; nothing else is read or
// computed.
TStdMeasurementResults ComputeStdMeasurementValues(const TMeasurementRecord &record,
                                                   const TMeasurementParams &params,
                                                   std::uint32_t workMask);

} // namespace kelvara
