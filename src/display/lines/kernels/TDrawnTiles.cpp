/*
 * Keeps one byte per tile, row after row, set to 1 where a drawn box touches the tile. Reset sizes
 * the grid and clears it, so it has to come before Mark, which leaves an unsized picture
 * unchanged. Rects turns the bytes back into pixel rectangles.
 */
#include "display/lines/kernels/TDrawnTiles.h"

#include <algorithm>

namespace kelvara {

void TDrawnTiles::Reset(std::int32_t width, std::int32_t height)
{
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    // Rounded up so that a partial tile at the edge counts: 100 pixels give 7 columns of 16.
    FColumns = (FWidth + TileWidth - 1) / TileWidth;
    const std::int32_t rows = (FHeight + TileHeight - 1) / TileHeight;
    FMarked.assign(static_cast<std::size_t>(FColumns) * static_cast<std::size_t>(rows), 0);
}

void TDrawnTiles::Mark(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) noexcept
{
    const std::int64_t left = std::max<std::int64_t>(std::min(x0, x1), 0);
    const std::int64_t right = std::min<std::int64_t>(std::max(x0, x1), FWidth - 1);
    const std::int64_t top = std::max<std::int64_t>(std::min(y0, y1), 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(y0, y1), FHeight - 1);
    // Also the way out for a picture of no width or height, whose last pixel is -1.
    if (left > right || top > bottom) {
        return;
    }
    for (std::int64_t row = top / TileHeight; row <= bottom / TileHeight; ++row) {
        std::uint8_t *marks = FMarked.data() + row * FColumns;
        std::fill(marks + left / TileWidth, marks + right / TileWidth + 1, std::uint8_t{1});
    }
}

void TDrawnTiles::Clear() noexcept
{
    std::fill(FMarked.begin(), FMarked.end(), std::uint8_t{0});
}

void TDrawnTiles::Include(const TDrawnTiles &other) noexcept
{
    // Tiles are matched by index, which fits only when both grids have the same number of columns.
    const std::size_t n = std::min(FMarked.size(), other.FMarked.size());
    for (std::size_t i = 0; i < n; ++i) {
        FMarked[i] |= other.FMarked[i];
    }
}

std::vector<TRect> TDrawnTiles::Rects() const
{
    std::vector<TRect> rects;
    if (FColumns == 0) {
        return rects;
    }
    const auto rows = static_cast<std::int32_t>(FMarked.size()) / FColumns;
    for (std::int32_t row = 0; row < rows; ++row) {
        const std::uint8_t *marks = FMarked.data() + static_cast<std::size_t>(row) * FColumns;
        for (std::int32_t column = 0; column < FColumns;) {
            if (marks[column] == 0) {
                ++column;
                continue;
            }
            const std::int32_t first = column;
            // A run over columns 5 and 6 of a picture 100 wide becomes Left 80 and Right 100, cut
            // from 112.
            while (column < FColumns && marks[column] != 0) {
                ++column;
            }
            rects.push_back({first * TileWidth,
                             row * TileHeight,
                             std::min(column * TileWidth, FWidth),
                             std::min((row + 1) * TileHeight, FHeight)});
        }
    }
    return rects;
}

} // namespace kelvara
