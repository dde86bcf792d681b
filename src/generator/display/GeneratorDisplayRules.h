#pragma once

#include "generator/model/IFGSettings.h"
#include "platform/rtl/WideString.h"
#include "signals/ISignalGenerator.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvara {

// What the generator display computes without a window: the digits of a property row, its
// unit text and widths in pixels, and how the preview follows the generator's settings.

// How a row shows a value.
struct TGeneratorRowFormat
{
    // False when the value or a limit is not finite: the row then shows no digits.
    bool HasDigits = false;
    std::int32_t DigitCount = 0;
    std::int32_t DecimalCount = 0;
    // The power of ten the value is shown in (3 x the prefix group).
    std::int32_t ValuePower = 0;
    WideString UnitPrefix;
};

// The format of `value` in a row whose limits are lo .. hi with `decimals` decimals; with
// prefixAllowed the value is shown with the SI prefix of its own magnitude (whose group adds
// 3 decimals each; a prefix below the unit keeps, up to 3, the decimals the value needs, so
// that 1.013 µHz with 6 decimals reads "1.013", not "1"). The rounding of value x
// 10^decimals saturates.
TGeneratorRowFormat
GeneratorRowFormat(double value, double lo, double hi, std::int32_t decimals, bool prefixAllowed);

// The unit label's text: prefix + unit, a leading degree sign shown as the ring above.
WideString GeneratorUnitLabelText(std::u16string_view prefix, std::u16string_view unit);

// The width of a seven-segment readout of `height` pixels: cells of height / 2 + 1, digit
// spaces between them and, for a numbers-only readout with a group space, the spaces of the
// thousands groups on either side of the decimal point.
std::int32_t SegmentDisplayWidth(std::int32_t height,
                                 std::int32_t digitCount,
                                 std::int32_t decimalCount,
                                 std::int32_t digitSpace,
                                 std::int32_t groupSpace,
                                 bool numbersOnly) noexcept;

// The least width of a row: label, readout, three digit spaces, unit column and 8 pixels.
std::int32_t GeneratorRowMinWidth(std::int32_t labelWidth,
                                  std::int32_t displayWidth,
                                  std::int32_t digitSpace,
                                  std::int32_t unitWidthMin,
                                  std::int32_t unitLabelWidth) noexcept;

// Whether a requested display value may be written: not below min nor above max by more
// than 0.0000000005.
bool GeneratorValueInRange(double value, double min, double max) noexcept;

// The settings of the generator the preview follows.
struct TGeneratorPreviewInput
{
    TGeneratorSignalType SignalType = TGeneratorSignalType::gstSine;
    double Amplitude = 0;
    double Offset = 0;
    TPercentage Symmetry = 0.5;
    double Width = 0;
    double Frequency = 0;
    TAngle Phase = 0;
    bool OutputInvert = false;
    // Bit 12 of the can-write mask.
    bool AmplitudeWritable = false;
};

// What the preview changes after a change of the generator's settings; unset parts stay.
struct TGeneratorPreviewUpdate
{
    std::optional<TSignalTypeSoft> BlockType;
    // Whether the preview shows the arbitrary path after the change, and whether that
    // differs from before (the clipper's input is then connected anew).
    bool ArbitraryInUse = false;
    bool Reconnect = false;
    std::optional<double> BlockAmplitude;
    std::optional<double> BlockOffset;
    std::optional<double> Gain;
    std::optional<double> OutputOffset;
    std::optional<TPercentage> Symmetry;
    std::optional<TAngle> Phase;
    // Bit 63: the generator's arbitrary data is read anew.
    bool LoadArbitrary = false;
    // Whether the change concerns the preview at all (any bit of 0x0AD27D02).
    bool Involved = false;
};

TGeneratorPreviewUpdate GeneratorPreviewUpdate(const TGeneratorPreviewInput &input,
                                               TSettingMask changes,
                                               bool arbitraryInUse);

} // namespace kelvara
