/*
 * Stores a rectangle as a tagged 16-byte record and reads it back, shifting each byte into place
 * so that the layout does not depend on the host's byte order. The bounds read builds on the plain
 * read and adds range checks; a failure in either comes out as an empty optional.
 */
#include "display/graph/core/RectField.h"

#include "chunkfiles/TIFFHelper.h"

#include <array>
#include <cstdint>

namespace kelvara {

void WriteRectField(TIFFHelper &fields, TFourChars id, const TRect &rect)
{
    std::array<std::uint8_t, 16> bytes{};
    const std::int32_t values[4] = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    // Byte i belongs to value i / 4 and carries its bits from 8 * (i % 4) up: a Left of 258 is
    // stored as 2, 1, 0, 0.
    for (std::size_t i = 0; i < 16; ++i) {
        bytes[i] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(values[i / 4]) >> (8 * (i % 4)));
    }
    fields.Write(id, bytes.data(), 16, /*replaceIfPresent=*/true);
}

std::optional<TRect> ReadRectField(TIFFHelper &fields, TFourChars id)
{
    std::array<std::uint8_t, 16> bytes{};
    if (fields.ReadRecord(id, bytes.data(), 16, 16) != 16) {
        return std::nullopt;
    }
    std::int32_t values[4] = {};
    for (std::size_t i = 0; i < 16; ++i) {
        values[i / 4] = static_cast<std::int32_t>(static_cast<std::uint32_t>(values[i / 4])
                                                  | std::uint32_t{bytes[i]} << (8 * (i % 4)));
    }
    return TRect{values[0], values[1], values[2], values[3]};
}

std::optional<TRect> ReadBoundsField(TIFFHelper &fields, TFourChars id)
{
    constexpr std::int32_t MaxPosition = 1000000;
    constexpr std::int32_t MaxSize = 16384;
    const std::optional<TRect> r = ReadRectField(fields, id);
    if (!r) {
        return std::nullopt;
    }
    // The positions are tested before the sizes, so sizes are taken from sides whose differences
    // fit in 32 bits.
    const auto within = [](std::int32_t v) { return v >= -MaxPosition && v <= MaxPosition; };
    if (!within(r->Left) || !within(r->Top) || !within(r->Right) || !within(r->Bottom)
        || r->Width() < 0 || r->Width() > MaxSize || r->Height() < 0 || r->Height() > MaxSize) {
        return std::nullopt;
    }
    return r;
}

} // namespace kelvara
