#pragma once

// Small helpers shared by the decoder worker tests.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {
class TObject;
}

namespace kelvara::test {

using TBytes = std::vector<std::uint8_t>;

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Records the names of the properties a worker announces as changed, in order.
struct TChangeListener
{
    std::vector<std::string> names;
    void Changed(TObject *, std::string_view name) { names.emplace_back(name); }
};

} // namespace kelvara::test
