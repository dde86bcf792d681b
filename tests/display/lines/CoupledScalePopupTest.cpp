/*
 * Checks how a list of lines, each given as a visible flag and a reference flag, is turned into
 * the entries and enabled states of a scale's popup menus. PopupLineMenus gets the whole list at
 * once, and its result depends on how many lines there are and how many of them are references.
 */
#include "display/lines/CoupledScalePopup.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Members not named here keep their defaults, so a separator equals only an entry that differs
// from a default one in this flag.
constexpr TPopupEntry Separator{.separator = true};

TEST(CoupledScalePopupTest, ThreeLinesGetCheckItemsASeparatorAndTheAllLinesItem)
{
    TPopupLineMenus menus = PopupLineMenus({{true, false}, {false, false}, {true, false}});
    EXPECT_TRUE(menus.lineVisibleSubmenu);
    EXPECT_TRUE(menus.extractEnabled);
    EXPECT_TRUE(menus.deleteEnabled);
    EXPECT_EQ((std::vector<TPopupEntry>{{.tag = 0, .checked = true},
                                        {.tag = 1, .checked = false},
                                        {.tag = 2, .checked = true},
                                        Separator,
                                        {.tag = -1, .textId = TextAllLines, .checked = false}}),
              menus.lineVisible);
    EXPECT_EQ(
        (std::vector<TPopupEntry>{
            {.tag = 0}, {.tag = 1}, {.tag = 2}, Separator, {.tag = -1, .textId = TextAllLines}}),
        menus.extractLine);
    // Deleting offers the three lines alone, with neither a separator nor an all-lines entry.
    EXPECT_EQ(3u, menus.deleteLine.size());
    // Every line can be copied: a submenu with the all-lines entry.
    EXPECT_TRUE(menus.refSubmenu);
    EXPECT_EQ((TPopupEntry{.tag = -1, .textId = TextAllLines}), menus.refLine.back());

    menus = PopupLineMenus({{true, false}, {true, false}, {true, false}});
    // The all-lines check appears once no line is hidden.
    EXPECT_TRUE(menus.lineVisible.back().checked);
}

TEST(CoupledScalePopupTest, ReferencesGetTheirOwnEntriesAndCannotBeCopiedAgain)
{
    // One live line and two references.
    const TPopupLineMenus menus = PopupLineMenus({{true, false}, {true, true}, {false, true}});
    EXPECT_EQ((TPopupEntry{.tag = -2, .textId = TextAllReferences, .checked = false}),
              menus.lineVisible.back());
    EXPECT_EQ((TPopupEntry{.tag = -2, .textId = TextAllReferences}), menus.extractLine.back());
    EXPECT_EQ((std::vector<TPopupEntry>{{.tag = 0},
                                        {.tag = 1},
                                        {.tag = 2},
                                        Separator,
                                        {.tag = -2, .textId = TextAllReferences}}),
              menus.deleteLine);
    // Only the live line can be copied: a plain entry for line 0.
    EXPECT_TRUE(menus.refEnabled);
    // A single copyable line needs no choice, so refTag carries its index directly instead of a
    // submenu.
    EXPECT_FALSE(menus.refSubmenu);
    EXPECT_EQ(0, menus.refTag);
}

TEST(CoupledScalePopupTest, OneLineHasAVisibilityCheckAndNothingToExtract)
{
    // A single live line can be copied and a single reference cannot; the other expectations hold
    // for both.
    const struct
    {
        TPopupLine line;
        bool refEnabled;
    } cases[] = {{{true, false}, true}, {{false, true}, false}};
    for (const auto &c : cases) {
        const TPopupLineMenus menus = PopupLineMenus({c.line});
        EXPECT_FALSE(menus.lineVisibleSubmenu);
        EXPECT_EQ(c.line.visible, menus.lineVisibleChecked);
        // Extracting and deleting are disabled for a lone line, even when it is a reference.
        EXPECT_FALSE(menus.extractEnabled);
        EXPECT_FALSE(menus.deleteEnabled);
        EXPECT_TRUE(menus.lineVisible.empty());
        EXPECT_TRUE(menus.extractLine.empty());
        EXPECT_EQ(c.refEnabled, menus.refEnabled);
        EXPECT_FALSE(menus.refSubmenu);
    }
}

} // namespace
} // namespace kelvara
