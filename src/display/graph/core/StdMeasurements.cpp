/*
 * Holds the constant tables of the measurements and the functions that look them up or derive
 * units and value ranges from a source. The tables are indexed by the ordinal of TStdMeasurement,
 * except StdMeasurementsOfDomain, so a reordered enumeration means reordering them together. A set
 * can be narrowed by CurrentlyAllowedStdMeasurements and then turned into work flags by
 * StdMeasurementsWorkMask. Captions and several units come from text tables that must be filled
 * before they are asked for.
 */
#include "display/graph/core/StdMeasurements.h"

#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "display/graph/core/GraphCore_p.h"
#include "signals/ISource.h"

#include <cmath>
#include <limits>

namespace kelvara {

namespace {

using graph_core::NaN;

constexpr std::size_t Ordinal(TStdMeasurement m) noexcept
{
    return static_cast<std::size_t>(m);
}

// The zeros at ordinals 2, 5 and 9 belong to the three differences, whose captions
// StdMeasurementCaption builds without reaching this table.
constexpr std::array<std::uint32_t, StdMeasurementCount> CaptionIDs = {
    0x100111, 0x100112, 0,        0x100113, 0x100114, 0,        0x100277, 0x100057,
    0x100056, 0,        0x100059, 0x10005A, 0x10005B, 0x10005C, 0x100103, 0x100366,
    0x1001DA, 0x1002BC, 0x100142, 0x100221, 0x100231, 0x100232, 0x100133, 0x100393,
    0x100243, 0x1002FC, 0x10037B, 0x10037C, 0x10041F, 0x100420};

// Each code from 0 to 29 occurs once, which lets StdMeasurementFromFileCode invert the table by
// searching it. Files store these codes, so a changed entry would make existing files name another
// member.
constexpr std::array<std::int32_t, StdMeasurementCount> FileCodes = {
    8,  9,  11, 22, 23, 24, 16, 1,  0,  2,  3,  4,  5,  6,  7,
    26, 17, 18, 10, 12, 13, 14, 29, 25, 15, 19, 20, 21, 27, 28};

} // namespace

// smDutyCycleInverted has a key of its own, so that each duty cycle keeps its choice; the
// settings reader falls back to "SignalDutyCycle" for files written with the shared key.
const std::array<std::u16string_view, StdMeasurementCount> StdMeasurementKeys = {
    u"Left",
    u"Right",
    u"RightMinLeft",
    u"Top",
    u"Bottom",
    u"TopMinBottom",
    u"Slope",
    u"Max",
    u"Min",
    u"TopTop",
    u"RMS",
    u"Mean",
    u"Variance",
    u"StdDeviation",
    u"SignalFrequency",
    u"SignalPeriod",
    u"SignalDutyCycle",
    u"SignalDutyCycleInverted",
    u"THD",
    u"Crest",
    u"RiseTime",
    u"FallTime",
    u"SlewRate",
    u"Power",
    u"dBm",
    u"PeriodCount",
    u"PulseCount",
    u"PulseCountNegative",
    u"EdgeCountRising",
    u"EdgeCountFalling"};

const std::array<std::int32_t, StdMeasurementCount> StdMeasurementImageIndex = {
    8,  19, 20, 26, 0, 27, 23, 9,  12, 10, 18, 11, 28, 24, 7,
    13, 2,  3,  25, 1, 21, 6,  22, 15, 29, 14, 16, 17, 5,  4};

// smCrest, ordinal 19, has 0x80580: its own 0x80000, RMS 0x400, Max 0x100 and Min 0x80. smMax is
// ordinal 7 and smMin ordinal 8, but their flags are 0x100 and 0x80, so take flags from this table
// instead of shifting by the ordinal.
const std::array<std::uint32_t, StdMeasurementCount> StdMeasurementWorkMasks = {
    0x00000001, 0x00000002, 0x00000007, 0x00000008, 0x00000010, 0x00000038, 0x00000043, 0x00000100,
    0x00000080, 0x00000380, 0x00000400, 0x00000800, 0x00001800, 0x00003800, 0x00004180, 0x0000C180,
    0x00010180, 0x00020180, 0x00040080, 0x00080580, 0x00100180, 0x00200180, 0x00700180, 0x00800400,
    0x01800400, 0x02000180, 0x04000180, 0x08000180, 0x10000180, 0x20000180};

// The first set holds every member but smTHD (bit 18). The second holds ordinals 0 to 5, 7 to 9,
// 11 and 18, so smTHD is in but smSlope, smRMS and the edge counts are not.
const std::array<TStdMeasurements, 2> StdMeasurementsOfDomain = {
    StdMeasurementsFromMask(0x3FFBFFFF), StdMeasurementsFromMask(0x00040BBF)};

std::uint32_t StdMeasurementsWorkMask(TStdMeasurements set) noexcept
{
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < StdMeasurementCount; ++i) {
        if (set.Contains(static_cast<TStdMeasurement>(i))) {
            // Shared prerequisites merge: smFrequency (0x4180) and smPeriod (0xC180) together give
            // 0xC180, so the extremes are asked for once.
            mask |= StdMeasurementWorkMasks[i];
        }
    }
    return mask;
}

