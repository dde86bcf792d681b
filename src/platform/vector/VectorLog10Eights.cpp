// Compiled for AVX-512F (see src/CMakeLists.txt) and reached only on processors that have
// it; like VectorLog10Fours.cpp it includes nothing that could emit shared inline code.
#include "platform/vector/VectorGroups_p.h"
#include "platform/vector/VectorLog10_p.h"

#include <immintrin.h>
#include <sleef.h>

namespace kelvara::vector_log10 {

std::size_t Log10Eights(const double *source, double *target, std::size_t count) noexcept
{
    return vector_groups::ApplyToGroups(&Sleef_log10d8_u10, source, target, count);
}

} // namespace kelvara::vector_log10
