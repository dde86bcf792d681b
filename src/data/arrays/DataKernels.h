#pragma once

#include "data/arrays/JXVarType.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace kelvara {

// Per-sample kernels of the data routines on raw element memory.
//
// FindExtremes: writes the indices (firstIndex + position) of the peaks,
// or of the valleys when valleys is set, of count samples into indices and answers how many
// it wrote; indices needs room for count / 2 entries. Rises and falls alternate, starting
// with a rise, so the first turn reported is a peak; a phase ends only at a strict step the
// other way, which with a hysteresis (on when above zero) must also lie farther than it
// from the sample after the previous turn (x[0] at first). Comparisons with a NaN are false.
//
// Place: spreads count samples that stand at index or section positions onto
// the n cells of a grid starting at index first. By index with hold, each sample holds from its
// cell up to the next sample's, cells before the first take fill; without hold every cell
// takes fill and each sample its own cell (fractional positions rounded, halves to even).
// Fractional hold runs from Floor of a position to Ceil of the next one. By section every
// cell takes fill, then each sample its section's cells (Floor of the begin and Ceil of the
// end for fractional sections). Later samples win shared cells; cells outside the grid are
// never written.

// The kernels of one element kind T, instantiated for the nine kinds Int8 to Int64, UInt8 to
// UInt32, Float32 and Float64 (none for UInt64). The hysteresis of the signed kinds up to 32
// bits is the unsigned type of their width; the other kinds take their own type.
template <class T>
inline constexpr bool HasDataKernels = std::is_arithmetic_v<T> && !std::is_same_v<T, std::uint64_t>;

template <class T>
class TDataKernels
{
public:
    using THysteresis =
        typename std::conditional_t<std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) < 8,
                                    std::make_unsigned<T>,
                                    std::type_identity<T>>::type;

    // indices: room for count / 2 entries of indexType (vtInt32 or vtInt64); any other type
    // writes nothing and answers 0.
    static std::int32_t FindExtremes(const T *data,
                                     std::int32_t count,
                                     std::int64_t firstIndex,
                                     void *indices,
                                     TJXVarType indexType,
                                     bool valleys,
                                     THysteresis hysteresis);
    // positions: count index or section records of positionType (vtIndex32 to
    // vtSectionFloat64); any other type places nothing. hold applies to index records only.
    static void Place(const T *src,
                      const void *positions,
                      TJXVarType positionType,
                      std::int32_t count,
                      T *dst,
                      std::int64_t first,
                      std::int32_t n,
                      bool hold,
                      T fill);
    // Place into the n cells of new storage at `fresh`, which hold no values yet: the cells
    // are written behind a frontier, so that while the samples ascend each cell goes to
    // memory once; cells that no sample or fill reaches (positions of an unknown type) are
    // zero.
    static void PlaceGrid(const T *src,
                          const void *positions,
                          TJXVarType positionType,
                          std::int32_t count,
                          T *fresh,
                          std::int64_t first,
                          std::int32_t n,
                          bool hold,
                          T fill);
};

} // namespace kelvara
