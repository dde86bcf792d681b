/*
 * Loads and stores the chunk fields of one graph line. Reading starts from the defaults and takes
 * over a range or a colour only when its field has the full size, so a group with missing fields
 * still gives a usable line.
 */
#include "display/lines/LineChunks.h"

#include "chunkfiles/TIFFHelper.h"
#include "display/lines/MinMaxRange.h"

namespace kelvara {

namespace {

constexpr TFourChars VisibleID = TFourChars::FromText("LVIS");
constexpr TFourChars ColorID = TFourChars::FromText("COLR");

} // namespace

TLineFields ReadLineFields(TIFFStream *iff, PChunkItem chunk)
{
    TIFFHelper fields(iff, chunk);
    TLineFields result;
    TBounds bounds{0, 1};
    if (fields.ReadRecord(VisibleRangeFieldID, &bounds, sizeof bounds, sizeof bounds)
        == sizeof bounds) {
        result.VisibleRange = bounds;
    }
    result.Visible = fields.ReadDWORD(VisibleID, 1) != 0;
    std::int32_t color = 0;
    // A missing field leaves the colour unset; 0 could not mark that, since it is black.
    if (fields.ReadRecord(ColorID, &color, sizeof color, sizeof color) == sizeof color) {
        result.Color = color;
    }
    return result;
}

void WriteLineFields(TIFFStream *iff, PChunkItem chunk, bool visible, std::int32_t color)
{
    TIFFHelper fields(iff, chunk);
    fields.WriteDWORDDef(VisibleID, visible ? 1 : 0, 1);
    fields.WriteLongInt(ColorID, color, /*replaceIfPresent=*/true);
}

} // namespace kelvara
