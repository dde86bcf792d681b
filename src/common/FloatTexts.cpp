#include "common/FloatTexts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kelvara {

namespace {

// The significant digits of a finite value rounded to at most `precision` digits, without
// trailing zeros, and the decimal exponent of the first digit.
struct TDigits
{
    char Digits[24];
    std::int32_t Count = 0;
    std::int32_t Exponent = 0;
};

// Splits a to_chars scientific text "d.ddde+XX" (sign already removed).
void Split(const char *first, const char *last, TDigits &d)
{
    d.Count = 0;
    const char *p = first;
    for (; p != last && *p != 'e'; ++p) {
        if (*p != '.') {
            d.Digits[d.Count++] = *p;
        }
    }
    std::int32_t exponent = 0;
    bool negative = false;
    if (p != last) {
        ++p;
        if (*p == '-' || *p == '+') {
            negative = *p == '-';
            ++p;
        }
        for (; p != last; ++p) {
            exponent = exponent * 10 + (*p - '0');
        }
    }
    d.Exponent = negative ? -exponent : exponent;
    while (d.Count > 1 && d.Digits[d.Count - 1] == '0') {
        --d.Count;
    }
}

// Products of a 53-bit significand and a power of five.
__extension__ typedef unsigned __int128 TWide;

// 10^0 .. 10^15: the bounds of the P-digit integers.
constexpr std::array<std::uint64_t, 16> PowersOfTen = [] {
    std::array<std::uint64_t, 16> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) {
        powers[i] = powers[i - 1] * 10;
    }
    return powers;
}();

constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the `count` (at most 8) last digits of `n`, leading zeros kept.
void PutDigits8(char *out, std::uint32_t n, std::int32_t count)
{
    while (count >= 2) {
        count -= 2;
        std::memcpy(out + count, DigitPairs.data() + 2 * (n % 100), 2);
        n /= 100;
    }
    if (count > 0) {
        out[0] = static_cast<char>('0' + n % 10);
    }
}

// Writes `q` as `count` (at most 16) digits, leading zeros kept.
void PutDigits(char *out, std::uint64_t q, std::int32_t count)
{
    if (count > 8) {
        PutDigits8(out, static_cast<std::uint32_t>(q / 100000000), count - 8);
        PutDigits8(out + count - 8, static_cast<std::uint32_t>(q % 100000000), 8);
    } else {
        PutDigits8(out, static_cast<std::uint32_t>(q), count);
    }
}

// Drops `Zeros` trailing decimal zeros of q when it has them (a constant divisor, so that
// no division instruction is needed).
template <std::int32_t Zeros>
void StripZeros(std::uint64_t &q, std::int32_t &count) noexcept
{
    constexpr std::uint64_t power = PowersOfTen[Zeros];
    if (q % power == 0) {
        q /= power;
        count -= Zeros;
    }
}

// 5^k for the scalings RoundedDigits takes (5^27 < 2^63).
constexpr std::int32_t MaxScale = 27;
constexpr std::array<std::uint64_t, MaxScale + 1> PowersOfFive = [] {
    std::array<std::uint64_t, MaxScale + 1> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) {
        powers[i] = powers[i - 1] * 5;
    }
    return powers;
}();

// The value rounded to `precision` significant digits (trailing zeros dropped) in integer
// arithmetic: magnitude = m·2^e exactly, so magnitude·10^k = m·5^k·2^(e+k) is an exact
// 128-bit product and a shift. Answers false, leaving the work to the caller, where the
// scaling would be a division (more than `precision` digits before the point), a power
// beyond the table, or where the value lies exactly halfway between two results.
bool RoundedDigits(double magnitude, std::int32_t precision, TDigits &d)
{
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<std::int32_t>(bits >> 52);
    if (biased == 0) {
        return false; // subnormal: far below the table's reach
    }
    const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const std::int32_t e = biased - 1075;
    // floor(log10(magnitude)) is this estimate or one more.
    std::int32_t exponent =
        static_cast<std::int32_t>(static_cast<double>(biased - 1023) * 0.30102999566398120 + 400.0)
        - 400;
    const std::uint64_t low = PowersOfTen[precision - 1];
    const std::uint64_t high = PowersOfTen[precision];
    for (std::int32_t attempt = 0; attempt < 3; ++attempt) {
        const std::int32_t k = precision - 1 - exponent;
        if (k < 0 || k > MaxScale) {
            return false;
        }
        const TWide product = static_cast<TWide>(m) * PowersOfFive[k];
        const std::int32_t shift = -(e + k);
        std::uint64_t q = 0;
        bool roundUp = false;
        if (shift <= 0) {
            if (shift < -12) {
                return false;
            }
            const TWide whole = product << -shift;
            if (whole >= high) {
                ++exponent;
                continue;
            }
            q = static_cast<std::uint64_t>(whole);
        } else {
            if (shift > 120) {
                return false;
            }
            const TWide whole = product >> shift;
            if (whole >= high) {
                ++exponent;
                continue;
            }
            q = static_cast<std::uint64_t>(whole);
            const TWide rest = product - (whole << shift);
            const TWide half = static_cast<TWide>(1) << (shift - 1);
            if (rest == half) {
                return false;
            }
            roundUp = rest > half;
        }
        if (q < low) {
            --exponent;
            continue;
        }
        q += roundUp ? 1 : 0;
        if (q == high) {
            q = low;
            ++exponent;
        }
        // Trailing zeros go before the digits are written (q >= 1, so at least one digit
        // stays).
        std::int32_t count = precision;
        StripZeros<8>(q, count);
        StripZeros<4>(q, count);
        StripZeros<2>(q, count);
        StripZeros<1>(q, count);
        PutDigits(d.Digits, q, count);
        d.Count = count;
        d.Exponent = exponent;
        return true;
    }
    return false;
}

