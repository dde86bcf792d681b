/*
 * Stores the state of the two kinds of value window as chunks and reads it back. Both writers
 * first open the window's own group and put the fields into it, so the group must be open before
 * the field helper is made on the chunk. The readers expect to be handed that group and replace
 * missing fields by an empty result or a default. The value collection is not loaded here: its
 * group is located and returned for the caller to load.
 */
#include "display/graph/core/CursorWindowChunks.h"

#include "chunkfiles/IFFOwnGroup.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/core/GraphChunkIDs_p.h"
#include "display/graph/core/RectField.h"
#include "display/graph/core/StdMeasurements.h"
#include "display/graph/core/TValueCollection.h"

#include <algorithm>
#include <vector>

namespace kelvara {

namespace {

using graph_chunks::BoundsID;
using graph_chunks::ClassID;
using graph_chunks::MaxLoadedCodes;
using graph_chunks::MeasurementsID;
using graph_chunks::WindowGroupTypeID;

constexpr TFourChars ShowBaseInfoID = TFourChars::FromText("SBIF");
constexpr TFourChars SinkGroupTypeID = TFourChars::FromText("SINK");

} // namespace

void WriteCursorWindowChunks(TIFFStream *iff,
                             PChunkItem &chunk,
                             bool &parentChunk,
                             const TRect &bounds,
                             bool showBaseInfo,
                             TValueCollection &collection)
{
    OpenOwnGroup(iff, chunk, parentChunk, WindowGroupTypeID);
    TIFFHelper fields(iff, chunk);
    WriteRectField(fields, BoundsID, bounds);
    fields.WriteLongBool(ShowBaseInfoID, showBaseInfo, /*replaceIfPresent=*/true);
    // The collection gets its own copies of chunk and flag, so the caller's chunk stays on the
    // window group. The flag is true to make the collection open a group of its own inside it.
    PChunkItem collectionChunk = chunk;
    bool collectionParent = true;
    (void)collection.SaveToIFFStream(iff, collectionChunk, collectionParent, 0);
}

TCursorWindowChunks ReadCursorWindowChunks(TIFFStream *iff, PChunkItem chunk)
{
    TCursorWindowChunks result;
    TIFFHelper fields(iff, chunk);
    result.Bounds = ReadBoundsField(fields, BoundsID);
    result.ShowBaseInfo = fields.ReadLongBool(ShowBaseInfoID, /*defaultValue=*/true);
    const TGUID wanted = TValueCollection::ClassGUID();
    // Walks the direct children alone; groups nested deeper are not searched.
    for (PChunkItem child = chunk->pDeeper; child; child = child->pLower) {
        if (child->sID != kIFFRiffID || child->sTypeID != SinkGroupTypeID) {
            continue;
        }
        TIFFHelper group(iff, child);
        // The size is checked first, so a class field of another length is no match, whatever its
        // content.
        if (group.GetSize(ClassID) == sizeof(TGUID) && group.ReadGUID(ClassID, TGUID{}) == wanted) {
            result.Collection = child;
            break;
        }
    }
    return result;
}

void WriteCursorWindowXYChunks(TIFFStream *iff,
                               PChunkItem &chunk,
                               bool &parentChunk,
                               const TRect &bounds,
                               TStdMeasurements measurements)
{
    OpenOwnGroup(iff, chunk, parentChunk, WindowGroupTypeID);
    TIFFHelper fields(iff, chunk);
    WriteRectField(fields, BoundsID, bounds);
    const std::vector<unsigned char> codes = StdMeasurementFileCodeBytes(measurements);
    // Nothing chosen writes no field, which the reader reports as no stored choice rather than as
    // an empty one.
    if (!codes.empty()) {
        fields.Write(MeasurementsID,
                     codes.data(),
                     static_cast<std::uint32_t>(codes.size()),
                     /*replaceIfPresent=*/true);
    }
}

TCursorWindowXYChunks ReadCursorWindowXYChunks(TIFFStream *iff, PChunkItem chunk)
{
    TCursorWindowXYChunks result;
    TIFFHelper fields(iff, chunk);
    result.Bounds = ReadBoundsField(fields, BoundsID);
    if (!fields.Contains(MeasurementsID)) {
        return result;
    }
    // Whole codes count, so 10 bytes give 2, and the cap bounds the memory a large field can
    // claim.
    const std::uint32_t count = std::min(fields.GetSize(MeasurementsID) / 4, MaxLoadedCodes);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 4);
    // A failed read keeps the bounds already found and leaves the measurements unset.
    if (count > 0 && !fields.Read(MeasurementsID, bytes.data(), count * 4)) {
        return result;
    }
    TStdMeasurements set;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t code = 0;
        for (int b = 0; b < 4; ++b) {
            // Assembles the code with the lowest byte first, whatever the machine's byte order: 01
            // 02 00 00 gives 513. The byte is widened to unsigned before the shift, so a high bit
            // cannot overflow a signed int.
            code |= std::uint32_t{bytes[i * 4 + static_cast<std::uint32_t>(b)]} << (8 * b);
        }
        const auto fileCode = static_cast<std::int32_t>(code);
        const TStdMeasurement member = StdMeasurementFromFileCode(fileCode);
        // A code that names no member is dropped rather than read as the fallback member.
        if (StdMeasurementToFileCode(member) == fileCode) {
            set.Include(member);
        }
    }
    // Assigned even when the set is empty, which tells a present field from a missing one.
    result.Measurements = set;
    return result;
}

} // namespace kelvara
