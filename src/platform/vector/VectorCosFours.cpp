// Compiled for AVX (see src/CMakeLists.txt) and reached only on processors that have it.
// It includes nothing beyond the intrinsics, the cosine kernels and the file-local group
// loop, so that no inline function of a shared header is emitted here with AVX instructions.
#include "platform/vector/VectorCos_p.h"
#include "platform/vector/VectorGroups_p.h"

#include <immintrin.h>
#include <sleef.h>

namespace kelvara::vector_cos {

std::size_t CosFours(const double *source, double *target, std::size_t count) noexcept
{
    // The library picks AVX2 with FMA over plain AVX when the processor has it.
    return vector_groups::ApplyToGroups(&Sleef_cosd4_u10, source, target, count);
}

} // namespace kelvara::vector_cos