WideString StdMeasurementCaption(TStdMeasurement m)
{
    using enum TStdMeasurement;
    // The recursion is one level deep, because both operands of each difference have captions of
    // their own in CaptionIDs.
    auto difference = [](TStdMeasurement a, TStdMeasurement b) {
        return StdMeasurementCaption(a) + u" - " + StdMeasurementCaption(b);
    };
    switch (m) {
    case smRightMinLeft:
        return difference(smRight, smLeft);
    case smTopMinBottom:
        return difference(smTop, smBottom);
    case smMaxMinMin:
        return difference(smMax, smMin);
    default:
        break;
    }
    const std::size_t i = Ordinal(m);
    return i < CaptionIDs.size() ? UITexts.GetItem(CaptionIDs[i]) : WideString();
}

std::int32_t StdMeasurementToFileCode(TStdMeasurement m) noexcept
{
    const std::size_t i = Ordinal(m);
    // 4 is the code of smMean, so an ordinal past the table reads back as the same member that
    // unknown codes give.
    return i < FileCodes.size() ? FileCodes[i] : 4;
}

std::vector<unsigned char> StdMeasurementFileCodeBytes(TStdMeasurements set)
{
    std::vector<unsigned char> codes;
    for (unsigned i = 0; i < StdMeasurementCount; ++i) {
        const auto member = static_cast<TStdMeasurement>(i);
        if (set.Contains(member)) {
            const auto code = static_cast<std::uint32_t>(StdMeasurementToFileCode(member));
            for (int b = 0; b < 4; ++b) {
                // Shifting puts the low byte first whatever the machine's byte order: smPeriod,
                // code 26, gives 26, 0, 0, 0.
                codes.push_back(static_cast<unsigned char>(code >> (8 * b)));
            }
        }
    }
    return codes;
}

TStdMeasurement StdMeasurementFromFileCode(std::int32_t code) noexcept
{
    using enum TStdMeasurement;
    for (std::size_t i = 0; i < FileCodes.size(); ++i) {
        if (FileCodes[i] == code) {
            return static_cast<TStdMeasurement>(i);
        }
    }
    return smMean;
}

void DomainCaption(TDomain d, WideString &caption)
{
    switch (d) {
    case TDomain::dmTime:
        caption = UITexts.GetItem(0x1000AE);
        break;
    case TDomain::dmFrequency:
        caption = UITexts.GetItem(0x100103);
        break;
    }
}

TDomain GetSourceDomain(ISource *aSource)
{
    return aSource->GetDomain();
}

const WideString &VoltUnitText() noexcept
{
    return GlobalUnitText(0x1000A4);
}

const WideString &PercentUnitText() noexcept
{
    return GlobalUnitText(0x1000A7);
}

const WideString &WattUnitText() noexcept
{
    return GlobalUnitText(0x100122);
}

const WideString &DBmUnitText() noexcept
{
    return GlobalUnitText(0x100244);
}

TStdMeasurements CurrentlyAllowedStdMeasurements(TStdMeasurements allowed,
                                                 TDomain domain,
                                                 bool useSubRange,
                                                 bool canEnableSubRange,
                                                 bool useAxisBoundsRange,
                                                 bool canEnableAxisBoundsRange) noexcept
{
    const std::size_t d = static_cast<std::size_t>(domain);
    // A domain past the table gives the empty set, so nothing is allowed.
    TStdMeasurements result =
        allowed
        & (d < StdMeasurementsOfDomain.size() ? StdMeasurementsOfDomain[d] : TStdMeasurements{});
    // 0x47 covers ordinals 0, 1, 2 and 6, and 0x38 below covers 3, 4 and 5. Being able to enable a
    // range is enough to keep its members.
    if (!useSubRange && !canEnableSubRange) {
        result = result - StdMeasurementsFromMask(0x47);
    }
    if (!useAxisBoundsRange && !canEnableAxisBoundsRange) {
        result = result - StdMeasurementsFromMask(0x38);
    }
    return result;
}

