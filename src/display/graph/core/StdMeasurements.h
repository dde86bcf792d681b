#pragma once

#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"
#include "platform/rtl/WideString.h"
#include "processing/workers/MeasurementDataRange.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

class ISource;

// The catalogue of the thirty standard measurements that cursor windows, cursor views and
// meters show: captions, codes in files, settings keys, pictures, work masks, domains,
// units and the range of values each can take. Constant tables and pure functions; the
// captions and unit texts are looked up in the text tables filled at start-up (main
// thread).

// Which samples of a time record are measured when no cursor range is used:
// TMeasurementDataRange (MeasurementDataRange.h), shared with the spectrum blocks.

// Sets are kept in files and settings as 32-bit masks, bit n for ordinal n.
inline constexpr std::uint32_t AllStdMeasurementsMask = 0x3FFFFFFF;
constexpr std::uint32_t StdMeasurementsToMask(TStdMeasurements set) noexcept
{
    return static_cast<std::uint32_t>(set.Bits());
}
// Bits 30 and 31 are dropped.
constexpr TStdMeasurements StdMeasurementsFromMask(std::uint32_t mask) noexcept
{
    return TStdMeasurements::FromBits(mask);
}

// Keys of the members in a settings section, by ordinal.
extern const std::array<std::u16string_view, StdMeasurementCount> StdMeasurementKeys;
// Indices into the 30-picture list of the measurements, by ordinal.
extern const std::array<std::int32_t, StdMeasurementCount> StdMeasurementImageIndex;
// The work flags each member needs: its own flag and those of the results it is derived
// from. The flag of ordinal n is bit n, except smMin (0x80) and smMax (0x100).
extern const std::array<std::uint32_t, StdMeasurementCount> StdMeasurementWorkMasks;
// The members that may be taken in each domain, indexed by TDomain.
extern const std::array<TStdMeasurements, 2> StdMeasurementsOfDomain;

// Work flags of the intermediate results.
namespace work_flags {
inline constexpr std::uint32_t Left = 0x1;
inline constexpr std::uint32_t Right = 0x2;
inline constexpr std::uint32_t Min = 0x80;
inline constexpr std::uint32_t Max = 0x100;
inline constexpr std::uint32_t RMS = 0x400;
inline constexpr std::uint32_t Mean = 0x800;
inline constexpr std::uint32_t Variance = 0x1000;
inline constexpr std::uint32_t EdgeWalk = 0x3E034000; // frequency, duty cycles, counts
inline constexpr std::uint32_t THD = 0x40000;
inline constexpr std::uint32_t RiseTime = 0x100000;
inline constexpr std::uint32_t FallTime = 0x200000;
inline constexpr std::uint32_t SlewRate = 0x400000;
inline constexpr std::uint32_t Power = 0x800000;
inline constexpr std::uint32_t DBm = 0x1000000;
} // namespace work_flags

// The OR of the work masks of the members of set.
std::uint32_t StdMeasurementsWorkMask(TStdMeasurements set) noexcept;

// The looked-up caption; the three differences are built from the two captions and " - ".
WideString StdMeasurementCaption(TStdMeasurement m);
// The code of the member in files; 4 for an ordinal above 29.
std::int32_t StdMeasurementToFileCode(TStdMeasurement m) noexcept;
// The codes of the set's members in ordinal order, each 32-bit little-endian.
std::vector<unsigned char> StdMeasurementFileCodeBytes(TStdMeasurements set);
// The member stored under code; smMean for every code that names none.
TStdMeasurement StdMeasurementFromFileCode(std::int32_t code) noexcept;
// caption := text 0x1000AE for dmTime, text 0x100103 for dmFrequency; any other value
// leaves caption as it was.
void DomainCaption(TDomain d, WideString &caption);
TDomain GetSourceDomain(ISource *aSource);

// The unit texts of the members by role, from the text tables: the volt unit (0x1000A4),
// percent (0x1000A7), watt (0x100122) and dBm (0x100244). The time and frequency units
// are UnitTime and UnitFrequency; "none" is the empty text.
const WideString &VoltUnitText() noexcept;
const WideString &PercentUnitText() noexcept;
const WideString &WattUnitText() noexcept;
const WideString &DBmUnitText() noexcept;

// The members that may be taken now: allowed within the domain's set, less smLeft,
// smRight, smRightMinLeft and smSlope unless a sub-range is used or can be enabled, less
// smTop, smBottom and smTopMinBottom unless the axis-bounds range is used or can be.
TStdMeasurements CurrentlyAllowedStdMeasurements(TStdMeasurements allowed,
                                                 TDomain domain,
                                                 bool useSubRange,
                                                 bool canEnableSubRange,
                                                 bool useAxisBoundsRange,
                                                 bool canEnableAxisBoundsRange) noexcept;

// smTop, smBottom or smTopMinBottom of a source from its visible axis bounds vl..vh and
// the relative horizontal cursor positions pl <= ph; NaN unless useAxisBoundsRange and
// both bounds are numbers. NaN for the other members.
double ComputeHorizontalCursorValue(TStdMeasurement m,
                                    bool useAxisBoundsRange,
                                    double vl,
                                    double vh,
                                    double pl,
                                    double ph) noexcept;

// The attributes of a source that units, bounds and texts read.
struct TMeasurementSourceInfo
{
    WideString Unit;
    bool Logarithmic = false;
    std::int32_t Resolution = 0;
    double MinVal = 0;
    double MaxVal = 0;
    double SampleFrequency = 0;
    std::int64_t DataSize = 0;
};

// The unit of the member's values before SI prefixes (English; the collection stores it
// translated by UnitToDisplayText).
WideString MeasurementUnit(TStdMeasurement m, const TMeasurementSourceInfo &source);
// The range of values the member can take for the source; dBmRefResistance is the
// collection's. The time members (period, rise and fall time) reach up to the record's
// length and fall back to (0, 1) when that cannot be computed.
TBounds MeasurementValueBounds(TStdMeasurement m,
                               const TMeasurementSourceInfo &source,
                               double dBmRefResistance) noexcept;

} // namespace kelvara
