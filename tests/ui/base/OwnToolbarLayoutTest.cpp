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
    EXPECT_EQ(Layout.PanelSize(), (TPanelItemLayout::TPoint{59, 28}));
    EXPECT_EQ(Updates, 1);

    EXPECT_EQ(Layout.ToPanel(1, {5, 3}), (TPanelItemLayout::TPoint{7, 16}));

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
    EXPECT_EQ(Updates, 0);
    Layout.EndUpdate();
    EXPECT_EQ(Updates, 1);
    // Nothing requested: nothing to do.
    Layout.BeginUpdate();
    Layout.EndUpdate();
    EXPECT_EQ(Updates, 1);
}

int gSoftChecks = 0;

TEST_F(PanelItemLayoutTest, UnpairedEndUpdateIsIgnored)
{
    const TSoftCheckHandler previous =
        SetSoftCheckHandler([](const char *, int, const char *) { ++gSoftChecks; });
    Layout.EndUpdate();
    SetSoftCheckHandler(previous);
    EXPECT_EQ(gSoftChecks, 1);
    EXPECT_FALSE(Layout.Updating());
    Layout.RequestBoundsUpdate();
    EXPECT_EQ(Updates, 1);
}

} // namespace
} // namespace kelvara
