#pragma once

#include "chunkfiles/IIFFStream.h"
#include "display/lines/ScaleTypes.h"
#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"

#include <optional>

namespace kelvara {

class TIFFStream;

// The fields an axis scale keeps in its "AXIS" group besides its visible range
// (MinMaxRange.h): the value range "BNDS" (two doubles, only while the range is fixed),
// "FIXR" (4 bytes, 1 while fixed, absent otherwise) and the axis type "AXTY" (4 bytes,
// always written).
struct TScaleFields
{
    // Read: present only when "BNDS" holds two finite doubles.
    std::optional<TBounds> ValueRange;
    bool RangeFixed = false;
    // Read: linear when "AXTY" is absent, nothing for a value other than 0 or 1.
    std::optional<TAxisType> AxisType = TAxisType::atLinear;
};

// The type of the scale's group ("RIFF" container).
inline constexpr TFourChars ScaleGroupTypeID = TFourChars::FromText("AXIS");

TScaleFields ReadScaleFields(TIFFStream *iff, PChunkItem chunk);
// Writes the fields in the order "BNDS", "FIXR", "AXTY", replacing or removing old ones;
// the value range is written only while the range is fixed.
void WriteScaleFields(TIFFStream *iff,
                      PChunkItem chunk,
                      const TBounds &valueRange,
                      bool rangeFixed,
                      TAxisType axisType);

// The fields of a base (time or frequency) scale after those above: the domain "DOMN"
// (4 bytes, always written, never read: the class fixes it), the followed source "POSI"
// (signed 4 bytes: -2 automatic, n >= 0 the n-th position source; absent for -1) and the
// text format "TFMT" (4 bytes, absent when it equals the domain's default).
struct TSourceScaleFields
{
    std::int32_t PositionSource = -1;
    // Read: the domain's default when absent or outside the formats.
    TTextFormat TextFormat = TTextFormat::tfTime;
};

// The text format a base scale of `domain` has unless told otherwise.
TTextFormat DefaultTextFormat(TDomain domain) noexcept;
TSourceScaleFields ReadSourceScaleFields(TIFFStream *iff, PChunkItem chunk, TDomain domain);
void WriteSourceScaleFields(TIFFStream *iff,
                            PChunkItem chunk,
                            TDomain domain,
                            const TSourceScaleFields &fields);

} // namespace kelvara
