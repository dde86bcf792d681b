/*
 * Holds the EMI block's calculations apart from any window or device: record lengths and
 * bandwidths, input range steps, zoom arithmetic, picture numbers and the settings chunk. The
 * functions keep no state and work from their arguments and constant tables. Unusable input leads
 * to an empty result, a fallback entry or a default instead of an error. Writing and reading the
 * chunk share one set of offsets, so a change there affects both directions.
 */
#include "processing/blocks/EMIRules.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kelvara {
namespace {

// Put and Take copy values in the processor's own byte order, so the chunk is little-endian only
// on such a machine.
static_assert(std::endian::native == std::endian::little);

// Ratios come from divisions such as 1 / (high - low), so an exact comparison could miss by a
// rounding error.
constexpr double ZoomTolerance = 1e-9;
// The zoom item's picture per ratio of EMIZoomRatios; any other ratio shows the plain
// magnifier.
constexpr std::array<std::int32_t, 6> ZoomPictures{25, 19, 20, 21, 22, 23};
constexpr std::int32_t ZoomPictureOther = 24;
// By TWorkerEMIMode ordinal.
constexpr std::array<std::int32_t, 7> ModePictures{1, 11, 3, 5, 6, 2, 4};
// The averaging modes, ordinals 2 to 6, take 2 to 32 shots; the first two modes take one.
constexpr std::array<std::int32_t, 7> NShotCounts{1, 1, 2, 4, 8, 16, 32};

// The layout of "EMI ".
constexpr std::size_t OffsetWindow = 0;
// The fields are packed without padding, so this double starts at byte 4, which is not aligned for
// it. That is why Put and Take use memcpy rather than a pointer cast.
constexpr std::size_t OffsetAntenna = 4;
constexpr std::size_t OffsetProbe = 12;
constexpr std::size_t OffsetSpur = 20;
constexpr std::size_t OffsetOffsetCount = 22;
constexpr std::size_t OffsetGainCount = 24;
constexpr std::size_t OffsetUnit = 26;

template <class T>
void Put(std::array<unsigned char, EMIChunkSize> &bytes, std::size_t offset, T value) noexcept
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

template <class T>
T Take(const std::array<unsigned char, EMIChunkSize> &bytes, std::size_t offset) noexcept
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

double FiniteOrZero(double value) noexcept
{
    return std::isfinite(value) ? value : 0;
}

} // namespace

std::array<double, 7> EMIResolutionBandwidths(double fs) noexcept
{
    std::array<double, 7> result{};
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = fs / static_cast<double>(EMIRecordLengths[i]);
    }
    return result;
}

