#include "display/graph/core/CommentChunks.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/core/TMultiLanguageTextIFF.h"

#include <array>

namespace kelvara {

namespace {

constexpr TFourChars CommentGroupTypeID = TFourChars::FromText("COMM");
constexpr TFourChars BoundsID = TFourChars::FromText("RECT");
constexpr TFourChars TextGroupTypeID = TFourChars::FromText("MLTX");
constexpr std::int32_t MaxCommentPosition = 1000000;
constexpr std::int32_t MaxCommentSize = 16384;

void PutLE(std::uint8_t *bytes, std::int32_t value) noexcept
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

std::int32_t GetLE(const std::uint8_t *bytes) noexcept
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | bytes[i];
    }
    return static_cast<std::int32_t>(v);
}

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
    std::array<std::uint8_t, 16> bytes{};
    PutLE(&bytes[0], bounds.Left);
    PutLE(&bytes[4], bounds.Top);
    PutLE(&bytes[8], bounds.Right);
    PutLE(&bytes[12], bounds.Bottom);
    TIFFHelper(iff, chunk).Write(BoundsID, bytes.data(), 16, /*replaceIfPresent=*/true);
    PChunkItem textChunk = chunk;
    bool textParent = true;
    text.SaveToIFFStream(iff, textChunk, textParent, 0);
}

std::optional<TRect>
ReadCommentChunks(TIFFStream *iff, PChunkItem chunk, TMultiLanguageTextIFF &text)
{
    std::optional<TRect> bounds;
    TIFFHelper fields(iff, chunk);
    std::array<std::uint8_t, 16> bytes{};
    if (fields.Read(BoundsID, bytes.data(), 16)) {
        const TRect r{GetLE(&bytes[0]), GetLE(&bytes[4]), GetLE(&bytes[8]), GetLE(&bytes[12])};
        // A window of the size of a damaged rectangle could not even be allocated.
        const auto within = [](std::int32_t v, std::int32_t limit) {
            return v >= -limit && v <= limit;
        };
        if (within(r.Left, MaxCommentPosition) && within(r.Top, MaxCommentPosition)
            && within(r.Right, MaxCommentPosition) && within(r.Bottom, MaxCommentPosition)
            && r.Width() >= 0 && r.Width() <= MaxCommentSize && r.Height() >= 0
            && r.Height() <= MaxCommentSize) {
            bounds = r;
        }
    }
    text.Clear();
    const TFourChars group[2] = {kIFFRiffID, TextGroupTypeID};
    if (PChunkItem textChunk = iff->FindStdChunkIn(chunk, group, 1)) {
        text.LoadFromIFFStream(iff, textChunk, 0);
    }
    return bounds;
}

} // namespace kelvara
