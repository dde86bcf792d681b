#pragma once

#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

// What the template browser computes without widgets: the remembered selections, the key
// navigation, the sizes of columns and tiles, the tiles' outlines and the information text.

// A folder's full path and the base name of the entry last selected in it.
struct TLastSelectedItem
{
    WideString wsPath;
    WideString wsItem;
};

// The selections remembered for the rest of the run: a path at most once.
const std::vector<TLastSelectedItem> &LastSelectedItems() noexcept;
void RememberSelection(const WideString &wsPath, const WideString &wsItem);
std::optional<WideString> RememberedSelection(const WideString &wsPath);
// With no selection remembered yet, the default path below the root is:
// Oscilloscope, 2Ch, 020PreTrigger, 2Ch_020PreTrigger_2usdiv.jxst.
void SeedDefaultSelections(const WideString &wsRootPath);
void ClearRememberedSelections() noexcept;

// A folder path joined with a name as the index forms it.
WideString IndexChildPath(const WideString &wsPath, const WideString &wsName);

// The keys a tile handles.
enum class TTileKey : std::uint8_t { Tab, Enter, Escape, Left, Right, Up, Down };
// The tile of a column of `count` tiles that Up or Down goes to from `current`, wrapping
// round; -1 for an empty column.
std::int32_t NextTileIndex(std::int32_t current, std::int32_t count, bool down) noexcept;

inline constexpr std::int32_t TileWidth = 175;
inline constexpr std::int32_t TileHeight = 40;
inline constexpr std::int32_t TileGap = 8;
inline constexpr std::int32_t ColumnWidthBase = 191;
inline constexpr std::int32_t PictureMax = 32;

// The top of tile `index` in its column.
std::int32_t TileTop(std::int32_t index) noexcept;
// A column's width: 191, plus its vertical scroll bar when shown, 5 less without folders.
std::int32_t ColumnWidth(std::int32_t verticalScrollBarWidth, bool holdsFolderTile) noexcept;

// A picture's size fitted to 32 x 32, keeping its proportions.
TPoint FitTilePicture(std::int32_t width, std::int32_t height) noexcept;

// Where a tile's picture and caption stand.
struct TTileLayout
{
    TRect Picture;              // empty without a picture
    std::int32_t CaptionLeft = 4;
    std::int32_t CaptionTop = 0;
    std::int32_t CaptionMaxWidth = 0;
};
TTileLayout LayoutTile(std::int32_t width,
                       std::int32_t height,
                       TPoint pictureSize,
                       bool captionVisible,
                       std::int32_t captionHeight) noexcept;

// The outline of a tile: a folder as an arrow of five corners, a file as a rectangle
// (left, top, right, bottom in the second and third entries of a two-corner list).
std::vector<TPoint> TileOutline(std::int32_t width, std::int32_t height, bool isCategory, bool focused);

// The description with the link appended when the information names one.
WideString ItemInfoDescription(const WideString &description,
                               const WideString &url,
                               const WideString &linkText);

} // namespace kelvara
