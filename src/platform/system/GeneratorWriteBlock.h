#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvara {

// The settings writes another program sends to a generator through the hand-over socket:
// 4 reserved bytes, the generator's index (unsigned 16 bits, 0-based among the open
// generators), the number N of writes (unsigned 16 bits), then N times a 64-bit selector
// (the lowest set bit names the setting) and the 64-bit value; all little-endian.
struct TGeneratorWrite
{
    // The setting index 0..63; -1 for a selector of 0, which names no setting.
    std::int32_t Setting = -1;
    std::int64_t Value = 0;
};
struct TGeneratorWriteBlock
{
    std::uint16_t Generator = 0;
    std::vector<TGeneratorWrite> Writes;
};

// The answers beside 0 and a write's own negative result.
inline constexpr std::int32_t GeneratorWriteAccessDenied = static_cast<std::int32_t>(0x80070005);
inline constexpr std::int32_t GeneratorWriteInvalidArgument = static_cast<std::int32_t>(0x80070057);
inline constexpr std::int32_t GeneratorWriteUnexpected = static_cast<std::int32_t>(0x8000FFFF);

// False (and `block` not to be used) for bytes shorter than the head or than the N writes
// need. Bytes beyond the last write are ignored.
bool ParseGeneratorWriteBlock(std::string_view bytes, TGeneratorWriteBlock &block);
// The bytes of a block of (selector, value) writes.
std::string MakeGeneratorWriteBlock(std::uint16_t generator,
                                    std::span<const std::pair<std::int64_t, std::int64_t>> writes);

} // namespace kelvara
