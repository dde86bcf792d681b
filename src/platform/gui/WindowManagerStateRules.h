#pragma once

#include <cstdint>
#include <span>

namespace kelvara {

// The state a window manager keeps in a window's WM_STATE property (0 withdrawn, 1 normal,
// 3 iconic), read from the reply to a property request as the X connection hands it over:
// a 32-byte header in the host's byte order (format at byte 1, the number of 4-byte words
// that follow at byte 4, the property's type at byte 8, the number of format-sized items at
// byte 16), then the value. -1 unless the reply is of type aStateAtom and format 32 and
// holds at least one whole item within both the bytes given and the words it announces.
std::int64_t WindowManagerStateOfReply(std::span<const std::uint8_t> aReply,
                                       std::uint32_t aStateAtom) noexcept;

} // namespace kelvara
