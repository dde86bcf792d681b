#pragma once

#include <cstddef>

namespace kelvara::vector_log10 {

// Whole groups of four (eight) from the start of the buffers; return how many were done.
// Built for processors with AVX (AVX-512F); called only when the processor has it.
std::size_t Log10Fours(const double *source, double *target, std::size_t count) noexcept;
std::size_t Log10Eights(const double *source, double *target, std::size_t count) noexcept;

} // namespace kelvara::vector_log10
