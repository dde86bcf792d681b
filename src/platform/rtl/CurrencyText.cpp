/*
 * Converts amounts between text and whole ten-thousandths in integer arithmetic, so no digit is
 * lost to a double. Both directions work on an unsigned magnitude and treat the sign apart, which
 * lets the lowest 64-bit value pass through.
 */
#include "platform/rtl/CurrencyText.h"

#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/NumberFormat_p.h"

#include <limits>

namespace kelvara {

bool TryTextToCurrency(std::u16string_view text, std::int64_t &scaled) noexcept
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    // The negative range reaches one further than the positive one.
    const std::uint64_t limit =
        std::uint64_t{std::numeric_limits<std::int64_t>::max()} + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    int decimals = -1; // digits after the separator; -1 before it
    bool anyDigit = false;
    int roundDigit = -1; // the fifth decimal
    bool belowRoundDigit = false;
    for (const char16_t c : text) {
        if (c == FormatSettings.DecimalSeparator && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < u'0' || c > u'9') {
            return false;
        }
        anyDigit = true;
        const unsigned digit = c - u'0';
        // Only four decimals enter the magnitude; the fifth and any non-zero digit after it are
        // just noted for rounding.
        if (decimals >= 4) {
            if (decimals == 4) {
                roundDigit = static_cast<int>(digit);
            } else if (digit != 0) {
                belowRoundDigit = true;
            }
            ++decimals;
            continue;
        }
        if (decimals >= 0) {
            ++decimals;
        }
        // Checks that magnitude * 10 + digit stays within the limit without computing a product
        // that could overflow.
        if (magnitude > (limit - digit) / 10) {
            return false;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!anyDigit) {
        return false;
    }
    // Fills up the missing decimals: "1.5" arrives as 15 with one decimal and becomes 15000.
    for (int i = decimals < 0 ? 0 : decimals; i < 4; ++i) {
        if (magnitude > limit / 10) {
            return false;
        }
        magnitude *= 10;
    }
    // An exact half goes to the even neighbour: 0.12345 stays 1234, 0.12355 becomes 1236, while
    // 0.123451 lies above the half and becomes 1235.
    if (roundDigit > 5 || (roundDigit == 5 && (belowRoundDigit || (magnitude & 1) != 0))) {
        if (magnitude == limit) {
            return false;
        }
        ++magnitude;
    }
    scaled =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

WideString CurrencyToText(std::int64_t scaled)
{
    const bool negative = scaled < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    WideString out;
    if (negative) {
        out += u'-';
    }
    out += IntToStr(magnitude / 10000);
    unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction != 0) {
        out += FormatSettings.DecimalSeparator;
        // Stops once the rest is zero, which drops trailing zeros but keeps leading ones: 50 gives
        // the digits 005.
        for (unsigned divisor = 1000; fraction != 0; divisor /= 10) {
            out += static_cast<char16_t>(u'0' + fraction / divisor);
            fraction %= divisor;
        }
    }
    return out;
}

} // namespace kelvara
