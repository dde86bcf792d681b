/*
 * Picks a kernel by asking the processor for its widest supported unit first; the fallback reports
 * zero elements done, so the caller's pair loop starts at index 0.
 */
#include "platform/vector/VectorDispatch_p.h"

namespace kelvara::vector_dispatch {
namespace {

std::size_t NoGroups(const double *, double *, std::size_t) noexcept
{
    return 0;
}

} // namespace

TGroups WidestGroups(TGroups eights, TGroups fours) noexcept
{
    // Fills in the processor data that the tests below read, in case a static initialiser gets
    // here before the runtime has done so.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        return eights;
    }
    if (__builtin_cpu_supports("avx")) {
        return fours;
    }
    return &NoGroups;
}

} // namespace kelvara::vector_dispatch
