#pragma once

#include <cstddef>

namespace kelvara {

// Cosine of each of `count` doubles (radians): target[i] = cos(source[i]), at most one unit
// in the last place from the true value. target may equal source (in place); other overlaps
// are not allowed. Uses the widest vector unit the processor offers, chosen once at run time.
// Thread-safe.
void VectorCos(const double *source, double *target, std::size_t count) noexcept;

} // namespace kelvara
