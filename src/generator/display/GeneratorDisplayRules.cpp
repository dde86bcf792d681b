/*
 * Turns generator settings into what a display shows, as plain functions that keep no state. For a
 * property row, the format comes first: its digit and decimal counts are what the readout width is
 * computed from, and its unit prefix is what the label text starts with; readout and label widths
 * then add up to the row's least width. For the preview, a set of changed settings becomes a list
 * of optional new values, where an unset one means that part stays as it is.
 */
#include "generator/display/GeneratorDisplayRules.h"

#include "common/JxMath.h"
#include "common/StringConversionRoutines.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

namespace idx = fg_index;

// floor(log10(x)) for x > 0, as an integer that never overflows.
std::int32_t FloorLog10(double x) noexcept
{
    // The result can be negative: 0.05 gives -2, 999.9 gives 2. Zero would give minus infinity,
    // which has no integer value, so both callers test their argument first.
    return static_cast<std::int32_t>(std::floor(std::log10(x)));
}

// The most decimals a value shown with a prefix below its unit gets back.
constexpr std::int32_t MaxPrefixedDecimals = 3;

} // namespace

TGeneratorRowFormat
GeneratorRowFormat(double value, double lo, double hi, std::int32_t decimals, bool prefixAllowed)
{
    TGeneratorRowFormat format;
    // Leaves before any logarithm or integer conversion sees a NaN or an infinity; the default
    // format already has HasDigits false.
    if (!std::isfinite(value) || !std::isfinite(lo) || !std::isfinite(hi)) {
        return format;
    }
    // Keeps 10^decimals finite in the scaling below and rules out a negative count.
    decimals = std::clamp(decimals, 0, 300);
    const double m = std::max(std::fabs(lo), std::fabs(hi));
    const std::int32_t integerDigits = m > 0 ? std::max(FloorLog10(m), 0) : 0;
    // A sign cell is added only when the low limit has as many integer digits as the larger limit.
    // Limits -5 .. 5 with 3 decimals give 0 + 3 + 1 + 1 = 5 cells; limits -5 .. 20 give 1 + 3 + 0
    // + 1 = 5, as a negative value there leaves its tens cell free for the sign.
    const std::int32_t signDigit = lo < 0 && FloorLog10(std::fabs(lo)) >= integerDigits ? 1 : 0;
    format.HasDigits = true;
    format.DigitCount = integerDigits + decimals + signDigit + 1;
    // The magnitude is rounded from its absolute value, so saturation never meets the
    // asymmetric end of the 64-bit range.
    const std::int64_t mag =
        RoundToInt64Saturated(std::fabs(value) * std::pow(10.0, static_cast<double>(decimals)));
    // The prefix follows the rounded magnitude, not the raw value: 999.9996 with 3 decimals rounds
    // to mag 1000000, so the group is (6 - 3) / 3 = 1 and not 0. A mag of 0 has no logarithm and
    // stays in group 0.
    std::int32_t group = 0;
    if (prefixAllowed && mag > 0) {
        group = static_cast<std::int32_t>(
            std::floor((std::log10(static_cast<double>(mag)) - decimals) / 3.0));
    }
    // Keeps the absolute resolution: 1500 with 3 decimals is in group 1 and gets 6 decimals,
    // 1.500000, whose last digit is still a thousandth of the unit.
    format.DecimalCount = decimals + 3 * group;
    if (group < 0) {
        // A prefix below the unit leaves fewer decimals than the property has; the digits of
        // the value it would round away come back, up to three ("1.013 µHz", not "1 µHz").
        const double mantissa = std::fabs(value) / std::pow(10.0, 3.0 * group);
        const auto rounded = [mantissa](std::int32_t places) {
            const double scale = std::pow(10.0, static_cast<double>(places));
            return std::nearbyint(mantissa * scale) / scale;
        };
        // The count can be below zero here: 0.0001 with 4 decimals has mag 1, group -2 and 4 - 6 =
        // -2 decimals, so the search starts from 0.
        std::int32_t shown = std::max(format.DecimalCount, 0);
        // Stops at the fewest decimals that read the same as three would. A mantissa of 1.5 stops
        // at 1, since 15 / 10 and 1500 / 1000 give the same double; 1.013 runs through 1, 1.0 and
        // 1.01 up to 3.
        while (shown < MaxPrefixedDecimals && rounded(shown) != rounded(MaxPrefixedDecimals)) {
            ++shown;
        }
        format.DecimalCount = std::max(format.DecimalCount, shown);
    }
    format.ValuePower = 3 * group;
    format.UnitPrefix = SIPrefixText(group);
    return format;
}

WideString GeneratorUnitLabelText(std::u16string_view prefix, std::u16string_view unit)
{
    WideString text(prefix);
    // Only a leading degree sign is replaced; it is a single UTF-16 unit, so substr(1) removes it
    // whole.
    if (!unit.empty() && unit.front() == u'\u00B0') {
        text += u'\u02DA';
        text += unit.substr(1);
    } else {
        text += unit;
    }
    return text;
}

