/*
 * Keeps tables of simulated raw code limits and answers queries for the currently selected entry.
 * AddRanges draws the limits once per resolution, coupling and range, so later reads return the
 * same numbers until that pair is added again. The setters turn a value into its list position,
 * and Selected looks the three positions up on each read. The lists only grow, so a selection made
 * earlier stays valid when more ranges are added.
 */
#include "instruments/demo/TDemoCalibrationValues.h"

#include "platform/rtl/ProgramRandom.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

template <class T>
std::int32_t PositionOf(const std::vector<T> &list, T value) noexcept
{
    const auto found = std::find(list.begin(), list.end(), value);
    return found == list.end() ? -1 : static_cast<std::int32_t>(found - list.begin());
}

// A random integer in [0, d).
std::int64_t RandomBelow(std::int64_t d) noexcept
{
    return static_cast<std::int64_t>(RandomValue() * static_cast<double>(d));
}

} // namespace

void TDemoCalibrationValues::AddRanges(std::int32_t nResolution,
                                       std::uint32_t dwCoupling,
                                       std::int32_t nRangeCount)
{
    // Up to 31 bits the highest code, 2^31 - 1, still fits the 32-bit fields.
    if (nResolution < 1 || nResolution > 31 || nRangeCount < 0) {
        return;
    }
    std::int32_t resolution = PositionOf(FResolutions, nResolution);
    if (resolution < 0) {
        FResolutions.push_back(nResolution);
        resolution = static_cast<std::int32_t>(FResolutions.size()) - 1;
    }
    std::int32_t coupling = PositionOf(FCouplings, dwCoupling);
    if (coupling < 0) {
        FCouplings.push_back(dwCoupling);
        coupling = static_cast<std::int32_t>(FCouplings.size()) - 1;
    }
    // A new coupling widens the rows of the other resolutions too, with empty range lists;
    // Selected's bounds check covers those.
    FValues.resize(FResolutions.size());
    for (auto &row : FValues) {
        row.resize(FCouplings.size());
    }
    // With precision 0.001, 12 bits give x = 4096 and d = 8: the minimum is drawn from 0..7 and
    // the maximum from 4088..4095. At 8 bits d is 1, which leaves 0 and 255.
    const std::int64_t x = std::int64_t{1} << nResolution;
    const auto d =
        static_cast<std::int64_t>(std::nearbyint(2 * FResistorPrecision * static_cast<double>(x)));
    TRawMinMaxDynArray &ranges =
        FValues[static_cast<std::size_t>(resolution)][static_cast<std::size_t>(coupling)];
    ranges.assign(static_cast<std::size_t>(nRangeCount), {});
    for (TRawMinMax &entry : ranges) {
        std::int64_t rawMin = RandomBelow(d);
        const std::int64_t rawMax = x - RandomBelow(d) - 1;
        if ((rawMin & 1) == (rawMax & 1)) {
            ++rawMin;
        }
        entry = {static_cast<std::int32_t>(rawMin), static_cast<std::int32_t>(rawMax)};
    }
}

std::int32_t TDemoCalibrationValues::Resolution() const noexcept
{
    return FResolutionIndex >= 0 ? FResolutions[static_cast<std::size_t>(FResolutionIndex)] : 0;
}

void TDemoCalibrationValues::SetResolution(std::int32_t value) noexcept
{
    FResolutionIndex = PositionOf(FResolutions, value);
}

std::uint32_t TDemoCalibrationValues::Coupling() const noexcept
{
    return FCouplingIndex >= 0 ? FCouplings[static_cast<std::size_t>(FCouplingIndex)] : 0;
}

void TDemoCalibrationValues::SetCoupling(std::uint32_t value) noexcept
{
    FCouplingIndex = PositionOf(FCouplings, value);
}

TRawMinMax TDemoCalibrationValues::Selected() const noexcept
{
    if (FResolutionIndex >= 0 && FCouplingIndex >= 0) {
        const TRawMinMaxDynArray &ranges = FValues[static_cast<std::size_t>(FResolutionIndex)]
                                                  [static_cast<std::size_t>(FCouplingIndex)];
        if (FRangeIndex >= 0 && static_cast<std::size_t>(FRangeIndex) < ranges.size()) {
            return ranges[static_cast<std::size_t>(FRangeIndex)];
        }
    }
    // With no resolution selected, Resolution() is 0 and the clamp makes this 0..1; 8 bits give
    // 0..255.
    const std::int32_t bits = std::clamp(Resolution(), 1, 31);
    return {0, static_cast<std::int32_t>((std::int64_t{1} << bits) - 1)};
}

} // namespace kelvara
