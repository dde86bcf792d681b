#pragma once

#include "platform/rtl/WideString.h"
#include "processing/workers/FourierWindow.h"
#include "processing/workers/TWorkerEMI.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvara {

// What the EMI block computes, free of windows: the value tables of its items, the
// measuring state derived from an instrument's measure count, the input range steps, the
// zoom of the frequency axis and its pictures, the input range texts and the "EMI " chunk.

// The channel ranges the tool offers, in volts.
inline constexpr std::array<double, 3> EMIInputRanges{0.2, 2, 20};
// The allowed minimum and maximum frequencies of the spectrum, in hertz.
inline constexpr std::array<double, 4> EMIFrequencyMins{0, 100e3, 1e6, 10e6};
inline constexpr std::array<double, 4> EMIFrequencyMaxs{500e6, 250e6, 100e6, 50e6};
// The record lengths behind the selectable resolution bandwidths (2^19 to 2^25).
inline constexpr std::array<std::int64_t, 7> EMIRecordLengths{std::int64_t{1} << 19,
                                                              std::int64_t{1} << 20,
                                                              std::int64_t{1} << 21,
                                                              std::int64_t{1} << 22,
                                                              std::int64_t{1} << 23,
                                                              std::int64_t{1} << 24,
                                                              std::int64_t{1} << 25};
// The record length the tool sets when it takes over an instrument.
inline constexpr std::int64_t EMIDefaultRecordLength = std::int64_t{1} << 21;
inline constexpr std::array<double, 6> EMIZoomRatios{1, 2, 5, 10, 20, 50};

// The bandwidth of each record length at sample frequency fs: fs / length.
std::array<double, 7> EMIResolutionBandwidths(double fs) noexcept;
// The record length for a bandwidth: Round(fs / bandwidth), halves to even; nothing when the
// quotient is not a positive count.
std::optional<std::int64_t> EMIRecordLengthFor(double fs, double bandwidth) noexcept;

// The measuring state shown for an instrument's measure count n (-1 continuous, n > 0 an
// N-shot, 0 stopped): each switch on for its kind of measurement, and each usable only
// while the other kind does not run.
struct TEMIMeasureState
{
    bool bContinuous = false;
    bool bNShot = false;
    bool bContinuousEnabled = true;
    bool bNShotEnabled = true;
    friend constexpr bool operator==(const TEMIMeasureState &, const TEMIMeasureState &) = default;
};
TEMIMeasureState EMIMeasureState(std::int64_t measureCount) noexcept;

// The measurements of one N-shot in a mode (the records an average needs; 1 otherwise).
std::int32_t EMINShotCount(TWorkerEMIMode mode) noexcept;
bool EMIIsAveragingMode(TWorkerEMIMode mode) noexcept;

// The next table range above (below) `range`; nothing at the end of the table.
std::optional<double> EMIInputRangeUp(double range) noexcept;
std::optional<double> EMIInputRangeDown(double range) noexcept;

// The zoom ratio of a relative axis range: 1 / (high - low); a range of no width keeps
// `previous`.
double EMIZoomRatio(double low, double high, double previous) noexcept;
// The relative range that shows ratio r from the low bound `low`: [low, low + 1/r], moved
// back to end at 1 when it would pass it.
struct TEMIZoomRange
{
    double rLow = 0;
    double rHigh = 1;
};
TEMIZoomRange EMIZoomRange(double ratio, double low) noexcept;
// Whether two ratios are the same entry (closer than 1e-9).
bool EMIZoomRatioMatches(double a, double b) noexcept;
// The toolbar pictures of a zoom ratio and of a mode.
std::int32_t EMIZoomPicture(double ratio) noexcept;
std::int32_t EMIModePicture(TWorkerEMIMode mode) noexcept;

// The texts of the three input ranges in a unit: "min .. max unit" of the unit's display
// range for each range.
std::array<WideString, 3> EMIInputRangeTexts(TWorkerEMIOutputUnit unit);

// The block's stored settings: the chunk "EMI ", 28 bytes, little-endian.
struct TEMISettings
{
    TWindowType WindowType = TWindowType::wtFlatTop;
    double dAntennaAttenuation = 0;
    double dProbeAttenuation = 0;
    bool bADCSpurCompensation = true;
    std::uint16_t nOffsetBranchCount = 0;
    std::uint16_t nGainBranchCount = 0;
    TWorkerEMIOutputUnit OutputUnit = TWorkerEMIOutputUnit::WorkerEMIOutputUnit_dBuV;
    friend bool operator==(const TEMISettings &, const TEMISettings &) = default;
};
inline constexpr std::size_t EMIChunkSize = 28;
std::array<unsigned char, EMIChunkSize> WriteEMIChunk(const TEMISettings &settings) noexcept;
// Any bytes give usable settings: a window code outside the enumeration reads as the
// rectangle, any non-zero truth value as true, only the low byte of the unit counts and a
// unit outside the enumeration keeps the default; an attenuation that is not a finite number
// reads as 0. A short chunk keeps the defaults of what it does not reach.
TEMISettings ReadEMIChunk(std::span<const unsigned char> bytes) noexcept;

} // namespace kelvara
