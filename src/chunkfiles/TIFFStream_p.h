#pragma once

#include <cstdint>

namespace kelvara {

class TIFFStream;
struct TChunkItem;

namespace iff_detail {

// The bytes of a chunk's data from `offset` to its end; 0 without a chunk or for an offset at
// or past the end.
std::uint32_t DataBytesFrom(TIFFStream &iff, TChunkItem *chunkItem, std::uint32_t offset);

// A chunk's size rounded up to an even number: the room its data takes in the stream.
constexpr std::int64_t Padded(std::int64_t size) noexcept
{
    return size + (size & 1);
}

inline std::uint32_t LoadU32(const unsigned char *bytes) noexcept
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
           | static_cast<std::uint32_t>(bytes[2]) << 16
           | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void StoreU32(unsigned char *bytes, std::uint32_t value) noexcept
{
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

} // namespace iff_detail
} // namespace kelvara
