#include "display/graph/core/CommentChunks.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/core/RectField.h"
#include "display/graph/core/TMultiLanguageTextIFF.h"

namespace kelvara {

namespace {

constexpr TFourChars CommentGroupTypeID = TFourChars::FromText("COMM");
constexpr TFourChars BoundsID = TFourChars::FromText("RECT");
constexpr TFourChars TextGroupTypeID = TFourChars::FromText("MLTX");

} // namespace

void WriteCommentChunks(TIFFStream *iff,
                        PChunkItem &chunk,
                        bool &parentChunk,
                        const TRect &bounds,
                        TMultiLanguageTextIFF &text)
{
    if (parentChunk) {
        chunk = iff->AddStdChunkIn(chunk, kIFFRiffID, CommentGroupTypeID);
        parentChunk = false;
    }
    TIFFHelper fields(iff, chunk);
    WriteRectField(fields, BoundsID, bounds);
    PChunkItem textChunk = chunk;
    bool textParent = true;
    text.SaveToIFFStream(iff, textChunk, textParent, 0);
}

std::optional<TRect>
ReadCommentChunks(TIFFStream *iff, PChunkItem chunk, TMultiLanguageTextIFF &text)
{
    TIFFHelper fields(iff, chunk);
    const std::optional<TRect> bounds = ReadBoundsField(fields, BoundsID);
    text.Clear();
    const TFourChars group[2] = {kIFFRiffID, TextGroupTypeID};
    if (PChunkItem textChunk = iff->FindStdChunkIn(chunk, group, 1)) {
        text.LoadFromIFFStream(iff, textChunk, 0);
    }
    return bounds;
}

} // namespace kelvara
