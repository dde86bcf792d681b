#pragma once

#include <cstdint>

namespace kelvara {

// The instruction-set levels that the raw-memory kernels (conversion, fill, compare,
// extremes, placement) are compiled for: every kernel has a baseline x86-64 version and an
// x86-64-v3 version (AVX2, FMA, BMI). The highest level the processor runs is chosen once,
// on first use. Floating point stays exactly as written at every level (no fused
// multiply-add), so the results are bit-identical.
enum class TKernelLevel : std::uint8_t {
    Baseline,
    X86_64_V3,
};

inline constexpr TKernelLevel KernelLevels[] = {TKernelLevel::Baseline, TKernelLevel::X86_64_V3};

// True when this processor runs the kernels of `level` (always for Baseline).
bool KernelLevelSupported(TKernelLevel level) noexcept;

// The level the kernels run at.
TKernelLevel ActiveKernelLevel() noexcept;

// Makes the kernels run at `level`, for the tests and benchmarks that compare the levels;
// false (and no change) when the processor does not run it. Call while no kernel runs.
bool SetActiveKernelLevel(TKernelLevel level) noexcept;

} // namespace kelvara
