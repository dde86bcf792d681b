/*
 * Provides stateless numeric helpers: ordering and clamping, tolerant comparison, rounding to 64
 * bits and bit counting. The four rounding functions first produce a whole double in their own way
 * and then share SaturateWhole for the conversion, which keeps out-of-range values and NaN away
 * from the cast. The interval tests order their own copies of the bounds with OrderDouble, so
 * callers may pass them either way round.
 */
#include "common/JxMath.h"

#include "platform/rtl/NumberFormat.h"

#include <bit>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
// Exactly representable as a double, unlike Int64Max, which would round up to this value.
// Comparing with >= therefore catches the first double that no longer fits.
constexpr double TwoTo63 = 9223372036854775808.0;

// An integral double as a 64-bit integer, saturating; NaN gives 0.
std::int64_t SaturateWhole(double whole) noexcept
{
    if (std::isnan(whole)) {
        return 0;
    }
    if (whole >= TwoTo63) {
        return Int64Max;
    }
    if (whole <= -TwoTo63) {
        return Int64Min;
    }
    // Only values strictly between -2^63 and 2^63 get here; casting others would be undefined
    // behaviour.
    return static_cast<std::int64_t>(whole);
}

constexpr std::uint8_t NibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

} // namespace

void OrderInteger(std::int32_t &a, std::int32_t &b) noexcept
{
    if (b < a) {
        std::swap(a, b);
    }
}

void OrderDouble(double &a, double &b) noexcept
{
    if (a > b) {
        std::swap(a, b);
    }
}

// The first element seeds both results. A value below the minimum cannot also exceed the maximum,
// so one test per element is enough once the first fails. A NaN after the first element is passed
// over, since both comparisons are false.
void MinMaxDouble(std::span<const double> values, double &aMin, double &aMax) noexcept
{
    if (values.empty()) {
        return;
    }
    aMin = values[0];
    aMax = values[0];
    for (double v : values.subspan(1)) {
        if (v < aMin) {
            aMin = v;
        } else if (v > aMax) {
            aMax = v;
        }
    }
}

std::int32_t
IndexOfValueWithin(double value, std::span<const double> values, double tolerance) noexcept
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::fabs(values[i] - value) <= tolerance) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

bool IsBetween(double value, double a, double b) noexcept
{
    OrderDouble(a, b);
    return value >= a && value <= b;
}

bool RangesOverlap(double a1, double a2, double b1, double b2) noexcept
{
    OrderDouble(a1, a2);
    OrderDouble(b1, b2);
    // Two intervals are apart only when one starts after the other ends: 1..3 and 3..5 overlap
    // because 3 > 3 is false.
    return !(b1 > a2 || a1 > b2);
}

// NaN fails both tests and is returned unchanged.
double ClampDouble(double value, double aMin, double aMax) noexcept
{
    if (value < aMin) {
        return aMin;
    }
    if (value > aMax) {
        return aMax;
    }
    return value;
}

double LimitToDoubleRange(double value) noexcept
{
    constexpr double largest = std::numeric_limits<double>::max();
    return ClampDouble(value, -largest, largest);
}

bool AssignPairChanged(std::array<double, 2> &pair, double a, double b) noexcept
{
    // The comparison has to precede the store. Zeros of opposite sign compare equal, so such a
    // change is stored but not reported.
    const bool changed = !(pair[0] == a) || !(pair[1] == b);
    pair = {a, b};
    return changed;
}

bool SameValueRelative(double a, double b) noexcept
{
    // For 1000000 the tolerance is 1e-6, so a difference of 5e-7 still counts as the same. Below
    // magnitude 1 the fixed 1e-12 takes over.
    return std::fabs(a - b) <= std::fmax(1e-12 * std::fmin(std::fabs(a), std::fabs(b)), 1e-12);
}

std::int64_t CeilInt64(double value) noexcept
{
    return SaturateWhole(std::ceil(value));
}

std::int64_t FloorInt64(double value) noexcept
{
    return SaturateWhole(std::floor(value));
}

std::int64_t RoundHalfAwayFromZero(double value) noexcept
{
    // For an infinity the subtraction below would give NaN, and the result would be 0 instead of
    // the saturated limit.
    if (!std::isfinite(value)) {
        return SaturateWhole(value);
    }
    const double whole = std::trunc(value);
    // Doubling the fraction makes a half reach 1: -2.5 gives -2 + trunc(-1) = -3, while 2.4 gives
    // 2 + trunc(0.8) = 2.
    return SaturateWhole(whole + std::trunc(2 * (value - whole)));
}

std::int64_t RoundToInt64Saturated(double value) noexcept
{
    // nearbyint follows the current rounding mode; the default one takes 2.5 to 2 and 3.5 to 4.
    return SaturateWhole(std::nearbyint(value));
}

std::int32_t SignificantDigitCount(double value)
{
    // The text "0" would be skipped entirely below and count no digits.
    if (value == 0) {
        return 1;
    }
    const WideString text = FloatToStr(value);
    const char16_t separator = FormatSettings.DecimalSeparator;
    std::size_t first = 0;
    while (first < text.size()
           && (text[first] == u'-' || text[first] == u'0' || text[first] == separator)) {
        ++first;
    }
    std::size_t end = text.size();
    const bool hasSeparator = text.find(separator) != WideString::npos;
    // Trailing zeros are dropped only from whole numbers, so 500 leaves just "5".
    if (!hasSeparator) {
        while (end > first && text[end - 1] == u'0') {
            --end;
        }
    }
    auto count = static_cast<std::int32_t>(end - first);
    // A separator between the digits is not a digit itself: "100.25" has six characters and counts
    // 5. In "0.05" it was already skipped with the leading zeros.
    if (count > 2
        && std::u16string_view(text).substr(first, end - first).find(separator)
               != std::u16string_view::npos) {
        --count;
    }
    return count;
}

std::int16_t BitCountInt64(std::int64_t value) noexcept
{
    return static_cast<std::int16_t>(std::popcount(static_cast<std::uint64_t>(value)));
}

std::int32_t BitCountBuffer(const void *data, std::int32_t len) noexcept
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < len; ++i) {
        // Each byte is looked up in two halves: 0xF1 adds 1 for the low half and 4 for the high
        // one.
        count += NibbleBits[bytes[i] & 0x0F] + NibbleBits[bytes[i] >> 4];
    }
    return count;
}

bool IsPowerOfTwo(std::uint32_t value) noexcept
{
    return std::has_single_bit(value);
}

bool IsPowerOfTwo64(std::uint64_t value) noexcept
{
    return std::has_single_bit(value);
}

bool HasSeveralBitsSet(std::uint64_t value) noexcept
{
    // Subtracting 1 and masking clears the lowest set bit: 12 leaves 8, 8 leaves 0. Zero wraps
    // around to all ones, but the mask still gives 0.
    return (value & (value - 1)) != 0;
}

std::int32_t LowestSetBit(std::uint64_t value) noexcept
{
    // countr_zero answers 64 for 0, which is no bit index.
    return value == 0 ? -1 : std::countr_zero(value);
}

} // namespace kelvara
