#pragma once

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvara::bench {

// Every 8-byte word of the block folded together: the cost of reading the bytes once.
inline std::uint64_t ReadAll(const void *data, std::size_t bytes)
{
    const auto *p = static_cast<const unsigned char *>(data);
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
    for (std::size_t i = 0; i + 32 <= bytes; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, 32);
        a ^= w[0];
        b ^= w[1];
        c ^= w[2];
        d ^= w[3];
    }
    return a ^ b ^ c ^ d;
}

// memcpy of a frame of `bytes`, the yardstick of the drawing benchmarks.
inline void MemcpyFrame(benchmark::State &state, std::int64_t bytes)
{
    std::vector<char> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace kelvara::bench
