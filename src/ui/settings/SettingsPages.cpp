/*
 * Turns flat tables of levelled rows into the tree of settings pages, and holds the window's
 * arithmetic and button rules as functions without state. BuildSettingsPages walks a table once,
 * keeps pages whose frame class is registered or that have sub-pages left, and hands the caller a
 * root that owns everything below it. The generator tree is cut out of the main table, so the two
 * cannot drift apart. Placement, size and the enabling of buttons depend only on the arguments and
 * fixed constants.
 */
#include "ui/settings/SettingsPages.h"

#include "common/TextTable.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kelvara {

namespace {

// The caption of the main tree's group of generator pages.
constexpr std::uint32_t GeneratorPagesTextID = 0x10003C;

} // namespace

TSettingsPage::TSettingsPage(WideString caption, std::string frameClass)
    : FCaption(std::move(caption))
    , FFrameClass(std::move(frameClass))
{}

TSettingsPage::~TSettingsPage() = default;

std::unique_ptr<TSettingsPage> TSettingsPage::Create(WideString caption, std::string frameClass)
{
    return std::make_unique<TSettingsPage>(std::move(caption), std::move(frameClass));
}

TSettingsPage &TSettingsPage::Add(WideString caption, std::string frameClass)
{
    FSubPages.push_back(Create(std::move(caption), std::move(frameClass)));
    // The vector holds pointers, so this reference stays valid when more pages are added and the
    // vector grows.
    return *FSubPages.back();
}

// Takes ownership. The page must not be null, as it is dereferenced for the answer.
TSettingsPage &TSettingsPage::Add(std::unique_ptr<TSettingsPage> page)
{
    FSubPages.push_back(std::move(page));
    return *FSubPages.back();
}

TSettingsPage &TSettingsPage::Items(std::int32_t index) const
{
    if (index < 0 || index >= Count()) {
        throw Exception("settings page index out of range");
    }
    return *FSubPages[static_cast<std::size_t>(index)];
}

