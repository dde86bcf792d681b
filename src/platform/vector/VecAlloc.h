#pragma once

#include <cstddef>

namespace kelvara {

// Boundary of every block VecAlloc hands out, in bytes: enough for the widest vector unit
// and one cache line.
inline constexpr std::size_t VecAlignment = 64;

// A block of at least `bytes` bytes whose first byte lies on a VecAlignment boundary, or
// nullptr when the memory cannot be had. A request of 0 bytes gives a valid block that holds
// nothing. The contents are not defined. Free it with VecFree. Thread-safe.
[[nodiscard]] void *VecAlloc(std::size_t bytes) noexcept;
// Frees a block of VecAlloc; nullptr is ignored.
void VecFree(void *block) noexcept;

} // namespace kelvara
