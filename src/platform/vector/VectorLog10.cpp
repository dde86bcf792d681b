/*
 * Runs the widest kernel, then pairs, then one scalar call, each stage starting where the previous
 * one stopped: on AVX, 11 elements go as 8, 2 and 1.
 */
#include "platform/vector/VectorLog10.h"

#include "platform/vector/VectorGroups_p.h"
#include "platform/vector/VectorLog10_p.h"

#include <emmintrin.h>
#include <sleef.h>

namespace kelvara {

void VectorLog10(const double *source, double *target, std::size_t count) noexcept
{
    vector_groups::ApplyToAll<&vector_log10::Log10Eights, &vector_log10::Log10Fours>(
        &Sleef_log10d2_u10, &Sleef_log10_u10, source, target, count);
}

} // namespace kelvara
