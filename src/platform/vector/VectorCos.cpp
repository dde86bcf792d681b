#include "platform/vector/VectorCos.h"

#include "platform/vector/VectorCos_p.h"
#include "platform/vector/VectorDispatch_p.h"

#include <emmintrin.h>
#include <sleef.h>

namespace kelvara {

void VectorCos(const double *source, double *target, std::size_t count) noexcept
{
    static const vector_dispatch::TGroups groups =
        vector_dispatch::WidestGroups(&vector_cos::CosEights, &vector_cos::CosFours);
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
