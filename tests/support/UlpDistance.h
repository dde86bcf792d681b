#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace kelvara::test {

// Distance in units in the last place between two finite doubles.
inline std::int64_t UlpDistance(double a, double b)
{
    auto ordered = [](double x) {
        std::int64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

} // namespace kelvara::test
