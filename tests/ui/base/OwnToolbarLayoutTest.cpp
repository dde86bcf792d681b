/*
 * Checks the arithmetic behind the toolbar items without creating a widget. One part keeps a width
 * from shrinking, one turns a row of item kinds into text margins, and one stacks a panel's labels
 * and holds back bounds updates. The panel tests share a fixture with two labels whose update
 * callback only counts, so held, merged and unpaired updates show up as numbers.
 */
#include "ui/base/OwnToolbarLayout.h"

#include "platform/rtl/SoftCheck.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(NoShrinkWidthTest, KeepsTheWidestWidth)
{
    TNoShrinkWidth width;
    EXPECT_EQ(width.Apply(120), 120);
    EXPECT_EQ(width.Apply(80), 120);
    EXPECT_EQ(width.Apply(150), 150);
    EXPECT_EQ(width.Apply(149), 150);
}

// Two texts side by side stand apart by the gap, whatever stands between them that is not
// shown; a button, list or separator between them parts them by itself.
TEST(ToolbarTextJoinTest, TextsMeetingEachOtherKeepTheGapBetweenThem)
{
    using enum TToolbarItemSide;
    struct Case
    {
        const char *name;
        std::vector<TToolbarItemSide> items;
        std::vector<TToolbarTextMargins> margins;
    };
    const Case cases[] = {
        {"sample frequency and record length labels", {tisText, tisText}, {{0, 4}, {3, 0}}},
        {"three texts in a row", {tisText, tisText, tisText}, {{0, 4}, {3, 4}, {3, 0}}},
        {"a button between", {tisText, tisOther, tisText}, {{0, 0}, {0, 0}, {0, 0}}},
        {"a hidden item between", {tisText, tisHidden, tisText}, {{0, 4}, {0, 0}, {3, 0}}},
        {"buttons around one text", {tisOther, tisText, tisOther}, {{0, 0}, {0, 0}, {0, 0}}},
        {"a lone text", {tisText}, {{0, 0}}},
        {"nothing", {}, {}},
    };
    // The gap of 7 is split between the two texts that meet: 4 to the right of the first and 3 to
    // the left of the second. A hidden item gets no margins and is looked through, so its
    // neighbours still meet.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TToolbarTextMargins> margins;
        for (const TToolbarTextNeighbours &n : ToolbarTextNeighbours(c.items)) {
            margins.push_back(ToolbarTextMargins(n, 7));
        }
        EXPECT_EQ(margins, c.margins);
    }
    // A gap of zero or less gives no margins, even with texts on both sides.
    EXPECT_EQ(ToolbarTextMargins({true, true}, 0), (TToolbarTextMargins{0, 0}));
    EXPECT_EQ(ToolbarTextMargins({true, true}, -3), (TToolbarTextMargins{0, 0}));
}

class PanelItemLayoutTest : public ::testing::Test
{
protected:
    PanelItemLayoutTest()
    {
        Layout.OnUpdateBounds = [this] { ++Updates; };
        Layout.Labels = {{.Width = 40, .Height = 13}, {.Width = 55, .Height = 13}};
    }
    TPanelItemLayout Layout;
    int Updates = 0;
};

TEST_F(PanelItemLayoutTest, StacksLabelsAndSizesThePanel)
{
    Layout.ArrangeLabels();
    EXPECT_EQ(Layout.Labels[0].Top, 0);
    EXPECT_EQ(Layout.Labels[1].Top, 13);
    // 59 is the wider label, 55, plus 2 on each side; 28 is 13 + 13 + 2.
    EXPECT_EQ(Layout.PanelSize(), (TPanelItemLayout::TPoint{59, 28}));
    EXPECT_EQ(Updates, 1);

    // Label 1 starts at x 2 and y 13, so its point (5, 3) becomes (7, 16).
    EXPECT_EQ(Layout.ToPanel(1, {5, 3}), (TPanelItemLayout::TPoint{7, 16}));

    // Without labels the width is 2, not 4: half of the horizontal inset goes away with the
    // labels.
    Layout.Labels.clear();
    EXPECT_EQ(Layout.PanelSize(), (TPanelItemLayout::TPoint{2, 2}));
}

TEST_F(PanelItemLayoutTest, HeldUpdatesRunOnceAtTheOutermostEnd)
{
    Layout.BeginUpdate();
    Layout.BeginUpdate();
    Layout.RequestBoundsUpdate();
    Layout.RequestBoundsUpdate();
    Layout.EndUpdate();
    // The inner EndUpdate() only takes the depth from 2 to 1, so both requests are still waiting.
    EXPECT_EQ(Updates, 0);
    Layout.EndUpdate();
    EXPECT_EQ(Updates, 1);
    // Nothing requested: nothing to do.
    Layout.BeginUpdate();
    Layout.EndUpdate();
    EXPECT_EQ(Updates, 1);
}

// Counted at namespace scope because the handler lambda captures nothing.
int gSoftChecks = 0;

TEST_F(PanelItemLayoutTest, UnpairedEndUpdateIsIgnored)
{
    const TSoftCheckHandler previous =
        SetSoftCheckHandler([](const char *, int, const char *) { ++gSoftChecks; });
    Layout.EndUpdate();
    SetSoftCheckHandler(previous);
    EXPECT_EQ(gSoftChecks, 1);
    EXPECT_FALSE(Layout.Updating());
    // The extra EndUpdate() must not upset the nesting depth: a request made now still runs at
    // once.
    Layout.RequestBoundsUpdate();
    EXPECT_EQ(Updates, 1);
}

} // namespace
} // namespace kelvara
