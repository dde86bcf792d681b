/*
 * Turns comma-separated layout texts into the items of a toolbar and checks what ends up on the
 * bar and what is left in the store. The fixture stocks the store with named items;
 * BuildToolbarItems and ApplyToolbarLayout take them out of it by name, and Shown() reads the bar
 * back as names. A layout moves items, so the steps within a test depend on where the step before
 * left them. The remaining checks cover the gap between neighbouring labels, held repainting of
 * the dock and the text size its toolbars share.
 */
#include "ui/schemes/ui/ToolbarSchemes.h"

#include "support/TextFit.h"
#include "ui/base/OwnToolbarItems.h"
#include "ui/base/TToolbarItemStore.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QToolBar>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class ToolbarSchemesTest : public ::testing::Test
{
protected:
    ToolbarSchemesTest()
        : Store(new TToolbarItemStore(&Window))
        , Bar(new QToolBar(&Window))
    {
        // Both the plain and the prefixed names are stocked, so a lookup that forgot the prefix
        // would find the wrong item instead of none and show up in the name list.
        for (const char *name : {"TItemA", "TItemB", "Ch1_TItemA", "Ch1_TItemB"}) {
            auto *item = new QAction(name);
            item->setObjectName(name);
            Store->AddItem(item);
        }
        Panel = new TCustomPanelItem;
        Panel->setObjectName("TItemPanel");
        Store->AddItem(Panel);
        // A child's isVisible() is true only while its window is shown as well, so the visibility
        // checks on Bar need the window up.
        Window.show();
    }

    // The component names on the toolbar, separators as "|" (line) or "_" (blank) + name.
    QStringList Shown() const
    {
        // The names keep the order of Bar->actions(), so comparing lists checks the order of the
        // items along with their presence.
        QStringList names;
        for (QAction *item : Bar->actions()) {
            if (auto *separator = dynamic_cast<TSpTBXSeparatorItem *>(item)) {
                names << (separator->Blank() ? "_" : "|") + item->objectName();
            } else {
                names << item->objectName();
            }
        }
        return names;
    }

    // Declared ahead of the pointers because members are initialised in declaration order, and the
    // store and the toolbar are both constructed with its address. As the parent of the toolbar it
    // also deletes it.
    QWidget Window;
    TToolbarItemStore *Store;
    QToolBar *Bar;
    TCustomPanelItem *Panel;
};

TEST_F(ToolbarSchemesTest, APrefixedLayoutTakesThePrefixedItemsAndNamesItsSeparators)
{
    // The prefix goes in front of each name before the lookup: TItemA becomes Ch1_TItemA. TUnknown
    // matches nothing and is left out, while separators need no stored item, so five names give
    // four items.
    BuildToolbarItems(Bar,
                      Store,
                      u"TItemA,CustomizerUniqueSeparator5,TUnknown,CustomizerUniqueBlankSeparator7,"
                      u"TItemB",
                      u"Ch1_");

    EXPECT_EQ(Shown(),
              (QStringList{"Ch1_TItemA",
                           "|Ch1_CustomizerUniqueSeparator5",
                           "_Ch1_CustomizerUniqueBlankSeparator7",
                           "Ch1_TItemB"}));
    EXPECT_EQ(Store->FindItem("Ch1_TItemA"), nullptr) << "moved, not copied";
    EXPECT_NE(Store->FindItem("TItemA"), nullptr);
}

// The sample frequency and record length labels side by side read as two values
// ("200 MHz  4 kpts", not "200 MHz4 kpts"); a button between two labels parts them alone.
TEST_F(ToolbarSchemesTest, LabelsSideBySideStandApart)
{
    std::vector<TJxSpTBXLabelItem *> labels;
    for (const char *name : {"TItemFrequency", "TItemLength", "TItemTime"}) {
        auto *label = new TJxSpTBXLabelItem;
        // Right alignment pushes a text against the edge next to the following label, where a
        // missing gap would show.
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *item = new QWidgetAction(Store);
        item->setDefaultWidget(label);
        item->setObjectName(name);
        Store->AddItem(item);
        labels.push_back(label);
    }
    labels[0]->setText("200 MHz");
    labels[1]->setText("4 kpts");
    labels[2]->setText("2 µs/div");
    BuildToolbarItems(Bar, Store, u"TItemFrequency,TItemLength,TItemA,TItemTime", u"");
    Bar->adjustSize();
    // Layout changes wait as posted events. Sending them here settles the positions without an
    // event loop; otherwise the texts would be measured where they stood before.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const std::vector<std::string> joined = testing::TTextFit::JoinedTexts(Window);
    EXPECT_TRUE(joined.empty()) << testing::TTextFit::Report(joined);
    // The flags stand for the sides before and after. TItemLength follows the label TItemFrequency
    // and precedes the button TItemA, hence true and false; TItemTime has the button before it and
    // nothing after, so it gets no extra margin.
    EXPECT_EQ(labels[1]->TextNeighbours(), (TToolbarTextNeighbours{true, false}));
    EXPECT_EQ(labels[2]->TextNeighbours(), (TToolbarTextNeighbours{false, false}));
    EXPECT_EQ(labels[2]->contentsMargins(), QMargins());
}

