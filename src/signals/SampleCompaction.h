#pragma once

#include <cstdint>

namespace kelvara {

// The sample data-type code in which a source stores `count` samples of `dataType` that
// carry `resolution` bits over the output range rangeMin..rangeMax: unsigned codes of the
// storage width (8, 16, 32 or 64 bits) when that width is narrower than both the buffer's
// type and the float type of the resolution and every sample lies inside the range and on
// its grid; else that float type (Float64 in place of the extended type) when it is
// smaller than the buffer's type; else the buffer's own type. An empty, reversed or
// non-finite range never gives codes of the range, and an integer buffer then keeps its
// type, since its conversion to a float type needs the range. Stateless.
std::uint32_t CompactSampleType(const void *data,
                                std::uint32_t dataType,
                                std::uint32_t count,
                                double rangeMin,
                                double rangeMax,
                                std::int32_t resolution) noexcept;

} // namespace kelvara
