/*
 * Moves the settings of an axis scale between memory and its chunk group, in two layers: the
 * fields of an axis scale, and those a time or frequency scale adds. Values equal to a default are
 * mostly expressed by leaving the field out, so reader and writer must agree on the defaults. Each
 * writer also removes what an earlier save left behind.
 */
#include "display/lines/ScaleChunks.h"

#include "chunkfiles/TIFFHelper.h"

#include <cmath>

namespace kelvara {

namespace {

constexpr TFourChars BoundsID = TFourChars::FromText("BNDS");
constexpr TFourChars FixedID = TFourChars::FromText("FIXR");
constexpr TFourChars AxisTypeFieldID = TFourChars::FromText("AXTY");
constexpr TFourChars DomainID = TFourChars::FromText("DOMN");
constexpr TFourChars PositionID = TFourChars::FromText("POSI");
constexpr TFourChars TextFormatID = TFourChars::FromText("TFMT");

} // namespace

TScaleFields ReadScaleFields(TIFFStream *iff, PChunkItem chunk)
{
    TIFFHelper fields(iff, chunk);
    TScaleFields result;
    TBounds bounds;
    if (fields.ReadRecord(BoundsID, &bounds, sizeof bounds, sizeof bounds) == sizeof bounds
        && std::isfinite(bounds.rLow) && std::isfinite(bounds.rHigh)) {
        result.ValueRange = bounds;
    }
    result.RangeFixed = fields.ReadDWORD(FixedID, 0) != 0;
    // An axis type or text format this scale does not know leaves the setting, and the load
    // names the field as damaged.
    const std::uint32_t axisType = fields.ReadDWORD(AxisTypeFieldID, 0);
    if (StoredInRange(iff, axisType, 0, 1)) {
        result.AxisType = static_cast<TAxisType>(axisType);
    } else {
        // The result starts out as linear, so without the reset an unknown number would look like
        // a stored linear axis.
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
    // Both fields go together: ReadScaleFields hands out any finite value range it finds without
    // looking at the fixed flag, so a range left from an earlier save would come back.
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

TTextFormat DefaultTextFormat(TDomain domain) noexcept
{
    return domain == TDomain::dmTime ? TTextFormat::tfTime : TTextFormat::tfScaled;
}

TSourceScaleFields ReadSourceScaleFields(TIFFStream *iff, PChunkItem chunk, TDomain domain)
{
    TIFFHelper fields(iff, chunk);
    TSourceScaleFields result;
    // The field is read unsigned and reinterpreted: 0xFFFFFFFE becomes -2, and the fallback for a
    // missing field becomes -1.
    result.PositionSource =
        static_cast<std::int32_t>(fields.ReadDWORD(PositionID, static_cast<std::uint32_t>(-1)));
    const TTextFormat standard = DefaultTextFormat(domain);
    const std::uint32_t format =
        fields.ReadDWORD(TextFormatID, static_cast<std::uint32_t>(standard));
    // The last accepted format is tfDegrees; a format numbered after it reads as the default until
    // this limit moves.
    result.TextFormat =
        StoredInRange(iff, format, 0, static_cast<std::int64_t>(TTextFormat::tfDegrees))
            ? static_cast<TTextFormat>(format)
            : standard;
    return result;
}

void WriteSourceScaleFields(TIFFStream *iff,
                            PChunkItem chunk,
                            TDomain domain,
                            const TSourceScaleFields &fields)
{
    TIFFHelper writer(iff, chunk);
    writer.WriteDWORD(DomainID, static_cast<std::uint32_t>(domain), /*replaceIfPresent=*/true);
    // Removed first because -1 is stored as absence: an old source number would otherwise survive
    // a change back to -1.
    writer.Remove(PositionID);
    if (fields.PositionSource != -1) {
        writer.WriteDWORD(PositionID,
                          static_cast<std::uint32_t>(fields.PositionSource),
                          /*replaceIfPresent=*/true);
    }
    writer.Remove(TextFormatID);
    // Absence stands for whatever DefaultTextFormat returns at reading time, so changing that
    // default also changes how groups saved without the field are read.
    if (fields.TextFormat != DefaultTextFormat(domain)) {
        writer.WriteDWORD(TextFormatID,
                          static_cast<std::uint32_t>(fields.TextFormat),
                          /*replaceIfPresent=*/true);
    }
}

} // namespace kelvara
