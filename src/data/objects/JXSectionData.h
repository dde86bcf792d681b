#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>
#include <limits>

namespace kelvara {

class TJXCustomData;

// Section data: data whose array holds sections (first and last index, both included) of its
// base. These routines build section arrays and section data, put data onto a section of its
// base and cut data together with its base, so that a part still knows where it stands.
// Cut parts that do not start where their source starts get flag bit 1 (continues); parts
// that do not reach its end lose flag bit 2 (ends).

// A first or last index given as this value means: keep what the data has.
inline constexpr std::int64_t KeepIndex = std::numeric_limits<std::int64_t>::min();

// One section (nFirst, nLast) at index nLow: TSection32 elements when both fit 32 bits,
// else TSection64.
TComPtr<IArrayNew> CreateSectionArray(std::int64_t nFirst, std::int64_t nLast, std::int64_t nLow);
TComPtr<TJXCustomData> CreateSectionData(std::int64_t nFirst,
                                         std::int64_t nLast,
                                         TComPtr<IJXData> base,
                                         std::uint32_t flags,
                                         std::int64_t timeStamp,
                                         std::int64_t nLow);
// Section data without sections: an empty section array starting at nLow.
TComPtr<TJXCustomData> CreateEmptySectionData(TComPtr<IJXData> base,
                                              std::uint32_t flags,
                                              std::int64_t timeStamp,
                                              std::int64_t nLow,
                                              bool bSection32);

// Puts data, which its caller has just built and not yet handed out, onto the section
// [nFirst, nLast] of its base (KeepIndex: data's own first or last position, or the
// section its base already is). A base that already is one section is replaced by a new
// section over the data below it, unless section, low index and flags all stay. Nothing
// happens for nil data or data without base.
void SetSectionOfData(TJXCustomData *data,
                      std::int64_t nFirst,
                      std::int64_t nLast,
                      std::int64_t nLow,
                      std::uint32_t flags);
// Section data for [nFirst, nLast] (KeepIndex: data's own positions): one-section data
// rebuilt with that section, other data gets new section data over it. One-section data
// that already has that section, low index and flags is given back itself.
TComPtr<IJXData> SubDataSection(IJXData *data,
                                std::int64_t nFirst,
                                std::int64_t nLast,
                                std::int64_t nLow = 0,
                                std::uint32_t flags = 0);
// The part [nFirst, nFirst + nCount - 1] of data. A linear axis gives a new section over
// itself; a plain section gives its section narrowed to the part; other data gives its array
// cut to the part (within its bounds) over a section (nSecFirst, nSecLast) of its base (see
// SetSectionOfData). data itself when nothing changes; nil for nil and for data without
// array. A scaled view is cut as its plain data and scaled again.
TComPtr<IJXData> SubDataBySection(IJXData *data,
                                  std::int64_t nFirst,
                                  std::int64_t nCount,
                                  std::int64_t nSecFirst,
                                  std::int64_t nSecLast);
TComPtr<IJXData> SubDataBySectionFromTo(IJXData *data, std::int64_t nFirst, std::int64_t nLast);
// data cut to [nFirst, nFirst + nCount - 1] (a slice, which raises outside data's bounds)
// together with its base, which is cut with SubDataBySection. For inputs that share one
// index base. data itself when nothing changes; nil for nil and for data without array.
TComPtr<IJXData> SubDataSameIndexBase(IJXData *data,
                                      std::int64_t nFirst,
                                      std::int64_t nCount,
                                      std::int64_t nSecFirst,
                                      std::int64_t nSecLast);

} // namespace kelvara
