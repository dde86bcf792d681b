#pragma once

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvara::bench {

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
