/*
 * Checks a panel that collapses to its button bar and opens again. Presses are sent straight to
 * the bar, and the tests read the panel's width limits, the child's visibility and the arrow's
 * direction and colour. The fixture notes each event with the panel's width at that moment, which
 * shows that the size has already changed when the event fires.
 */
#include "ui/base/THidePanel.h"

#include "platform/gui/SystemColors.h"
#include "ui/base/TButtonPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeView>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

void Press(QWidget &widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress,
                      QPointF(at),
                      widget.mapToGlobal(QPointF(at)),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

class THidePanelTest : public ::testing::Test
{
protected:
    THidePanelTest()
    {
        Panel.resize(200, 300);
        Panel.SetBarPosition(TBarPosition::bpRightOrBottom);
        Content = new QTreeView(&Panel);
        // The child was added after the panel got its size, so the layout is requested by hand.
        Panel.PlaceChildren();
        Panel.OnMinimize = [this](THidePanel &) { Events.push_back("minimize " + Width()); };
        Panel.OnMaximize = [this](THidePanel &) { Events.push_back("maximize " + Width()); };
    }
    std::string Width() const { return std::to_string(Panel.width()); }

    THidePanel Panel;
    QTreeView *Content;
    std::vector<std::string> Events;
};

TEST_F(THidePanelTest, TheArrowCollapsesAndExpandsAndEventsFollowTheChange)
{
    TButtonPanel &bar = Panel.Bar();
    EXPECT_EQ(Panel.BevelWidth(), 1);
    // The bar is 10 wide inside a bevel of 1, so it starts at 200 - 1 - 10 = 189. The content gets
    // the 188 pixels from 1 up to it, and both are 300 - 2 = 298 high.
    EXPECT_EQ(bar.geometry(), QRect(189, 1, 10, 298));
    EXPECT_EQ(Content->geometry(), QRect(1, 1, 188, 298));
    EXPECT_EQ(bar.ArrowDirection(), TArrowDirection::adLeft);

    Press(bar, {5, 50}); // below the arrow's square
    EXPECT_TRUE(Events.empty());
    Press(bar, {5, 5});
    EXPECT_TRUE(Panel.Minimized());
    // The bar and both bevels make 10 + 2 * 1 = 12. Equal minimum and maximum hold the panel at
    // that width.
    EXPECT_EQ(Panel.minimumWidth(), 12);
    EXPECT_EQ(Panel.maximumWidth(), 12);
    EXPECT_TRUE(Content->isHidden());
    EXPECT_EQ(bar.ArrowDirection(), TArrowDirection::adRight);

    // Already collapsed, so nothing changes and no second event is recorded.
    Panel.SetMinimized(true);
    Press(bar, {5, 5});
    // Expanding lifts both limits again, and the panel returns to the 200 it had before.
    EXPECT_EQ(Panel.minimumWidth(), 0);
    EXPECT_EQ(Panel.maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_FALSE(Content->isHidden());
    EXPECT_EQ(Events, (std::vector<std::string>{"minimize 12", "maximize 200"}));
}

TEST_F(THidePanelTest, ABarThatMayNotSizeTakesNoPressesAndDrawsItsArrowGrey)
{
    TButtonPanel &bar = Panel.Bar();
    Panel.SetAllowSizing(false);
    EXPECT_EQ(bar.ArrowColor(), clBtnShadow);
    Press(bar, {5, 5});
    EXPECT_FALSE(Panel.Minimized());

    Panel.SetMinimized(true); // code may still collapse it
    EXPECT_EQ(Panel.width(), 12);

    // Enabling the panel enables its bar again.
    Panel.setEnabled(false);
    Panel.setEnabled(true);
    // AllowSizing was not set again, so the black arrow comes from enabling the panel alone.
    EXPECT_EQ(bar.ArrowColor(), clBlack);
    // The refused press left no entry; only the collapse made by code is recorded.
    EXPECT_EQ(Events, (std::vector<std::string>{"minimize 12"}));
}

} // namespace
} // namespace kelvara
