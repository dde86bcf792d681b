#pragma once

#include "data/arrays/JXRecords.h"

#include <cstdint>

namespace kelvara {

// Per-sample kernels of the data routines on raw element memory, one per element kind.
//
// FindExtremes<T>Index32/Index64: writes the indices (firstIndex + position) of the peaks,
// or of the valleys when valleys is set, of count samples into indices and answers how many
// it wrote; indices needs room for count / 2 entries. Rises and falls alternate, starting
// with a rise, so the first turn reported is a peak; a phase ends only at a strict step the
// other way, which with a hysteresis (on when above zero) must also lie farther than it
// from the sample after the previous turn (x[0] at first). Comparisons with a NaN are false.
//
// Place<T>By...: spreads count samples that stand at index or section positions onto the n
// cells of a grid starting at index first. By index with hold, each sample holds from its
// cell up to the next sample's, cells before the first take fill; without hold every cell
// takes fill and each sample its own cell (fractional positions rounded, halves to even).
// Fractional hold runs from Floor of a position to Ceil of the next one. By section every
// cell takes fill, then each sample its section's cells (Floor of the begin and Ceil of the
// end for fractional sections). Later samples win shared cells; cells outside the grid are
// never written.

#define KELVARA_DATA_KERNEL_KINDS(M)                                                               \
    M(Int8, std::int8_t, std::uint8_t)                                                             \
    M(Int16, std::int16_t, std::uint16_t)                                                          \
    M(Int32, std::int32_t, std::uint32_t)                                                          \
    M(Int64, std::int64_t, std::int64_t)                                                           \
    M(UInt8, std::uint8_t, std::uint8_t)                                                           \
    M(UInt16, std::uint16_t, std::uint16_t)                                                        \
    M(UInt32, std::uint32_t, std::uint32_t)                                                        \
    M(Float32, float, float)                                                                       \
    M(Float64, double, double)

// K: kind name, T: element type, H: hysteresis type.
#define KELVARA_DATA_KERNEL_DECLARE(K, T, H)                                                       \
    std::int32_t FindExtremes##K##Index32(const T *data,                                           \
                                          std::int32_t count,                                      \
                                          std::int32_t firstIndex,                                 \
                                          std::int32_t *indices,                                   \
                                          bool valleys,                                            \
                                          H hysteresis);                                           \
    std::int32_t FindExtremes##K##Index64(const T *data,                                           \
                                          std::int32_t count,                                      \
                                          std::int64_t firstIndex,                                 \
                                          std::int64_t *indices,                                   \
                                          bool valleys,                                            \
                                          H hysteresis);                                           \
    void Place##K##ByIndex32(const T *src,                                                         \
                             const TIndex32 *positions,                                            \
                             std::int32_t count,                                                   \
                             T *dst,                                                               \
                             std::int64_t first,                                                   \
                             std::int32_t n,                                                       \
                             bool hold,                                                            \
                             T fill);                                                              \
    void Place##K##ByIndex64(const T *src,                                                         \
                             const TIndex64 *positions,                                            \
                             std::int32_t count,                                                   \
                             T *dst,                                                               \
                             std::int64_t first,                                                   \
                             std::int32_t n,                                                       \
                             bool hold,                                                            \
                             T fill);                                                              \
    void Place##K##ByIndexFloat32(const T *src,                                                    \
                                  const TIndexFloat32 *positions,                                  \
                                  std::int32_t count,                                              \
                                  T *dst,                                                          \
                                  std::int64_t first,                                              \
                                  std::int32_t n,                                                  \
                                  bool hold,                                                       \
                                  T fill);                                                         \
    void Place##K##ByIndexFloat64(const T *src,                                                    \
                                  const TIndexFloat64 *positions,                                  \
                                  std::int32_t count,                                              \
                                  T *dst,                                                          \
                                  std::int64_t first,                                              \
                                  std::int32_t n,                                                  \
                                  bool hold,                                                       \
                                  T fill);                                                         \
    void Place##K##BySection32(const T *src,                                                       \
                               const TSection32 *sections,                                         \
                               std::int32_t count,                                                 \
                               T *dst,                                                             \
                               std::int64_t first,                                                 \
                               std::int32_t n,                                                     \
                               T fill);                                                            \
    void Place##K##BySection64(const T *src,                                                       \
                               const TSection64 *sections,                                         \
                               std::int32_t count,                                                 \
                               T *dst,                                                             \
                               std::int64_t first,                                                 \
                               std::int32_t n,                                                     \
                               T fill);                                                            \
    void Place##K##BySectionFloat32(const T *src,                                                  \
                                    const TSectionFloat32 *sections,                               \
                                    std::int32_t count,                                            \
                                    T *dst,                                                        \
                                    std::int64_t first,                                            \
                                    std::int32_t n,                                                \
                                    T fill);                                                       \
    void Place##K##BySectionFloat64(const T *src,                                                  \
                                    const TSectionFloat64 *sections,                               \
                                    std::int32_t count,                                            \
                                    T *dst,                                                        \
                                    std::int64_t first,                                            \
                                    std::int32_t n,                                                \
                                    T fill);
KELVARA_DATA_KERNEL_KINDS(KELVARA_DATA_KERNEL_DECLARE)
#undef KELVARA_DATA_KERNEL_DECLARE

} // namespace kelvara
