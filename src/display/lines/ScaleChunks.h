#pragma once

#include "chunkfiles/IIFFStream.h"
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

} // namespace kelvara
