#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>

namespace kelvara {

// Converts count raw elements from src to dst: dst = src * gain + offset, integer
// destinations rounded (halves to even) as a signed 64-bit value whose low bits are kept.
// True when the pair of types is supported (also when count <= 0); False, with nothing
// written, when it is not. The same type with gain 1 and offset 0 copies the bytes for every
// type (interface references are not counted). src and dst may be the same memory only for
// a destination type no wider than the source type.
// Raises EInvalidOp (NaN, infinity or a value beyond the signed 64-bit range rounded to an
// integer; an invalid operation such as infinity * 0) or EOverflow (a result beyond the
// double range, or the single range for a Float32 destination); the elements before the
// failing one are written, the others are not.
bool ConvertValues(const void *srcData,
                   void *dstData,
                   TJXVarType srcType,
                   TJXVarType dstType,
                   std::int32_t count,
                   double gain,
                   double offset);

// The kernels, Convert<S>To<D> for ten source and nine destination kinds (no UInt64
// destination), with the same rules as ConvertValues.
#define KELVARA_CONVERT_SOURCES(M, D)                                                              \
    M(Int8, D)                                                                                     \
    M(Int16, D)                                                                                    \
    M(Int32, D)                                                                                    \
    M(Int64, D)                                                                                    \
    M(UInt8, D)                                                                                    \
    M(UInt16, D)                                                                                   \
    M(UInt32, D)                                                                                   \
    M(UInt64, D)                                                                                   \
    M(Float32, D)                                                                                  \
    M(Float64, D)
#define KELVARA_CONVERT_DESTINATIONS(M)                                                            \
    M(Int8)                                                                                        \
    M(Int16)                                                                                       \
    M(Int32)                                                                                       \
    M(Int64)                                                                                       \
    M(UInt8)                                                                                       \
    M(UInt16)                                                                                      \
    M(UInt32)                                                                                      \
    M(Float32)                                                                                     \
    M(Float64)

#define KELVARA_CONVERT_DECLARE(S, D)                                                              \
    void Convert##S##To##D(                                                                        \
        const void *src, void *dst, std::int32_t count, double gain, double offset);
#define KELVARA_CONVERT_DECLARE_FOR(D) KELVARA_CONVERT_SOURCES(KELVARA_CONVERT_DECLARE, D)
KELVARA_CONVERT_DESTINATIONS(KELVARA_CONVERT_DECLARE_FOR)
#undef KELVARA_CONVERT_DECLARE_FOR
#undef KELVARA_CONVERT_DECLARE

} // namespace kelvara