TEST_F(ToolbarSchemesTest, ApplyingALayoutReturnsTheOldItemsFreesItsSeparatorsAndShowsOrHides)
{
    ApplyToolbarLayout(Bar, Store, u"TItemA,CustomizerUniqueSeparator1,TItemPanel", u"");
    ASSERT_EQ(Shown(), (QStringList{"TItemA", "|CustomizerUniqueSeparator1", "TItemPanel"}));
    EXPECT_EQ(Panel->Panel().parentWidget(), Bar) << "a control item's control is on the bar";
    // A QPointer turns null once its object is deleted, which lets the next layout prove that it
    // frees the separator. Index 1 is certain to exist because the ASSERT above stops the test
    // otherwise.
    const QPointer<QAction> separator(Bar->actions()[1]);

    ApplyToolbarLayout(Bar, Store, u"TItemB", u"");
    EXPECT_EQ(Shown(), QStringList{"TItemB"});
    EXPECT_TRUE(separator.isNull());
    EXPECT_NE(Store->FindItem("TItemA"), nullptr);
    EXPECT_NE(Store->FindItem("TItemPanel"), nullptr);
    EXPECT_EQ(Panel->Panel().parentWidget(), nullptr);
    EXPECT_TRUE(Bar->isVisible());
    EXPECT_TRUE(Bar->updatesEnabled());

    // Separators alone do not count as content: the bar ends up empty and hidden, and TItemB still
    // goes back to the store.
    ApplyToolbarLayout(
        Bar, Store, u"CustomizerUniqueSeparator1,CustomizerUniqueBlankSeparator2", u"");
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_FALSE(Bar->isVisible());
    EXPECT_NE(Store->FindItem("TItemB"), nullptr);

    // TItemA can be used again because an earlier layout returned it. One known name is enough to
    // show the bar again.
    ApplyToolbarLayout(Bar, Store, u"TUnknown,TItemA", u"");
    EXPECT_EQ(Shown(), QStringList{"TItemA"});
    EXPECT_TRUE(Bar->isVisible());

    // Inside a held dock the toolbar stays held.
    BeginDockUpdate(&Window);
    // The bar's updates were on again after the earlier layout calls, so this checks that the call
    // restores the outer hold instead of ending it; only EndDockUpdate releases it.
    ApplyToolbarLayout(Bar, Store, u"TItemB", u"");
    EXPECT_FALSE(Bar->updatesEnabled());
    EndDockUpdate(&Window);
    EXPECT_TRUE(Bar->updatesEnabled());
    EXPECT_TRUE(Window.updatesEnabled());
}

TEST_F(ToolbarSchemesTest, TheDocksToolbarsTakeTheTextSize)
{
    // A second toolbar that the fixture does not know shows that the size reaches the toolbars of
    // the window, not just Bar.
    auto *second = new QToolBar(&Window);
    second->addAction(Store->FindItem("TItemA"));
    // The size is a percentage. The toolbars have 8 points at 100, and 110 gives 8.8, rounded to
    // 9, while the action's own font keeps the unrounded 1.1 times the application's size.
    SetDockToolbarsTextSize(&Window, 110);
    EXPECT_EQ(Bar->font().pointSize(), 9);
    EXPECT_EQ(second->font().pointSize(), 9);
    EXPECT_DOUBLE_EQ(Store->FindItem("TItemA")->font().pointSizeF(),
                     QApplication::font().pointSizeF() * 1.1);
    SetDockToolbarsTextSize(&Window, 100);
    EXPECT_EQ(second->font().pointSize(), 8);
}

} // namespace
} // namespace kelvara
