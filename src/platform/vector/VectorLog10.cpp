#include "platform/vector/VectorLog10.h"

#include "platform/vector/VectorDispatch_p.h"
#include "platform/vector/VectorLog10_p.h"

#include <emmintrin.h>
#include <sleef.h>

namespace kelvara {

void VectorLog10(const double *source, double *target, std::size_t count) noexcept
{
    static const vector_dispatch::TGroups groups =
        vector_dispatch::WidestGroups(&vector_log10::Log10Eights, &vector_log10::Log10Fours);
    std::size_t i = groups(source, target, count);
    for (; i + 2 <= count; i += 2) {
        _mm_storeu_pd(target + i, Sleef_log10d2_u10(_mm_loadu_pd(source + i)));
    }
    if (i < count) {
        target[i] = Sleef_log10_u10(source[i]);
    }
}

} // namespace kelvara