// Compares addresses among the direct sub-pages only; a page deeper in the tree gives -1.
std::int32_t TSettingsPage::IndexOf(const TSettingsPage *page) const noexcept
{
    for (std::size_t i = 0; i < FSubPages.size(); ++i) {
        if (FSubPages[i].get() == page) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

const std::vector<TSettingsPageRow> &MainSettingsTree()
{
    // Order matters: a row belongs to the nearest row above it with a lower level, so moving a row
    // can change its parent. A row with an empty frame class is only a heading and disappears when
    // none of its sub-pages exist.
    static const std::vector<TSettingsPageRow> rows{
        {1, 0x1001ED, "TAppGeneralFrame"},
        {2, 0x1002D4, "TAnswersFrame"},
        {1, 0x1000C7, "TSetGraphGeneral"},
        {2, 0x1001E2, "TGraphDisplayAppearanceFrame"},
        {2, 0x10014D, "TGraphPrintAppearanceFrame"},
        {2, 0x100150, "TGraphImageAppearanceFrame"},
        {2, 0x100213, "TSourceColorListFrame"},
        {2, 0x100272, ""},
        {3, 0x1001E2, "TCursorWindowFrame"},
        {3, 0x10017A, "TCursorWindowStdMeasurementsFrame"},
        {1, 0x1001B5, ""},
        {2, 0x1001E2, "TMeterAppearanceFrame"},
        {2, 0x10017A, "TMeterStdMeasurementsFrame"},
        {1, 0x1002EE, "TScopeControlFrame"},
        {2, 0x1000B6, "TInstrumentLoadingFrame"},
        {2, 0x1000C0, "TQuickFunctionsFrame"},
        {2, 0x100212, "TChannelColorListFrame"},
        {2, 0x100153, "TInstrumentAutoSetupFrame"},
        {2, 0x100292, "TToolbarSizeInstrumentFrame"},
        {3, 0x100139, "TToolbarFrameInstrument"},
        {3, 0x10005F, "TToolbarFrameChannel"},
        {1, GeneratorPagesTextID, ""},
        {2, 0x1000B6, "TGeneratorLoadingFrame"},
        {2, 0x1001E2, "TGeneratorAppearanceFrame"},
        {2, 0x100292, "TToolbarSizeGeneratorFrame"},
        {3, 0x100113, "TToolbarFrameGeneratorTop"},
        {3, 0x100114, "TToolbarFrameGeneratorBottom"},
        {2, 0x1002F9, "TGeneratorSweepFrame"},
        {1, 0x10004A, "TDataCollectorFrame"},
        {1, 0x10038A, "TAppUpdatesFrame"},
    };
    return rows;
}

const std::vector<TSettingsPageRow> &GeneratorSettingsTree()
{
    // The generator pages of the main tree, one level up.
    static const std::vector<TSettingsPageRow> rows = [] {
        const std::vector<TSettingsPageRow> &main = MainSettingsTree();
        // The heading must stay in the main table at level 1, because the loop below steps past
        // the found row without checking for the end.
        auto row = std::find_if(main.begin(), main.end(), [](const TSettingsPageRow &r) {
            return r.Level == 1 && r.CaptionTextID == GeneratorPagesTextID;
        });
        std::vector<TSettingsPageRow> branch;
        // Starts after the heading and stops at the next level 1 row. A row of level 3 becomes
        // level 2, so the former level 2 pages stand directly under the new root.
        for (++row; row != main.end() && row->Level > 1; ++row) {
            branch.push_back({row->Level - 1, row->CaptionTextID, row->FrameClass});
        }
        return branch;
    }();
    return rows;
}

namespace {

// The text with its first letter in capitals (the letters of Latin-1 are those the
// catalogue's languages start a page caption with).
WideString StartingWithACapital(WideString text)
{
    if (!text.empty()) {
        char16_t &first = text.front();
        // Small letters here lie 0x20 above their capitals: U+00E9 becomes U+00C9. U+00F7 is the
        // division sign and is left out, as it would turn into the multiplication sign U+00D7.
        if ((first >= u'a' && first <= u'z')
            || (first >= u'\u00E0' && first <= u'\u00FE' && first != u'\u00F7')) {
            first = static_cast<char16_t>(first - 0x20);
        }
    }
    return text;
}

// Adds the rows from `next` on that lie below `level` to `parent`; answers the first row
// not taken.
std::size_t AddRows(TSettingsPage &parent,
                    std::int32_t level,
                    const std::vector<TSettingsPageRow> &rows,
                    std::size_t next,
                    const std::function<bool(std::string_view)> &isRegistered)
{
    // A row at or above the parent's level ends this group and is left to the caller. After a
    // level 3 row, a following level 2 row ends the level 3 loop and is taken by the loop of the
    // level 1 page.
    while (next < rows.size() && rows[next].Level > level) {
        const TSettingsPageRow &row = rows[next];
        // A page whose frame class is missing still groups its sub-pages that exist.
        const bool registered = !row.FrameClass.empty() && isRegistered(row.FrameClass);
        auto page = TSettingsPage::Create(StartingWithACapital(UITexts.GetItem(row.CaptionTextID)),
                                          registered ? std::string(row.FrameClass) : std::string());
        // Sub-pages come first because their number decides whether an unregistered page is kept.
        // Their rows are used up even if the page is then dropped.
        next = AddRows(*page, row.Level, rows, next + 1, isRegistered);
        if (registered || page->Count() > 0) {
            parent.Add(std::move(page));
        }
    }
    return next;
}

} // namespace

std::unique_ptr<TSettingsPage>
BuildSettingsPages(const std::vector<TSettingsPageRow> &rows,
                   const WideString &rootCaption,
                   const std::function<bool(std::string_view frameClass)> &isRegistered)
{
    auto root = TSettingsPage::Create(rootCaption, std::string());
    // Level 0 lies above all rows of the tables, so the walk takes them all and its result is not
    // needed.
    AddRows(*root, 0, rows, 0, isRegistered);
    return root;
}

TPoint SettingsWindowPlace(const TRect &ownerFrame, TPoint size, const TRect &screen) noexcept
{
    // Centres on the owner: left 1500 and width 400 with a window 600 wide give 1500 - 100 = 1400.
    std::int32_t left = ownerFrame.Left + (ownerFrame.Width() - size.X) / 2;
    std::int32_t top = ownerFrame.Top + (ownerFrame.Height() - size.Y) / 2;
    // The right limit is applied before the left one, so a window wider than the screen keeps its
    // left edge visible. The line below does the same for the top.
    left = std::max(std::min(left, screen.Right - SettingsFrameWidth - size.X), screen.Left);
    top = std::max(std::min(top, screen.Bottom - SettingsFrameHeight - size.Y), screen.Top);
    return {left, top};
}

bool ApplyEnabledAfterCanApplyChange(TFrameSaveMode mode,
                                     bool hasActiveFrame,
                                     bool activeCanApply,
                                     bool changedCanApply,
                                     bool anyCanApply) noexcept
{
    // When only the active page is saved, the other pages have no say, and without an active page
    // the button is off.
    if (mode == TFrameSaveMode::fsActive) {
        return hasActiveFrame && activeCanApply;
    }
    return changedCanApply || anyCanApply;
}

bool OkEnabledAfterValidChange(TFrameSaveMode mode,
                               bool okEnabled,
                               bool hasActiveFrame,
                               bool activeValid,
                               bool changedValid,
                               bool allValid) noexcept
{
    if (mode == TFrameSaveMode::fsActive) {
        return hasActiveFrame && activeValid;
    }
    // With OK enabled, the other pages are taken as valid and the changed page alone decides. With
    // OK disabled, another page may be the reason, so one page becoming valid is not enough and
    // all must be.
    return okEnabled ? changedValid : allValid;
}

std::string SettingsFrameName(std::string_view frameName,
                              bool isRoot,
                              std::int32_t level,
                              std::int32_t index)
{
    std::string name(frameName);
    if (isRoot) {
        return name + "_root";
    }
    // Large enough for any two 32-bit values: 11 fixed characters, at most 11 for each number and
    // the terminator make 34.
    char suffix[48];
    // Level 2 and index 0 give the suffix "_Level2Index0".
    std::snprintf(suffix, sizeof suffix, "_Level%dIndex%d", static_cast<int>(level), static_cast<int>(index));
    return name + suffix;
}

TSettingsWindowSize SettingsWindowSize(const TSettingsWindowSizeParts &parts) noexcept
{
    constexpr std::int32_t Border = SettingsWindowBorder;
    constexpr std::int32_t Splitter = SettingsSplitterWidth;
    constexpr std::int32_t BottomPanel = SettingsBottomPanelHeight;
    constexpr std::int32_t LeastTreeWidth = SettingsLeastTreeWidth;
    constexpr std::int32_t LeastWidth = SettingsLeastWidth;
    constexpr std::int32_t LeastHeight = SettingsLeastHeight;
    TSettingsWindowSize size;
    std::int32_t contentsWidth = parts.PageWidth;
    std::int32_t contentsHeight = parts.PageHeight;
    // Without the tree its width stays out of the sum, and the least window size further down does
    // not apply either.
    if (parts.TreeShown) {
        size.TreeWidth = std::max(parts.TreeWidth, LeastTreeWidth);
        contentsWidth += size.TreeWidth + Splitter;
        // Tree and page stand side by side, so widths add up while the taller one sets the height.
        contentsHeight = std::max(contentsHeight, parts.TreeHeight);
    }
    // The button row can be wider than the contents and then sets the width.
    size.Width = std::max(2 * Border + contentsWidth, parts.ButtonsWidth);
    size.Height = 2 * Border + contentsHeight + BottomPanel;
    if (parts.TreeShown) {
        size.Width = std::max(size.Width, LeastWidth);
        size.Height = std::max(size.Height, LeastHeight);
    }
    // Applied last so that the screen wins over the least size; a screen size of 0 or less means
    // no limit.
    if (parts.ScreenWidth > 0) {
        size.Width = std::min(size.Width, parts.ScreenWidth);
    }
    if (parts.ScreenHeight > 0) {
        size.Height = std::min(size.Height, parts.ScreenHeight);
    }
    return size;
}

} // namespace kelvara
