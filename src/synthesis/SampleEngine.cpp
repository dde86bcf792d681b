/*
 * Keeps one program-wide flag, set on first use to whether the processor supports AVX2.
 */
#include "synthesis/SampleEngine_p.h"

namespace kelvara::synthesis {

std::atomic<bool> &WideSampleLoops() noexcept
{
    static std::atomic<bool> wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return wide;
}

} // namespace kelvara::synthesis
