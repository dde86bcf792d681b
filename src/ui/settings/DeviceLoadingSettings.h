#pragma once

#include <cstdint>
#include <string_view>

namespace kelvara {

// How the device loading pages show their stored counts. Qt-free.

// The "Auto open count" box lists "All", then "0" to "10".
inline constexpr std::int32_t AutoOpenCountListed = 10;
// The entry for a stored count: 0 ("All") for a count below 0, count + 1 for 0 to 10, -1
// for a larger count, which stands in the box as its text.
std::int32_t AutoOpenCountEntry(std::int32_t count) noexcept;
// The count of the box's text: the integer it holds, else -1 (all devices), as for "All".
std::int32_t AutoOpenCountOfText(std::u16string_view text) noexcept;

// The entries of "Instruments in graph" ("0" to "10") and "Channels in graph" ("1" to "16")
// for stored values, out-of-range values taking the nearest entry.
std::int32_t InstrumentsInGraphEntry(std::int32_t count) noexcept;
std::int32_t ChannelsInGraphEntry(std::int32_t count) noexcept;

} // namespace kelvara
