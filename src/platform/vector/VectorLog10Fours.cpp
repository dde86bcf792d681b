// Compiled for AVX (see src/CMakeLists.txt) and reached only on processors that have it.
// It includes nothing beyond the intrinsics and the logarithm kernels, so that no inline
// function of a shared header is emitted here with AVX instructions.
#include "platform/vector/VectorLog10_p.h"

#include <immintrin.h>
#include <sleef.h>

namespace kelvara::vector_log10 {

std::size_t Log10Fours(const double *source, double *target, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        _mm256_storeu_pd(target + i, Sleef_log10d4_u10(_mm256_loadu_pd(source + i)));
    }
    return i;
}

} // namespace kelvara::vector_log10
