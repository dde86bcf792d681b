#pragma once

// Helpers shared by the fuzz targets that build chunk bytes themselves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelvara::fuzz {

[[noreturn]] inline void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

inline std::string LE(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

// A chunk with its header and pad byte.
inline std::string Chunk(const std::string &id, const std::string &data)
{
    std::string bytes = id + LE(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2) {
        bytes += '\0';
    }
    return bytes;
}

} // namespace kelvara::fuzz
