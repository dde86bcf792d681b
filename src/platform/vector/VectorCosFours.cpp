// Compiled for AVX (see src/CMakeLists.txt) and reached only on processors that have it.
// It includes nothing beyond the intrinsics and the cosine kernels, so that no inline
// function of a shared header is emitted here with AVX instructions.
#include "platform/vector/VectorCos_p.h"

#include <immintrin.h>
#include <sleef.h>

namespace kelvara::vector_cos {

std::size_t CosFours(const double *source, double *target, std::size_t count) noexcept
{
    std::size_t i = 0;
    // The library picks AVX2 with FMA over plain AVX when the processor has it.
    for (; i + 4 <= count; i += 4) {
        _mm256_storeu_pd(target + i, Sleef_cosd4_u10(_mm256_loadu_pd(source + i)));
    }
    return i;
}

} // namespace kelvara::vector_cos