std::optional<std::int64_t> EMIRecordLengthFor(double fs, double bandwidth) noexcept
{
    // A bandwidth of 0 gives infinity or NaN here. The negated test below rejects both, as every
    // comparison with NaN is false.
    const double quotient = fs / bandwidth;
    // Beyond 2^62 no instrument records; the bound also keeps the conversion defined.
    if (!(quotient >= 0.5 && quotient < 4.6e18)) {
        return std::nullopt;
    }
    // Halves round to the even neighbour in the default rounding mode, so 0.5 passes the first
    // test but becomes 0; the next test catches it.
    const double whole = std::nearbyint(quotient);
    if (whole < 1) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

TEMIMeasureState EMIMeasureState(std::int64_t measureCount) noexcept
{
    // In the order of the fields, -1 gives true, false, true, false; 0 gives false, false, true,
    // true; and 5 gives false, true, false, true.
    return {measureCount == -1, measureCount > 0, measureCount <= 0, measureCount >= 0};
}

std::int32_t EMINShotCount(TWorkerEMIMode mode) noexcept
{
    // A negative ordinal would turn into a huge index, so the one comparison below covers both
    // ends.
    const auto index = static_cast<std::size_t>(mode);
    return index < NShotCounts.size() ? NShotCounts[index] : 1;
}

bool EMIIsAveragingMode(TWorkerEMIMode mode) noexcept
{
    // Relies on the averaging modes standing next to each other in the enumeration.
    return mode >= TWorkerEMIMode::WorkerEMIMode_Average2
           && mode <= TWorkerEMIMode::WorkerEMIMode_Average32;
}

std::optional<double> EMIInputRangeUp(double range) noexcept
{
    // The first larger entry is the next step only while the table ascends; EMIInputRangeDown
    // walks it backwards for the same reason. The range need not be a table entry itself.
    for (const double candidate : EMIInputRanges) {
        if (candidate > range) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<double> EMIInputRangeDown(double range) noexcept
{
    for (auto it = EMIInputRanges.rbegin(); it != EMIInputRanges.rend(); ++it) {
        if (*it < range) {
            return *it;
        }
    }
    return std::nullopt;
}

double EMIZoomRatio(double low, double high, double previous) noexcept
{
    const double width = high - low;
    // The visible part 0.25 to 0.5 gives ratio 4. An empty or reversed part has no ratio, so the
    // previous one stays.
    return width > 0 ? 1 / width : previous;
}

TEMIZoomRange EMIZoomRange(double ratio, double low) noexcept
{
    const double width = 1 / ratio;
    // Keeps the width and moves the part back when it would pass the end: ratio 4 at 0.9 would
    // reach 1.15 and becomes 0.75 to 1. The start cannot fall below 0 here as long as the ratio is
    // at least 1.
    if (low + width > 1) {
        return {1 - width, 1};
    }
    return {low, low + width};
}

bool EMIZoomRatioMatches(double a, double b) noexcept
{
    return std::abs(a - b) < ZoomTolerance;
}

std::int32_t EMIZoomPicture(double ratio) noexcept
{
    // The index serves both tables, so ZoomPictures must keep the order and length of
    // EMIZoomRatios.
    for (std::size_t i = 0; i < EMIZoomRatios.size(); ++i) {
        if (EMIZoomRatioMatches(ratio, EMIZoomRatios[i])) {
            return ZoomPictures[i];
        }
    }
    return ZoomPictureOther;
}

std::int32_t EMIModePicture(TWorkerEMIMode mode) noexcept
{
    const auto index = static_cast<std::size_t>(mode);
    return index < ModePictures.size() ? ModePictures[index] : ModePictures[0];
}

std::array<WideString, 3> EMIInputRangeTexts(TWorkerEMIOutputUnit unit)
{
    std::array<WideString, 3> texts;
    const WideString unitText = TWorkerEMI::EMIOutputUnitText(unit);
    // The result has three places, so EMIInputRanges must not grow beyond three without it.
    for (std::size_t i = 0; i < EMIInputRanges.size(); ++i) {
        double min = 0;
        double max = 0;
        TWorkerEMI::EMIDisplayRange(unit, EMIInputRanges[i], min, max);
        std::array<char, 96> buffer{};
        // Limits are shown without decimals; the blank at the end separates them from the unit.
        std::snprintf(buffer.data(), buffer.size(), "%0.0f .. %0.0f ", min, max);
        texts[i] = AnsiToWide(buffer.data()) + unitText;
    }
    return texts;
}

std::array<unsigned char, EMIChunkSize> WriteEMIChunk(const TEMISettings &settings) noexcept
{
    std::array<unsigned char, EMIChunkSize> bytes{};
    Put(bytes, OffsetWindow, static_cast<std::int32_t>(settings.WindowType));
    Put(bytes, OffsetAntenna, settings.dAntennaAttenuation);
    Put(bytes, OffsetProbe, settings.dProbeAttenuation);
    // True is stored as -1, with all bits set; reading accepts any value but 0 as true.
    Put(bytes, OffsetSpur, static_cast<std::int16_t>(settings.bADCSpurCompensation ? -1 : 0));
    Put(bytes, OffsetOffsetCount, settings.nOffsetBranchCount);
    Put(bytes, OffsetGainCount, settings.nGainBranchCount);
    Put(bytes, OffsetUnit, static_cast<std::uint16_t>(settings.OutputUnit));
    return bytes;
}

TEMISettings ReadEMIChunk(std::span<const unsigned char> bytes) noexcept
{
    const TEMISettings defaults;
    // Starting from the defaults lets a short chunk keep them for what it lacks: 12 bytes replace
    // only the window and the antenna attenuation. Bytes beyond the known size are ignored.
    std::array<unsigned char, EMIChunkSize> field = WriteEMIChunk(defaults);
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!bytes.empty()) {
        std::memcpy(field.data(), bytes.data(), std::min(bytes.size(), field.size()));
    }

    TEMISettings settings;
    const auto window = Take<std::int32_t>(field, OffsetWindow);
    // Checked before the cast, so that an unknown number never becomes a window type; it reads as
    // the rectangle instead.
    settings.WindowType = window >= 0 && window < static_cast<std::int32_t>(WindowTypeNames.size())
                              ? static_cast<TWindowType>(window)
                              : TWindowType::wtRectangle;
    // NaN or infinity from the chunk would spread through later arithmetic, so it counts as no
    // attenuation.
    settings.dAntennaAttenuation = FiniteOrZero(Take<double>(field, OffsetAntenna));
    settings.dProbeAttenuation = FiniteOrZero(Take<double>(field, OffsetProbe));
    settings.bADCSpurCompensation = Take<std::int16_t>(field, OffsetSpur) != 0;
    settings.nOffsetBranchCount = Take<std::uint16_t>(field, OffsetOffsetCount);
    settings.nGainBranchCount = Take<std::uint16_t>(field, OffsetGainCount);
    // Only the low byte of the two written is looked at. An unknown unit leaves the default in
    // place.
    const std::uint8_t unit = field[OffsetUnit];
    if (unit < WorkerEMIOutputUnitNames.size()) {
        settings.OutputUnit = static_cast<TWorkerEMIOutputUnit>(unit);
    }
    return settings;
}

} // namespace kelvara
