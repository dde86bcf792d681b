#pragma once

#include <cstddef>

namespace kelvara::vector_dispatch {

// A kernel over whole groups from the start of the buffers; answers how many were done.
using TGroups = std::size_t (*)(const double *source, double *target, std::size_t count) noexcept;

// The eight-wide kernel on processors with AVX-512F, else the four-wide one on processors
// with AVX, else one that does nothing (the caller's two-wide loop does all).
TGroups WidestGroups(TGroups eights, TGroups fours) noexcept;

} // namespace kelvara::vector_dispatch
