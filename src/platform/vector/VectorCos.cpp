#include "platform/vector/VectorCos.h"

#include "platform/vector/VectorCos_p.h"
#include "platform/vector/VectorGroups_p.h"

#include <emmintrin.h>
#include <sleef.h>

namespace kelvara {

void VectorCos(const double *source, double *target, std::size_t count) noexcept
{
    // The library picks its best two-wide kernel for this processor on the first call.
    vector_groups::ApplyToAll<&vector_cos::CosEights, &vector_cos::CosFours>(
        &Sleef_cosd2_u10, &Sleef_cos_u10, source, target, count);
}

} // namespace kelvara
