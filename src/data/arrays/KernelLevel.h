#pragma once

#include <atomic>
#include <cstdint>

namespace kelvara {

// The instruction-set levels that the raw-memory kernels (conversion, fill, compare,
// extremes, placement) are compiled for: every kernel has a baseline x86-64 version and an
// x86-64-v3 version (AVX2, FMA, BMI); at x86-64-v4 (AVX-512) the kernels whose speed is set
// by their stores (scaled 8- and 16-bit integers into Float64) and the extremes of runs of at
// least 1024 bytes have a version of their own and the others run their x86-64-v3 one. The
// highest level the processor runs is chosen once, on first use. Floating point stays
// exactly as written at every level (no fused multiply-add), so the results are
// bit-identical.
enum class TKernelLevel : std::uint8_t {
    Baseline,
    X86_64_V3,
    X86_64_V4,
};

inline constexpr TKernelLevel KernelLevels[] = {
    TKernelLevel::Baseline, TKernelLevel::X86_64_V3, TKernelLevel::X86_64_V4};

// True when this processor runs the kernels of `level` (always for Baseline).
bool KernelLevelSupported(TKernelLevel level) noexcept;

namespace kernel_level_detail {

// The active level, or Unknown until the first use picks the highest supported one. Read
// inline, so that a kernel asks for its level without a call.
inline constexpr std::uint8_t Unknown = 0xFF;
inline std::atomic<std::uint8_t> Active{Unknown};

TKernelLevel ChooseKernelLevel() noexcept;

} // namespace kernel_level_detail

// The level the kernels run at.
inline TKernelLevel ActiveKernelLevel() noexcept
{
    const std::uint8_t level = kernel_level_detail::Active.load(std::memory_order_relaxed);
    return level != kernel_level_detail::Unknown ? static_cast<TKernelLevel>(level)
                                                 : kernel_level_detail::ChooseKernelLevel();
}

// Makes the kernels run at `level`, for the tests and benchmarks that compare the levels;
// false (and no change) when the processor does not run it. Call while no kernel runs.
bool SetActiveKernelLevel(TKernelLevel level) noexcept;

} // namespace kelvara
