#include "data/arrays/KernelLevel.h"

namespace kelvara {

using kernel_level_detail::Active;

bool KernelLevelSupported(TKernelLevel level) noexcept
{
    switch (level) {
    case TKernelLevel::Baseline:
        return true;
    case TKernelLevel::X86_64_V3:
#if defined(__x86_64__)
        // May run before the run time has set up the processor data (from a static
        // initialiser).
        __builtin_cpu_init();
        // The level's distinguishing features one by one, as every compiler here can ask
        // them (not all know the level's name); processors with these have the rest of it.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")
               && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#else
        return false;
#endif
    }
    return false;
}

TKernelLevel kernel_level_detail::ChooseKernelLevel() noexcept
{
    const TKernelLevel level = KernelLevelSupported(TKernelLevel::X86_64_V3)
                                   ? TKernelLevel::X86_64_V3
                                   : TKernelLevel::Baseline;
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
