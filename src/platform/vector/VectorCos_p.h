#pragma once

#include <cstddef>

namespace kelvara::vector_cos {

// Whole groups of four from the start of the buffers; returns how many were done. Built
// for processors with AVX; called only when the processor has it.
std::size_t CosFours(const double *source, double *target, std::size_t count) noexcept;

} // namespace kelvara::vector_cos
