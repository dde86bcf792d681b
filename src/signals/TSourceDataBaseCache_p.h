#pragma once

#include <cstdint>

namespace kelvara::source_data_detail {

// Float samples (Float32 or Float64 by the type code) turned into unsigned codes of 8, 16 or
// 32 bits (by the code of dstType) in one pass, but only when every sample lies in the code
// range RangeMin..top code and on its grid, by the rules of FloatSamplesInRange and
// FloatSamplesOnGrid; the codes are those of ConvertSamples shifted right by `shift`. False
// as soon as a block holds a sample that fails, `dst` then holding part of the codes. The
// range must be finite and not empty, shift within 0..the code width - 1.
bool CompactFloatSamples(const void *src,
                         void *dst,
                         std::uint32_t srcType,
                         std::uint32_t dstType,
                         std::uint32_t count,
                         double rangeMin,
                         double rangeMax,
                         std::int32_t shift) noexcept;

// With true CompactFloatSamples runs its SSE2 loop even where the processor has AVX2; for
// tests of that loop.
void ForceSse2Codes(bool value) noexcept;

} // namespace kelvara::source_data_detail
