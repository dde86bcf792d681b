#include "platform/vector/VectorCos.h"

#include "platform/vector/VectorCos_p.h"

#include <emmintrin.h>
#include <sleef.h>

namespace kelvara {

namespace {

using TGroups = std::size_t (*)(const double *, double *, std::size_t) noexcept;

std::size_t NoGroups(const double *, double *, std::size_t) noexcept
{
    return 0;
}

TGroups WidestGroups() noexcept
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        return &vector_cos::CosEights;
    }
    if (__builtin_cpu_supports("avx")) {
        return &vector_cos::CosFours;
    }
    return &NoGroups;
}

} // namespace

void VectorCos(const double *source, double *target, std::size_t count) noexcept
{
    static const TGroups groups = WidestGroups();
    std::size_t i = groups(source, target, count);
    // The library picks its best two-wide kernel for this processor on the first call.
    for (; i + 2 <= count; i += 2) {
        _mm_storeu_pd(target + i, Sleef_cosd2_u10(_mm_loadu_pd(source + i)));
    }
    if (i < count) {
        target[i] = Sleef_cos_u10(source[i]);
    }
}

} // namespace kelvara
