#pragma once

#include <cstddef>

namespace kelvara {

// Common logarithm of each of `count` doubles: target[i] = log10(source[i]), at most one
// unit in the last place from the true value; 0 gives −infinity, negative values and NaN
// give NaN. target may equal source (in place); other overlaps are not allowed. Uses the
// widest vector unit the processor offers, chosen once at run time. Thread-safe.
void VectorLog10(const double *source, double *target, std::size_t count) noexcept;

} // namespace kelvara
