#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>
#include <optional>

namespace kelvara {

class IArrayNewGainOffset;
class TCustomSource;

// Writing data objects back into the older description of a source: sample count, axis
// (frequency or bins per hertz, start value, pre-samples, date-time), unit, value range and
// resolution, and optionally the samples themselves as 64-bit floats. Nested data is written
// child after child; section data becomes a 0/1 signal; data over index or section bases is
// first placed onto a regular grid. A part's samples follow its axis from the axis's first
// sample on, and the description places the first of them at the time of its index: samples
// of the axis before the data's first (a backward difference has none at the first index)
// are written as zeros. Main thread.

// With bSetSize the source's sample count and description are set from aData; with bCopyData
// the samples are written into the source's buffer (only a Float64 source, never beyond its
// DataSize); with neither nothing happens. rLastValue is the value held before aData's first
// sample where it must be placed onto a grid. The source's changes are held for the call. An
// EJXData failure sets DataSize 0 and is not passed on; other exceptions pass.
void SetSourceFromData(
    TCustomSource *aSource, IJXData *aData, bool bSetSize, bool bCopyData, double rLastValue);

// What the caller already knows and need not be asked again: the axis a block lies on (its
// base, that base's linear interface and the base's array; all three or none, borrowed
// from references the caller keeps for the call) and whether the source answers the
// channel-trigger interface. The answers must be the ones the block and the source give.
// SourceHeld: the caller holds the source's changes over the call and keeps the source, so
// the call's own hold needs no reference to it.
struct TKnownBlockParts
{
    IJXData *Base = nullptr;
    IJXDataLinear *Lin = nullptr;
    IArrayNew *BaseArray = nullptr;
    // The block itself as ranged data that is no scaled view, its array's gain/offset view
    // and the raw codes behind it (no view themselves); all three or none, borrowed.
    IJXDataRanged *Ranged = nullptr;
    IArrayNewGainOffset *Codes = nullptr;
    IArrayNew *RawCodes = nullptr;
    std::optional<bool> Trigger;
    bool SourceHeld = false;
};
void SetSourceFromData(TCustomSource *aSource,
                       IJXData *aData,
                       bool bSetSize,
                       bool bCopyData,
                       double rLastValue,
                       const TKnownBlockParts &known);

// The part of aData that starts at sample nOffset of the source's buffer; answers the number
// of samples it covers. Nested data gives its children one after the other.
std::int64_t SetSourceFromNestedData(TCustomSource *aSource,
                                     IJXData *aData,
                                     bool bCopyData,
                                     std::int64_t nOffset,
                                     double rLastValue);
// The same for data that is not nested; 0 for nil and for data it cannot express (no array,
// not numeric, a base chain without a linear axis), whose description is then left alone.
std::int64_t SetSourceFromPlainData(TCustomSource *aSource,
                                    IJXData *aData,
                                    bool bCopyData,
                                    std::int64_t nOffset,
                                    double rLastValue);

// The address of sample nOffset of the source's 64-bit float buffer; nCount is cut so that
// the part ends within DataSize (0 or less when nothing fits). Nil without a buffer.
double *GetSourceTarget(TCustomSource *aSource, std::int64_t nOffset, std::int64_t &nCount);

} // namespace kelvara
