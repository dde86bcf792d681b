#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvara {

// How a number is written into a text table.
enum class TFloatTextFormat : std::uint8_t {
    General,  // at most P significant digits, trailing zeros dropped
    Fixed,    // exactly D decimals
    Exponent, // d.ddd E sign exponent, P significant digits
};

// The longest text FormatFloatText writes.
inline constexpr std::size_t FloatTextMax = 48;

// Writes `value` into `out` (room for FloatTextMax characters) and answers the length.
// General: plain notation when |value| is at least 0.00001 and has at most P digits before
// the point, else one digit, the point and the rest, "E", "-" only for negative exponents
// and at least D exponent digits. Fixed: plain with D decimals (0 to 15), General's
// scientific form when more than P digits stand before the point. Exponent: one digit before
// the point, P significant digits in all, "E", a sign always, at least D exponent digits.
// P is clamped to 1..15, exponent digits to 0..4. NaN and infinities give "NAN", "INF" and
// "-INF". The point is `decimalSeparator`; no locale or global state is used.
std::size_t FormatFloatText(double value,
                            TFloatTextFormat format,
                            std::int32_t precision,
                            std::int32_t digits,
                            char decimalSeparator,
                            char *out) noexcept;

} // namespace kelvara
