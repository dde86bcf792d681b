#pragma once

#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// One page of the settings window: a caption, the class name of the frame that edits it
// (empty for a page that only groups its sub-pages and shows links to them) and the
// sub-pages it owns, in the order they were added. Main thread.
class TSettingsPage
{
public:
    TSettingsPage(WideString caption, std::string frameClass);
    ~TSettingsPage();
    TSettingsPage(const TSettingsPage &) = delete;
    TSettingsPage &operator=(const TSettingsPage &) = delete;

    static std::unique_ptr<TSettingsPage> Create(WideString caption, std::string frameClass);
    // Appends a new sub-page and answers it (the caller may add sub-pages to it).
    TSettingsPage &Add(WideString caption, std::string frameClass);
    // Appends a page made elsewhere, with its sub-pages.
    TSettingsPage &Add(std::unique_ptr<TSettingsPage> page);

    const WideString &Caption() const noexcept { return FCaption; }
    const std::string &FrameClass() const noexcept { return FFrameClass; }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FSubPages.size()); }
    TSettingsPage &Items(std::int32_t index) const;
    // The sub-page's index, -1 when `page` is none of them.
    std::int32_t IndexOf(const TSettingsPage *page) const noexcept;

private:
    WideString FCaption;
    std::string FFrameClass;
    std::vector<std::unique_ptr<TSettingsPage>> FSubPages;
};

// A row of a page tree as the program lists it: its level (1 for a top-level page, 2 for its
// sub-pages, ...), the text identifier of its caption and its frame class (empty for a
// grouping page).
struct TSettingsPageRow
{
    std::int32_t Level;
    std::uint32_t CaptionTextID;
    std::string_view FrameClass;
};

// The page tree of the main window's settings command and of the generator window's.
const std::vector<TSettingsPageRow> &MainSettingsTree();
const std::vector<TSettingsPageRow> &GeneratorSettingsTree();
// The caption of both trees' root page.
inline constexpr std::uint32_t SettingsRootCaptionTextID = 0x10015B;

// The root page (caption `rootCaption`, no frame) with the rows below it. A row whose frame
// class `isRegistered` denies becomes a grouping page of its sub-pages; a grouping page that
// ends up without sub-pages is left out. A row deeper than one level below the row before it is
// taken as a sub-page of that row. Captions are the rows' texts of the text table, starting
// with a capital letter like every page of the tree (a text such as "channel" also stands
// inside sentences).
std::unique_ptr<TSettingsPage>
BuildSettingsPages(const std::vector<TSettingsPageRow> &rows,
                   const WideString &rootCaption,
                   const std::function<bool(std::string_view frameClass)> &isRegistered);

// How OK, Cancel and Apply act: on every frame made so far, or on the visible one only.
enum class TFrameSaveMode : std::uint8_t { fsAll, fsActive };

// Whether Apply is enabled after a frame's can-apply state changed. `anyCanApply`: some
// frame of the window can apply.
bool ApplyEnabledAfterCanApplyChange(TFrameSaveMode mode,
                                     bool hasActiveFrame,
                                     bool activeCanApply,
                                     bool changedCanApply,
                                     bool anyCanApply) noexcept;
// Whether OK is enabled after a frame's valid state changed. `allValid`: every frame of
// the window is valid.
bool OkEnabledAfterValidChange(TFrameSaveMode mode,
                               bool okEnabled,
                               bool hasActiveFrame,
                               bool activeValid,
                               bool changedValid,
                               bool allValid) noexcept;

// The object name of a page frame, unique in its window: the frame's own name followed by
// "_root" for the root page's frame, else by "_Level<level>Index<index>" with the node's
// level in the tree (0 for top-level pages) and its index among its siblings.
std::string SettingsFrameName(std::string_view frameName,
                              bool isRoot,
                              std::int32_t level,
                              std::int32_t index);

// The settings window's layout: its border, the splitter between tree and pages, the
// height of the button row, the tree's least width and the window's least size.
inline constexpr std::int32_t SettingsWindowBorder = 6;
inline constexpr std::int32_t SettingsSplitterWidth = 6;
inline constexpr std::int32_t SettingsBottomPanelHeight = 30;
inline constexpr std::int32_t SettingsLeastTreeWidth = 180;
inline constexpr std::int32_t SettingsLeastWidth = 700;
inline constexpr std::int32_t SettingsLeastHeight = 630;

// What the settings window's first size is made of, in pixels: the room the tree's captions
// need (0 x 0 when the tree is hidden), the largest room any page needs, the width of the
// buttons below them and the screen's available size.
struct TSettingsWindowSizeParts
{
    std::int32_t TreeWidth = 0;
    std::int32_t TreeHeight = 0;
    bool TreeShown = true;
    std::int32_t PageWidth = 0;
    std::int32_t PageHeight = 0;
    std::int32_t ButtonsWidth = 0;
    std::int32_t ScreenWidth = 0;
    std::int32_t ScreenHeight = 0;
};
struct TSettingsWindowSize
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // The tree's part of the width.
    std::int32_t TreeWidth = 0;
    bool operator==(const TSettingsWindowSize &) const = default;
};
// The settings window's first client size: a border of 6 around the tree, a splitter of 6
// and the pages, with the bottom panel of 30 below. With the tree it is at least 700 x 630
// and the tree at least 180 wide; a window of one page without tree fits that page. Never
// larger than the screen (0: no limit), where the pages scroll.
TSettingsWindowSize SettingsWindowSize(const TSettingsWindowSizeParts &parts) noexcept;

// The room the window manager's frame takes around the settings window, as its first size
// leaves it on the screen: across its width and across its height.
inline constexpr std::int32_t SettingsFrameWidth = 16;
inline constexpr std::int32_t SettingsFrameHeight = 40;

// Where the settings window of `size` (without its frame) first opens over its owner, as
// the window's top-left corner: centred on the owner's frame, moved back onto the
// screen's available part `screen` where the window with its frame would pass an edge. A
// window larger than the screen keeps its left and top edges on the screen, so that its
// title bar stays within reach.
TPoint SettingsWindowPlace(const TRect &ownerFrame, TPoint size, const TRect &screen) noexcept;

// The top of the link to sub-page `index` on a grouping page, whose labels are
// `labelHeight` high; they stand 10 pixels from the left.
inline constexpr std::int32_t LinkedLabelLeft = 10;
constexpr std::int32_t LinkedLabelTop(std::int32_t index, std::int32_t labelHeight) noexcept
{
    return index * (labelHeight + 5) + 10;
}

} // namespace kelvara