double ComputeHorizontalCursorValue(
    TStdMeasurement m, bool useAxisBoundsRange, double vl, double vh, double pl, double ph) noexcept
{
    using enum TStdMeasurement;
    if (!useAxisBoundsRange || std::isnan(vl) || std::isnan(vh)) {
        return NaN;
    }
    // Positions are fractions of the axis range counted from vl: with vl = -10, vh = 10, pl = 0.25
    // and ph = 0.75, smTop gives 5, smBottom -5 and smTopMinBottom 10.
    switch (m) {
    case smTop:
        return vl + ph * (vh - vl);
    case smBottom:
        return vl + pl * (vh - vl);
    case smTopMinBottom:
        return (ph - pl) * (vh - vl);
    default:
        return NaN;
    }
}

WideString MeasurementUnit(TStdMeasurement m, const TMeasurementSourceInfo &source)
{
    using enum TStdMeasurement;
    // These members have the same unit whatever the source measures, so they return before its
    // unit is read.
    switch (m) {
    case smFrequency:
        return UnitFrequency;
    case smPeriod:
    case smRiseTime:
    case smFallTime:
        return UnitTime;
    case smDutyCycle:
    case smDutyCycleInverted:
    case smTHD:
        return PercentUnitText();
    case smCrest:
    case smPeriodCount:
    case smPulseCount:
    case smPulseCountNegative:
    case smEdgeCountRising:
    case smEdgeCountFalling:
        return WideString(UnitNone);
    case smPower:
        return WattUnitText();
    case smDBm:
        return DBmUnitText();
    default:
        break;
    }
    WideString unit = source.Unit;
    // This must precede the second switch, so that differences, rates and squares build on the
    // unit with its function. A unit that already has one gets no second prefix.
    if (source.Logarithmic && !UnitHasFunction(unit)) {
        unit = UnitWithFunctionPrefix(unit);
    }
    switch (m) {
    case smRightMinLeft:
    case smTopMinBottom:
    case smMaxMinMin:
        return UnitOfDifference(unit);
    case smSlope:
    case smSlewRate:
        return UnitDivide(UnitOfDifference(unit), UnitTime, /*simplify=*/true);
    case smVariance:
        return UnitPower(unit, 2, /*simplify=*/true);
    default:
        return unit;
    }
}

TBounds MeasurementValueBounds(TStdMeasurement m,
                               const TMeasurementSourceInfo &source,
                               double dBmRefResistance) noexcept
{
    using enum TStdMeasurement;
    const double vmin = source.MinVal;
    const double vmax = source.MaxVal;
    const double fs = source.SampleFrequency;
    const double n = static_cast<double>(source.DataSize);
    const double a = std::max(std::fabs(vmin), std::fabs(vmax));
    const double span = vmax - vmin;
    auto recordLength = [&]() -> TBounds {
        // 1000 samples at 500 Hz give 2 s. A zero rate gives infinity, or NaN without samples, and
        // both take the fallback.
        const double length = n / fs;
        return std::isfinite(length) && fs != 0 ? TBounds{0, length} : TBounds{0, 1};
    };
    switch (m) {
    case smRightMinLeft:
        return {-span, span};
    case smSlope:
    case smSlewRate:
        // The steepest change is the whole span between neighbouring samples: a span of 20 at 1000
        // Hz gives 20000 per second.
        return {-span * fs, span * fs};
    case smMaxMinMin:
        return {0, span};
    case smRMS:
    case smStdDev:
        return {0, a};
    case smVariance:
        return {0, a * a};
    case smFrequency:
        // Half the sample rate is the highest frequency that samples can represent.
        return {0, fs / 2};
    case smPeriod:
    case smRiseTime:
    case smFallTime:
        return recordLength();
    case smDutyCycle:
    case smDutyCycleInverted:
    case smTHD:
    case smCrest:
        return {0, 100};
    case smPower:
        // The larger square covers ranges lying mostly below zero: -10 to 4 into 600 ohms gives
        // 100 / 600, about 0.167 W.
        return {0, std::max(vmin * vmin, vmax * vmax) / dBmRefResistance};
    case smDBm:
        // The factor 1000 turns watts into milliwatts, so the same 100 / 600 W gives an upper
        // bound of about 22.2 dBm.
        return {-500,
                10 * std::log10(1000 * std::max(vmin * vmin, vmax * vmax) / dBmRefResistance)};
    case smPeriodCount:
    case smPulseCount:
    case smPulseCountNegative:
    case smEdgeCountRising:
    case smEdgeCountFalling:
        // One alternation takes at least two samples, so 1000 samples give a bound of 500.
        return {0, n / 2};
    default:
        return {vmin, vmax};
    }
}

} // namespace kelvara
