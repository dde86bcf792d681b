#include "data/arrays/KernelLevel.h"

namespace kelvara {

using kernel_level_detail::Active;

bool KernelLevelSupported(TKernelLevel level) noexcept
{
#if defined(__x86_64__)
    // May run before the run time has set up the processor data (from a static initialiser).
    __builtin_cpu_init();
    // The levels' distinguishing features one by one, as every compiler here can ask them
    // (not all know the levels' names); processors with these have the rest of them. The
    // answers include the operating system's saving of the wider registers.
    const bool v3 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")
                    && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#endif
    switch (level) {
    case TKernelLevel::Baseline:
        return true;
    case TKernelLevel::X86_64_V3:
#if defined(__x86_64__)
        return v3;
#else
        return false;
#endif
    case TKernelLevel::X86_64_V4:
#if defined(__x86_64__)
        return v3 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
               && __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq")
               && __builtin_cpu_supports("avx512vl");
#else
        return false;
#endif
    }
    return false;
}

TKernelLevel kernel_level_detail::ChooseKernelLevel() noexcept
{
    TKernelLevel level = TKernelLevel::Baseline;
    for (TKernelLevel candidate : KernelLevels) {
        if (KernelLevelSupported(candidate)) {
            level = candidate;
        }
    }
    Active.store(static_cast<std::uint8_t>(level), std::memory_order_relaxed);
    return level;
}

bool SetActiveKernelLevel(TKernelLevel level) noexcept
{
    if (!KernelLevelSupported(level)) {
        return false;
    }
    Active.store(static_cast<std::uint8_t>(level), std::memory_order_relaxed);
    return true;
}

} // namespace kelvara