std::int32_t SegmentDisplayWidth(std::int32_t height,
                                 std::int32_t digitCount,
                                 std::int32_t decimalCount,
                                 std::int32_t digitSpace,
                                 std::int32_t groupSpace,
                                 bool numbersOnly) noexcept
{
    std::int32_t groups = 0;
    if (numbersOnly && groupSpace > 0) {
        // Integer digits get a space between groups, decimals one for each group begun. 9 digits
        // with 3 decimals give (9 - 3 - 1) / 3 = 1 and (3 - 1) / 3 + 1 = 1, two spaces in all.
        groups = (digitCount - decimalCount - 1) / 3;
        if (decimalCount > 0) {
            groups += (decimalCount - 1) / 3 + 1;
        }
    }
    return (height / 2 + 1) * digitCount + (digitCount - 1) * digitSpace + groups * groupSpace;
}

std::int32_t GeneratorRowMinWidth(std::int32_t labelWidth,
                                  std::int32_t displayWidth,
                                  std::int32_t digitSpace,
                                  std::int32_t unitWidthMin,
                                  std::int32_t unitLabelWidth) noexcept
{
    return labelWidth + displayWidth + 3 * digitSpace + std::max(unitWidthMin, unitLabelWidth) + 8;
}

bool GeneratorValueInRange(double value, double min, double max) noexcept
{
    // Absorbs the rounding error of computed values: 0.1 + 0.2 is slightly above 0.3 as a double
    // and still passes a maximum of 0.3.
    constexpr double Margin = 0.0000000005;
    return !(value < min - Margin || value > max + Margin);
}

TGeneratorPreviewUpdate GeneratorPreviewUpdate(const TGeneratorPreviewInput &input,
                                               TSettingMask changes,
                                               bool arbitraryInUse)
{
    TGeneratorPreviewUpdate update;
    update.ArbitraryInUse = arbitraryInUse;
    const double amp = input.OutputInvert ? -input.Amplitude : input.Amplitude;
    // Inversion shows only through the sign of amp, so its change is handled as an amplitude
    // change, which makes the level block below run. The mask is a by-value copy; the caller's
    // stays as it was.
    if (changes.Contains(idx::OutputInvert) && input.AmplitudeWritable) {
        changes.Include(idx::Amplitude);
    }
    const TGeneratorSignalType type = input.SignalType;
    const bool pulse = type == TGeneratorSignalType::gstPulse;
    if (changes.Contains(idx::SignalType)) {
        switch (type) {
        case TGeneratorSignalType::gstSine:
        case TGeneratorSignalType::gstDC:
            update.BlockType = TSignalTypeSoft::ssSine;
            break;
        case TGeneratorSignalType::gstTriangle:
            update.BlockType = TSignalTypeSoft::ssTriangle;
            break;
        case TGeneratorSignalType::gstSquare:
        case TGeneratorSignalType::gstPulse:
            update.BlockType = TSignalTypeSoft::ssBlock;
            break;
        case TGeneratorSignalType::gstNoise:
            update.BlockType = TSignalTypeSoft::ssNoise;
            break;
        // BlockType stays unset: the arbitrary signal has its own path, chosen by ArbitraryInUse.
        case TGeneratorSignalType::gstArbitrary:
            break;
        }
        const bool arbitrary = type == TGeneratorSignalType::gstArbitrary;
        if (arbitrary != arbitraryInUse) {
            update.ArbitraryInUse = arbitrary;
            update.Reconnect = true;
        }
    }
    if (changes.Contains(idx::SignalType) || changes.Contains(idx::Amplitude)
        || changes.Contains(idx::Offset)) {
        // A pulse runs from the offset to offset + amp instead of around the offset. With amp 2
        // and offset 0.5 the block gets amplitude 1 and offset 1.5, so it swings between 0.5 and
        // 2.5.
        update.BlockAmplitude = pulse ? amp / 2 : amp;
        update.BlockOffset = pulse ? input.Offset + amp / 2 : input.Offset;
        update.Gain = amp;
        update.OutputOffset = input.Offset;
    }
    // The share of the period a pulse is high depends on width and frequency, so a change of
    // either recomputes it: 0.001 s at 100 Hz gives 0.1. It is held at 0.0002 or more.
    if (pulse
        && (changes.Contains(idx::SignalType) || changes.Contains(idx::Frequency)
            || changes.Contains(idx::Width))) {
        update.Symmetry = std::max(input.Width * input.Frequency, 0.0002);
    } else if (changes.Contains(idx::SignalType) || changes.Contains(idx::Symmetry)) {
        update.Symmetry = input.Symmetry;
    }
    if (changes.Contains(idx::Phase)) {
        update.Phase = input.Phase;
    }
    update.LoadArbitrary = changes.Contains(TSettingIndex::si63);
    // The mask covers the low 32 bits only, so a change of bit 63 alone sets LoadArbitrary but not
    // Involved.
    update.Involved = (changes.Bits() & 0x0AD27D02u) != 0;
    return update;
}

} // namespace kelvara
