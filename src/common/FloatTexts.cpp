#include "common/FloatTexts.h"

#include <algorithm>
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

// `magnitude` > 0 and finite.
void SignificantDigits(double magnitude, std::int32_t precision, TDigits &d)
{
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
