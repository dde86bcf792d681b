// Compiled for AVX (see src/CMakeLists.txt) and reached only on processors that have it.
// It includes nothing beyond the intrinsics, the logarithm kernels and the file-local group
// loop, so that no inline function of a shared header is emitted here with AVX instructions.
#include "platform/vector/VectorGroups_p.h"
#include "platform/vector/VectorLog10_p.h"

#include <immintrin.h>
#include <sleef.h>

namespace kelvara::vector_log10 {

std::size_t Log10Fours(const double *source, double *target, std::size_t count) noexcept
{
    return vector_groups::ApplyToGroups(&Sleef_log10d4_u10, source, target, count);
}

} // namespace kelvara::vector_log10
