/*
 * Packs an object index and its sub-index into eight bytes and unpacks them again, using shifts so
 * that the layout does not depend on the host's byte order.
 */
#pragma once

#include "signals/IMSMO.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Little-endian 32-bit fields of the position chunks of containers and connection lists.
inline void PutInt32(std::vector<unsigned char> &bytes, std::uint32_t value)
{
    // Lowest byte first: 0x01020304 is appended as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
}

inline void PutIndices(std::vector<unsigned char> &bytes, const TObjectIndices &indices)
{
    PutInt32(bytes, static_cast<std::uint32_t>(indices.nObjectIndex));
    PutInt32(bytes, static_cast<std::uint32_t>(indices.nSubIndex));
}

// Reads four bytes unchecked; the caller must have verified the length.
inline std::uint32_t GetUInt32(const unsigned char *bytes) noexcept
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8)
           | (static_cast<std::uint32_t>(bytes[2]) << 16)
           | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Needs eight readable bytes; the casts restore negative indices, FF FF FF FF giving -1.
inline TObjectIndices GetIndices(const unsigned char *bytes) noexcept
{
    return {static_cast<std::int32_t>(GetUInt32(bytes)),
            static_cast<std::int32_t>(GetUInt32(bytes + 4))};
}

} // namespace kelvara
