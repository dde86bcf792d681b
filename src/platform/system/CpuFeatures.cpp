/*
 * Reads the processor's family, model and stepping from CPUID leaf 1 and lists its vector features
 * by name. The two functions are independent of each other; on a processor other than x86 the
 * preprocessor leaves just the default result, zeros or an empty list.
 */
#include "platform/system/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace kelvara {

TCpuIdentity GetCpuIdentity() noexcept
{
    TCpuIdentity identity;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        const std::uint32_t baseFamily = (eax >> 8) & 0xF;
        const std::uint32_t baseModel = (eax >> 4) & 0xF;
        identity.Stepping = eax & 0xF;
        // The extended field counts only when the base family is 0xF: 0xF with an extended 8 gives
        // 23.
        identity.Family = baseFamily == 0xF ? baseFamily + ((eax >> 20) & 0xFF) : baseFamily;
        // The extended model becomes the high four bits: base 0xA with extended 9 gives 0x9A.
        identity.Model = (baseFamily == 0x6 || baseFamily == 0xF)
                             ? baseModel + (((eax >> 16) & 0xF) << 4)
                             : baseModel;
    }
#endif
    return identity;
}

std::vector<std::string> GetCpuFeatureNames()
{
    std::vector<std::string> names;
#if defined(__x86_64__) || defined(__i386__)
    // Sets up the data that the queries below read; it matters when this runs before static
    // constructors.
    __builtin_cpu_init();
    const auto add = [&names](bool present, const char *name) {
        if (present) {
            names.emplace_back(name);
        }
    };
    add(__builtin_cpu_supports("sse"), "sse");
    add(__builtin_cpu_supports("sse2"), "sse2");
    add(__builtin_cpu_supports("sse3"), "sse3");
    add(__builtin_cpu_supports("ssse3"), "ssse3");
    add(__builtin_cpu_supports("sse4.1"), "sse41");
    add(__builtin_cpu_supports("sse4.2"), "sse42");
    add(__builtin_cpu_supports("avx"), "avx");
    add(__builtin_cpu_supports("avx2"), "avx2");
    add(__builtin_cpu_supports("avx512f"), "avx512f");
    add(__builtin_cpu_supports("avx512bw"), "avx512bw");
    add(__builtin_cpu_supports("avx512dq"), "avw512dq");
    add(__builtin_cpu_supports("fma"), "fma3");
#endif
    return names;
}

} // namespace kelvara
