/*
 * Holds the template browser's calculations that need no widgets. The one piece of state is a
 * process-wide list that maps a folder path to the entry last selected in it; it can be seeded
 * with a default path while it is empty. The other functions compute key navigation, tile geometry
 * and information text from their arguments alone.
 */
#include "files/ui/TemplateBrowserRules.h"

#include "common/FileSystemRoutines.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>

namespace kelvara {

namespace {

// Searched linearly by exact path. RememberSelection overwrites an existing entry, which keeps
// paths unique.
std::vector<TLastSelectedItem> GLastSelectedItems;

} // namespace

const std::vector<TLastSelectedItem> &LastSelectedItems() noexcept
{
    return GLastSelectedItems;
}

void RememberSelection(const WideString &wsPath, const WideString &wsItem)
{
    for (TLastSelectedItem &entry : GLastSelectedItems) {
        if (entry.wsPath == wsPath) {
            entry.wsItem = wsItem;
            return;
        }
    }
    GLastSelectedItems.push_back({wsPath, wsItem});
}

std::optional<WideString> RememberedSelection(const WideString &wsPath)
{
    for (const TLastSelectedItem &entry : GLastSelectedItems) {
        if (entry.wsPath == wsPath) {
            return entry.wsItem;
        }
    }
    return std::nullopt;
}

void SeedDefaultSelections(const WideString &wsRootPath)
{
    // Seeding over existing entries could replace a selection already made, so it happens on an
    // empty list only.
    if (!GLastSelectedItems.empty()) {
        return;
    }
    WideString path = wsRootPath;
    for (const char16_t *name :
         {u"Oscilloscope", u"2Ch", u"020PreTrigger", u"2Ch_020PreTrigger_2usdiv.jxst"}) {
        // Each name is stored as the selection of its parent and then becomes part of the path.
        // For root R this gives R -> Oscilloscope, R\Oscilloscope -> 2Ch, and so on, four entries
        // in all.
        RememberSelection(path, name);
        path = IndexChildPath(path, name);
    }
}

void ClearRememberedSelections() noexcept
{
    GLastSelectedItems.clear();
}

WideString IndexChildPath(const WideString &wsPath, const WideString &wsName)
{
    return IncludeTrailingBackslashW(wsPath) + wsName;
}

std::int32_t NextTileIndex(std::int32_t current, std::int32_t count, bool down) noexcept
{
    if (count <= 0) {
        return -1;
    }
    // With no valid current tile, Down enters the column at the first tile and Up at the last.
    if (current < 0 || current >= count) {
        return down ? 0 : count - 1;
    }
    // Adding count before subtracting keeps the remainder from going negative: Up from 0 of 4
    // gives (0 + 4 - 1) % 4 = 3.
    return down ? (current + 1) % count : (current + count - 1) % count;
}

std::int32_t TileTop(std::int32_t index) noexcept
{
    // A gap also precedes the first tile: index 0 is at 8, index 2 at 8 + 2 * 48 = 104.
    return TileGap + index * (TileHeight + TileGap);
}

std::int32_t ColumnWidth(std::int32_t verticalScrollBarWidth, bool holdsFolderTile) noexcept
{
    return ColumnWidthBase + verticalScrollBarWidth - (holdsFolderTile ? 0 : 5);
}

TPoint FitTilePicture(std::int32_t width, std::int32_t height) noexcept
{
    if (width <= PictureMax && height <= PictureMax) {
        return {width, height};
    }
    // The longer side becomes 32 and the other shrinks by the same factor: 30 x 60 gives 16 x 32,
    // 64 x 48 gives 32 x 24. Smaller pictures are never enlarged.
    if (width < height) {
        return {static_cast<std::int32_t>(Round(width / (height / double(PictureMax)))), PictureMax};
    }
    return {PictureMax, static_cast<std::int32_t>(Round(height / (width / double(PictureMax))))};
}

TTileLayout LayoutTile(std::int32_t width,
                       std::int32_t height,
                       TPoint pictureSize,
                       bool captionVisible,
                       std::int32_t captionHeight) noexcept
{
    TTileLayout layout;
    if (pictureSize.X > 0 && pictureSize.Y > 0) {
        const TPoint fitted = FitTilePicture(pictureSize.X, pictureSize.Y);
        // Without a caption the picture is centred in the width less 8 pixels, the strip a
        // folder's arrow tip takes: (175 - 32 - 8) / 2 = 67.
        const std::int32_t left = captionVisible ? 4 : (width - fitted.X - 8) / 2;
        const std::int32_t top = (height - fitted.Y) / 2;
        layout.Picture = {left, top, left + fitted.X, top + fitted.Y};
        if (captionVisible) {
            layout.CaptionLeft = 4 + fitted.X + 4;
        }
    }
    layout.CaptionTop = (height - captionHeight) / 2;
    // Must follow the choice of CaptionLeft. A 32-pixel picture moves the caption to 40, leaving
    // 175 - 40 - 12 = 123; without a picture it starts at 4.
    layout.CaptionMaxWidth = width - layout.CaptionLeft - 12;
    return layout;
}

std::vector<TPoint> TileOutline(std::int32_t width, std::int32_t height, bool isCategory, bool focused)
{
    const std::int32_t in = focused ? 1 : 0;
    if (isCategory) {
        return {{in, 0},
                {width - 8, in},
                {width - 1, height / 2},
                {width - 8, height - 1},
                {in, height - 1}};
    }
    return {{in, in}, {width - 8, height}};
}

WideString ItemInfoDescription(const WideString &description,
                               const WideString &url,
                               const WideString &linkText)
{
    // An empty description stays empty even when there is a link.
    if (description.empty() || url.empty()) {
        return description;
    }
    return description + u"\n\r\n\r<a href=\"" + url + u"\">" + linkText + u"</a>";
}

} // namespace kelvara