// `magnitude` > 0 and finite.
void SignificantDigits(double magnitude, std::int32_t precision, TDigits &d)
{
    // Rounded to `precision` digits is the result either way below: a shortest form of at
    // most `precision` digits is the nearest decimal of that length.
    if (RoundedDigits(magnitude, precision, d)) {
        return;
    }
    char buffer[40];
    std::to_chars_result r{};
    // The shortest exact form is the rounded one when it is not longer (up to 15 digits
    // every such decimal is the nearest of its length). Values of single precision rarely
    // have a short double form, so they go the rounding way at once.
    if (static_cast<double>(static_cast<float>(magnitude)) != magnitude || magnitude == std::trunc(magnitude)) {
        r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
        Split(buffer, r.ptr, d);
        if (d.Count <= precision) {
            return;
        }
    }
    r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                      precision - 1);
    Split(buffer, r.ptr, d);
}

char *PutExponent(char *out, std::int32_t exponent, std::int32_t minDigits, bool alwaysSign)
{
    *out++ = 'E';
    if (exponent < 0) {
        *out++ = '-';
        exponent = -exponent;
    } else if (alwaysSign) {
        *out++ = '+';
    }
    char text[8];
    std::int32_t n = 0;
    do {
        text[n++] = static_cast<char>('0' + exponent % 10);
        exponent /= 10;
    } while (exponent != 0);
    for (std::int32_t i = n; i < minDigits; ++i) {
        *out++ = '0';
    }
    while (n > 0) {
        *out++ = text[--n];
    }
    return out;
}

// d.ddd (digits as given; a point only when more than one) and the exponent.
char *PutScientific(char *out, const TDigits &d, char point, std::int32_t minDigits, bool sign)
{
    *out++ = d.Digits[0];
    if (d.Count > 1) {
        *out++ = point;
        std::memcpy(out, d.Digits + 1, static_cast<std::size_t>(d.Count - 1));
        out += d.Count - 1;
    }
    return PutExponent(out, d.Exponent, minDigits, sign);
}

char *PutPlain(char *out, const TDigits &d, char point)
{
    if (d.Exponent < 0) {
        *out++ = '0';
        *out++ = point;
        for (std::int32_t i = -1; i > d.Exponent; --i) {
            *out++ = '0';
        }
        std::memcpy(out, d.Digits, static_cast<std::size_t>(d.Count));
        return out + d.Count;
    }
    const std::int32_t whole = d.Exponent + 1;
    for (std::int32_t i = 0; i < whole; ++i) {
        *out++ = i < d.Count ? d.Digits[i] : '0';
    }
    if (d.Count > whole) {
        *out++ = point;
        std::memcpy(out, d.Digits + whole, static_cast<std::size_t>(d.Count - whole));
        out += d.Count - whole;
    }
    return out;
}

char *PutGeneral(char *out, double magnitude, std::int32_t precision, std::int32_t expDigits,
                 char point)
{
    if (magnitude == 0) {
        *out++ = '0';
        return out;
    }
    TDigits d;
    SignificantDigits(magnitude, precision, d);
    if (magnitude >= 0.00001 && d.Exponent < precision) {
        return PutPlain(out, d, point);
    }
    return PutScientific(out, d, point, expDigits, /*sign=*/false);
}

} // namespace

std::size_t FormatFloatText(double value,
                            TFloatTextFormat format,
                            std::int32_t precision,
                            std::int32_t digits,
                            char decimalSeparator,
                            char *out) noexcept
{
    char *const start = out;
    if (std::isnan(value)) {
        std::memcpy(out, "NAN", 3);
        return 3;
    }
    if (std::signbit(value) && value != 0) {
        *out++ = '-';
    }
    if (std::isinf(value)) {
        std::memcpy(out, "INF", 3);
        return static_cast<std::size_t>(out + 3 - start);
    }
    const double magnitude = std::fabs(value);
    precision = std::clamp(precision, 1, 15);
    const std::int32_t expDigits = std::clamp(digits, 0, 4);
    switch (format) {
    case TFloatTextFormat::General:
        out = PutGeneral(out, magnitude, precision, expDigits, decimalSeparator);
        break;
    case TFloatTextFormat::Fixed: {
        const std::int32_t decimals = std::clamp(digits, 0, 15);
        if (magnitude >= 1 && std::floor(std::log10(magnitude)) + 1 > precision) {
            out = PutGeneral(out, magnitude, precision, 0, decimalSeparator);
            break;
        }
        char buffer[FloatTextMax];
        const std::to_chars_result r = std::to_chars(
            buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, decimals);
        // A value that rounds to zero loses its sign.
        if (start != out && std::all_of(buffer, r.ptr, [](char c) { return c == '0' || c == '.'; })) {
            --out;
        }
        for (const char *p = buffer; p != r.ptr; ++p) {
            *out++ = *p == '.' ? decimalSeparator : *p;
        }
        break;
    }
    case TFloatTextFormat::Exponent: {
        TDigits d;
        if (magnitude == 0) {
            d.Digits[0] = '0';
            d.Count = 1;
        } else {
            char buffer[40];
            const std::to_chars_result r =
                std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                              std::chars_format::scientific, precision - 1);
            Split(buffer, r.ptr, d);
        }
        std::fill(d.Digits + d.Count, d.Digits + precision, '0');
        d.Count = precision;
        out = PutScientific(out, d, decimalSeparator, expDigits, /*sign=*/true);
        break;
    }
    }
    return static_cast<std::size_t>(out - start);
}

} // namespace kelvara
