#include "display/lines/ScaleChunks.h"

#include "chunkfiles/TIFFHelper.h"

#include <cmath>

namespace kelvara {

namespace {

constexpr TFourChars BoundsID = TFourChars::FromText("BNDS");
constexpr TFourChars FixedID = TFourChars::FromText("FIXR");
constexpr TFourChars AxisTypeFieldID = TFourChars::FromText("AXTY");

} // namespace

TScaleFields ReadScaleFields(TIFFStream *iff, PChunkItem chunk)
{
    TIFFHelper fields(iff, chunk);
    TScaleFields result;
    TBounds bounds;
    if (fields.Read(BoundsID, &bounds, sizeof bounds) && std::isfinite(bounds.rLow)
        && std::isfinite(bounds.rHigh)) {
        result.ValueRange = bounds;
    }
    result.RangeFixed = fields.ReadDWORD(FixedID, 0) != 0;
    const std::uint32_t axisType = fields.ReadDWORD(AxisTypeFieldID, 0);
    if (axisType <= 1) {
        result.AxisType = static_cast<TAxisType>(axisType);
    } else {
        result.AxisType.reset();
    }
    return result;
}

void WriteScaleFields(TIFFStream *iff,
                      PChunkItem chunk,
                      const TBounds &valueRange,
                      bool rangeFixed,
                      TAxisType axisType)
{
    TIFFHelper fields(iff, chunk);
    if (rangeFixed) {
        fields.Write(BoundsID, &valueRange, sizeof valueRange, /*replaceIfPresent=*/true);
        fields.WriteDWORD(FixedID, 1, /*replaceIfPresent=*/true);
    } else {
        fields.Remove(BoundsID);
        fields.Remove(FixedID);
    }
    fields.WriteDWORD(
        AxisTypeFieldID, static_cast<std::uint32_t>(axisType), /*replaceIfPresent=*/true);
}

} // namespace kelvara
