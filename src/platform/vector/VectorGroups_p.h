#pragma once

#include "platform/vector/VectorDispatch_p.h"

#include <cstddef>

// Each file built for one instruction set includes this on its own: everything here is
// file-local, so that no code built for one instruction set is shared with the files built
// for another.
namespace kelvara::vector_groups {
namespace {

// Applies `kernel`, which maps one vector of doubles, to the whole vectors from the start of
// the buffers; answers how many elements it did. Loads and stores need no alignment.
template <class TResult, class TVector>
std::size_t ApplyToGroups(TResult (*kernel)(TVector),
                          const double *source,
                          double *target,
                          std::size_t count) noexcept
{
    constexpr std::size_t width = sizeof(TVector) / sizeof(double);
    std::size_t i = 0;
    for (; i + width <= count; i += width) {
        TVector group;
        __builtin_memcpy(&group, source + i, sizeof group);
        group = kernel(group);
        __builtin_memcpy(target + i, &group, sizeof group);
    }
    return i;
}

// All `count` elements: the widest groups the processor offers through `Eights` or `Fours`
// (chosen on the first call), then pairs through `pairs`, then a last element through `one`.
template <vector_dispatch::TGroups Eights,
          vector_dispatch::TGroups Fours,
          class TResult,
          class TPair,
          class TOne>
void ApplyToAll(TResult (*pairs)(TPair),
                TOne one,
                const double *source,
                double *target,
                std::size_t count) noexcept
{
    static const vector_dispatch::TGroups groups = vector_dispatch::WidestGroups(Eights, Fours);
    std::size_t i = groups(source, target, count);
    i += ApplyToGroups(pairs, source + i, target + i, count - i);
    if (i < count) {
        target[i] = one(source[i]);
    }
}

} // namespace
} // namespace kelvara::vector_groups
