// Compiled for AVX-512F (see src/CMakeLists.txt) and reached only on processors that have
// it; like VectorCosFours.cpp it includes nothing that could emit shared inline code.
#include "platform/vector/VectorCos_p.h"
#include "platform/vector/VectorGroups_p.h"

#include <immintrin.h>
#include <sleef.h>

namespace kelvara::vector_cos {

std::size_t CosEights(const double *source, double *target, std::size_t count) noexcept
{
    return vector_groups::ApplyToGroups(&Sleef_cosd8_u10, source, target, count);
}

} // namespace kelvara::vector_cos
