/*
 * Saves and loads a comment box as chunks in an IFF stream: its bounds and text, the anchor point
 * of its centre and the target points of its arrows. WriteCommentChunks comes first, since it can
 * open the comment's group and leaves `chunk` pointing to it for the anchor and arrow writers.
 * Points share one 16-byte form, made by PutPoint and read by GetPoint, which refuses values that
 * are not finite.
 */
#include "display/graph/core/CommentChunks.h"

#include "chunkfiles/IFFOwnGroup.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/core/GraphChunkIDs_p.h"
#include "display/graph/core/RectField.h"
#include "display/graph/core/TMultiLanguageTextIFF.h"

#include <array>
#include <bit>
#include <cmath>

namespace kelvara {

namespace {

using graph_chunks::BoundsID;
using graph_chunks::CommentGroupTypeID;
using graph_chunks::TextGroupTypeID;

constexpr TFourChars AnchorID = TFourChars::FromText("FCOO");
constexpr TFourChars ArrowsID = TFourChars::FromText("FCLI");
// Two doubles of 8 bytes, x first and y at offset 8.
constexpr std::uint32_t PointSize = 16;
// A comment paints into a picture of its own size: a larger note would take hundreds of
// megabytes.
constexpr std::int32_t MaxCommentSize = 4096;

// Stores the lowest byte first by shifting, so the result does not depend on the machine's byte
// order. For 1.0, with the bits 0x3FF0000000000000, bytes 0 to 5 are 0, byte 6 is 0xF0 and byte 7
// is 0x3F.
void PutDouble(std::uint8_t *to, double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < 8; ++i) {
        to[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

double GetDouble(const std::uint8_t *from)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        bits |= static_cast<std::uint64_t>(from[i]) << (8 * i);
    }
    return std::bit_cast<double>(bits);
}

void PutPoint(std::uint8_t *to, TFloatPoint point)
{
    PutDouble(to, point.rX);
    PutDouble(to + 8, point.rY);
}

// The point at `from`, when both values are finite.
std::optional<TFloatPoint> GetPoint(const std::uint8_t *from)
{
    const TFloatPoint point{GetDouble(from), GetDouble(from + 8)};
    if (!std::isfinite(point.rX) || !std::isfinite(point.rY)) {
        return std::nullopt;
    }
    return point;
}

} // namespace

void WriteCommentChunks(TIFFStream *iff,
                        PChunkItem &chunk,
                        bool &parentChunk,
                        const TRect &bounds,
                        TMultiLanguageTextIFF &text)
{
    OpenOwnGroup(iff, chunk, parentChunk, CommentGroupTypeID);
    TIFFHelper fields(iff, chunk);
    WriteRectField(fields, BoundsID, bounds);
    // A copy goes to the text writer, which may move it to its own group, so `chunk` still names
    // the comment's group when the caller gets it back.
    PChunkItem textChunk = chunk;
    bool textParent = true;
    text.SaveToIFFStream(iff, textChunk, textParent, 0);
}

std::optional<TRect>
ReadCommentChunks(TIFFStream *iff, PChunkItem chunk, TMultiLanguageTextIFF &text)
{
    TIFFHelper fields(iff, chunk);
    std::optional<TRect> bounds = ReadBoundsField(fields, BoundsID);
    // A side of 4096 is still accepted and 4097 drops the bounds. The text is loaded either way,
    // so a caller can get a text without bounds.
    if (bounds && (bounds->Width() > MaxCommentSize || bounds->Height() > MaxCommentSize)) {
        bounds.reset();
    }
    // Cleared before the search, so that no earlier text remains when the group is missing.
    text.Clear();
    const TFourChars group[2] = {kIFFRiffID, TextGroupTypeID};
    if (PChunkItem textChunk = iff->FindStdChunkIn(chunk, group, 1)) {
        text.LoadFromIFFStream(iff, textChunk, 0);
    }
    return bounds;
}

void WriteCommentAnchor(TIFFStream *iff, PChunkItem chunk, TFloatPoint anchor)
{
    std::array<std::uint8_t, PointSize> bytes{};
    PutPoint(bytes.data(), anchor);
    TIFFHelper(iff, chunk).Write(AnchorID, bytes.data(), PointSize, /*replaceIfPresent=*/true);
}

std::optional<TFloatPoint> ReadCommentAnchor(TIFFStream *iff, PChunkItem chunk)
{
    TIFFHelper fields(iff, chunk);
    std::array<std::uint8_t, PointSize> bytes{};
    // The size test refuses a longer chunk and the comparison with the bytes read refuses a
    // shorter one, so exactly 16 bytes pass.
    if (fields.GetSize(AnchorID) > PointSize
        || fields.ReadRecord(AnchorID, bytes.data(), PointSize, PointSize) != PointSize) {
        return std::nullopt;
    }
    return GetPoint(bytes.data());
}

void WriteCommentArrows(TIFFStream *iff, PChunkItem chunk, std::span<const TFloatPoint> targets)
{
    TIFFHelper fields(iff, chunk);
    // Without targets an existing chunk must go, or the old arrows would come back on the next
    // load.
    if (targets.empty()) {
        fields.Remove(ArrowsID);
        return;
    }
    std::vector<std::uint8_t> bytes(targets.size() * PointSize);
    // Target i starts at byte 16 * i, so the third one fills bytes 32 to 47.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        PutPoint(bytes.data() + i * PointSize, targets[i]);
    }
    fields.Write(ArrowsID,
                 bytes.data(),
                 static_cast<std::uint32_t>(bytes.size()),
                 /*replaceIfPresent=*/true);
}

std::vector<TFloatPoint> ReadCommentArrows(TIFFStream *iff, PChunkItem chunk)
{
    std::vector<TFloatPoint> targets;
    PChunkItem arrows = iff->FindChunkIn(chunk, ArrowsID, 1);
    if (!arrows) {
        return targets;
    }
    // Point by point, so that a size larger than the stream holds reads what is there.
    const std::uint32_t size = iff->GetChunkSize(arrows) / PointSize * PointSize;
    std::array<std::uint8_t, PointSize> bytes{};
    // The size was rounded down to whole points: 40 bytes give 32, read at offsets 0 and 16.
    for (std::uint32_t at = 0; at < size; at += PointSize) {
        // A failed read ends the loop but keeps the points already read. A point that is not
        // finite is just skipped, so later targets move up and their index can differ from their
        // place in the chunk.
        if (!iff->ReadChunkData(arrows, bytes.data(), PointSize, at)) {
            break;
        }
        if (const std::optional<TFloatPoint> point = GetPoint(bytes.data())) {
            targets.push_back(*point);
        }
    }
    return targets;
}

} // namespace kelvara
