// Compiled for AVX-512F (see src/CMakeLists.txt) and reached only on processors that have
// it; like VectorLog10Fours.cpp it includes nothing that could emit shared inline code.
#include "platform/vector/VectorLog10_p.h"

#include <immintrin.h>
#include <sleef.h>

namespace kelvara::vector_log10 {

std::size_t Log10Eights(const double *source, double *target, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm512_storeu_pd(target + i, Sleef_log10d8_u10(_mm512_loadu_pd(source + i)));
    }
    return i;
}

} // namespace kelvara::vector_log10
