#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>

namespace kelvara {

class TJXDataRanged;

// Cutting data into parts, joining consecutive parts of one recording, re-expressing data
// over index or section data and taking its values at its peaks and valleys. Results are
// built through the data factory, so a part keeps the kind of its source (plain, numeric,
// linear, ranged, scaled), and parts never copy samples: their arrays are slices of the
// source's.

// What SubData does with the base of the data it cuts.
enum TSubDataBaseMode : std::uint8_t {
    sbmKeep = 0,    // the base stays
    sbmCut = 1,     // the base is cut to the part's range (recursively)
    sbmSection = 2, // the part's range becomes section data over the base
};

// Lets the base part reach as far as the neighbouring element (or the base's end) allows.
inline constexpr std::uint32_t ExtendToNeighbour = 0xFFFFFFFFu;

// The part [nFirst, nFirst + nCount - 1] of data, keeping data's indices. Part of a plain
// section is the part of the data the section marks. A part that does not start at data's
// first element gets flag bit 1, one that does not reach its last loses flag bit 2. With a
// base mode other than keep and a base, the part's range in the base's index space (for
// continuous data over index or section data widened by up to nExtendBefore/nExtendAfter
// base positions towards the neighbouring elements) cuts the base (sbmCut) or becomes a
// section of it (any other value). data itself when the part is all of it and the base
// stays; nil for nil. Raises EJXDIndexOutOfBounds with the first index out of range and the
// bounds it was checked against, EJXDNegativeLength for a negative count, EJXDInvalidData
// for data without array; errors of slicing, the factory and the base cut pass through.
TComPtr<IJXData> SubData(IJXData *data,
                         std::int64_t nFirst,
                         std::int64_t nCount,
                         std::uint8_t baseMode = sbmCut,
                         std::uint32_t nExtendBefore = ExtendToNeighbour,
                         std::uint32_t nExtendAfter = ExtendToNeighbour);
TComPtr<IJXData> SubDataFromTo(IJXData *data,
                               std::int64_t nFirst,
                               std::int64_t nLast,
                               std::uint8_t baseMode = sbmCut,
                               std::uint32_t nExtendBefore = ExtendToNeighbour,
                               std::uint32_t nExtendAfter = ExtendToNeighbour);
// The part between the values x1 and x2 of the nearest linear axis in data's chain (data
// itself first); nil when there is no axis, x2 < x1, or the part reaches beyond data. Never
// raises.
TComPtr<IJXData> SubDataByBaseValue(IJXData *data, double x1, double x2);

// a followed by b, whose array (and base) must be consecutive slices of the same stored
// arrays as a's; the result ends a stream when b does. nil a gives b and nil b gives a.
// Raises EJXACannotAppendNonTouching or EJXACannotAppendDifferentRoots.
TComPtr<IJXData> AppendData(IJXData *a, IJXData *b);
// a extended by the part of b beyond a's end; b lying within a must equal a's part there
// (else EJXACannotAppendDifferentRoots), and a gap between them raises
// EJXDIndexOutOfBounds.
TComPtr<IJXData> AppendDataSameBase(IJXData *a, IJXData *b);

// data's values at the 32-bit indices of indexData (which must stand on data's base),
// indexed like indexData and standing on it; for 32-bit section data the parts of data
// that the sections cover: one part itself, several as nested data over indexData. nil for
// every other input. Never raises.
TComPtr<IJXData> DataAtIndexData(IJXData *data, IJXData *indexData);
TComPtr<IJXData> DataAtExtremes(IJXData *data, bool bValleys, double hysteresis);
// A new array of source's kind (stored, without gain/offset) whose element k is source's
// element at indices' element k, indexed like indices (32-bit index records). Counted
// elements get their own references. nil for nil arguments, other index types and an
// index outside source. Never raises.
TComPtr<IArrayNew> GatherArrayElements(IArrayNew *source, IArrayNew *indices);

// Ranged data as CreateRangedData makes it, with one element at index nLow; over base's
// one position nLow when base is given.
TComPtr<TJXDataRanged> CreateRangedDataOnBase(TJXVarType elementType,
                                              double min,
                                              double max,
                                              std::u16string_view unit,
                                              std::int64_t nLow,
                                              IJXData *base);

} // namespace kelvara
