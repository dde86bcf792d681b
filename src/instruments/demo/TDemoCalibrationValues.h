#pragma once

#include <cstdint>
#include <vector>

namespace kelvara {

// The raw code limits of one range: the lowest and highest code the simulated converter
// gives.
struct TRawMinMax
{
    std::int32_t nRawMin = 0;
    std::int32_t nRawMax = 0;
};
using TRawMinMaxDynArray = std::vector<TRawMinMax>;

// The simulated calibration of a demonstration channel whose range maximum is reachable:
// per resolution, coupling and range, raw limits a little inside the full code span, as the
// resistor tolerances of a real input stage leave them. Drawn from the program-wide random
// generator when the ranges are added. Owned by its channel. Main thread.
class TDemoCalibrationValues
{
public:
    double ResistorPrecision() const noexcept { return FResistorPrecision; }
    void SetResistorPrecision(double value) noexcept { FResistorPrecision = value; }

    // Adds (or redraws) the limits of nRangeCount ranges of a resolution (bits) and a
    // coupling bit: with X = 2^resolution and D = Round(2 * precision * X), the minimum is
    // a random integer below D, the maximum X - 1 less one, and they never share parity.
    void AddRanges(std::int32_t nResolution, std::uint32_t dwCoupling, std::int32_t nRangeCount);

    // Reading gives the selected entry of the list; writing selects the value's position
    // (a value not in the list selects nothing).
    std::int32_t Resolution() const noexcept;
    void SetResolution(std::int32_t value) noexcept;
    std::uint32_t Coupling() const noexcept;
    void SetCoupling(std::uint32_t value) noexcept;
    std::int32_t RangeIndex() const noexcept { return FRangeIndex; }
    void SetRangeIndex(std::int32_t value) noexcept { FRangeIndex = value; }

    // The limits of the selection; the full code span of the selected resolution when the
    // table has no such entry.
    std::int32_t RawMin() const noexcept { return Selected().nRawMin; }
    std::int32_t RawMax() const noexcept { return Selected().nRawMax; }

private:
    TRawMinMax Selected() const noexcept;

    double FResistorPrecision = 0.001;
    std::int32_t FResolutionIndex = -1;
    std::int32_t FCouplingIndex = -1;
    std::int32_t FRangeIndex = 0;
    std::vector<std::int32_t> FResolutions;
    std::vector<std::uint32_t> FCouplings;
    // [resolution][coupling][range].
    std::vector<std::vector<TRawMinMaxDynArray>> FValues;
};

} // namespace kelvara
