#pragma once

#include "platform/rtl/TRect.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Where a picture may hold drawn pixels, in tiles of TileWidth × TileHeight pixels: a
// drawn box marks every tile it touches. Passes that only matter where something is drawn
// (XORing the picture onto another, clearing it) then go over the marked tiles instead of
// the whole picture. Pixel coordinates of the picture; main thread, like the picture.
class TDrawnTiles
{
public:
    static constexpr std::int32_t TileWidth = 16;
    static constexpr std::int32_t TileHeight = 8;

    // A picture of the given size with nothing marked.
    void Reset(std::int32_t width, std::int32_t height);
    // Marks the box with corners (x0, y0) and (x1, y1), in any order; the part outside the
    // picture is left out.
    void Mark(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) noexcept;
    void Clear() noexcept;
    // Marks every tile `other` (of a picture of the same size) has marked.
    void Include(const TDrawnTiles &other) noexcept;
    // The marked tiles cut to the picture as rectangles (Right and Bottom left out), marked
    // neighbours in a row of tiles joined, top to bottom and left to right.
    std::vector<TRect> Rects() const;

private:
    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
    std::int32_t FColumns = 0;
    std::vector<std::uint8_t> FMarked;
};

} // namespace kelvara
