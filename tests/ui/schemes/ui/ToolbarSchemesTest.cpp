#include "ui/schemes/ui/ToolbarSchemes.h"

#include "ui/base/OwnToolbarItems.h"
#include "ui/base/TToolbarItemStore.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QToolBar>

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
        for (const char *name : {"TItemA", "TItemB", "Ch1_TItemA", "Ch1_TItemB"}) {
            auto *item = new QAction(name);
            item->setObjectName(name);
            Store->AddItem(item);
        }
        Panel = new TCustomPanelItem;
        Panel->setObjectName("TItemPanel");
        Store->AddItem(Panel);
        Window.show();
    }

    // The component names on the toolbar, separators as "|" (line) or "_" (blank) + name.
    QStringList Shown() const
    {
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

    QWidget Window;
    TToolbarItemStore *Store;
    QToolBar *Bar;
    TCustomPanelItem *Panel;
};

TEST_F(ToolbarSchemesTest, APrefixedLayoutTakesThePrefixedItemsAndNamesItsSeparators)
{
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

TEST_F(ToolbarSchemesTest, ApplyingALayoutReturnsTheOldItemsFreesItsSeparatorsAndShowsOrHides)
{
    ApplyToolbarLayout(Bar, Store, u"TItemA,CustomizerUniqueSeparator1,TItemPanel", u"");
    ASSERT_EQ(Shown(), (QStringList{"TItemA", "|CustomizerUniqueSeparator1", "TItemPanel"}));
    EXPECT_EQ(Panel->Panel().parentWidget(), Bar) << "a control item's control is on the bar";
    const QPointer<QAction> separator(Bar->actions()[1]);

    ApplyToolbarLayout(Bar, Store, u"TItemB", u"");
    EXPECT_EQ(Shown(), QStringList{"TItemB"});
    EXPECT_TRUE(separator.isNull());
    EXPECT_NE(Store->FindItem("TItemA"), nullptr);
    EXPECT_NE(Store->FindItem("TItemPanel"), nullptr);
    EXPECT_EQ(Panel->Panel().parentWidget(), nullptr);
    EXPECT_TRUE(Bar->isVisible());
    EXPECT_TRUE(Bar->updatesEnabled());

    ApplyToolbarLayout(
        Bar, Store, u"CustomizerUniqueSeparator1,CustomizerUniqueBlankSeparator2", u"");
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_FALSE(Bar->isVisible());
    EXPECT_NE(Store->FindItem("TItemB"), nullptr);

    ApplyToolbarLayout(Bar, Store, u"TUnknown,TItemA", u"");
    EXPECT_EQ(Shown(), QStringList{"TItemA"});
    EXPECT_TRUE(Bar->isVisible());

    // Inside a held dock the toolbar stays held.
    BeginDockUpdate(&Window);
    ApplyToolbarLayout(Bar, Store, u"TItemB", u"");
    EXPECT_FALSE(Bar->updatesEnabled());
    EndDockUpdate(&Window);
    EXPECT_TRUE(Bar->updatesEnabled());
    EXPECT_TRUE(Window.updatesEnabled());
}

TEST_F(ToolbarSchemesTest, TheDocksToolbarsTakeTheTextSize)
{
    auto *second = new QToolBar(&Window);
    second->addAction(Store->FindItem("TItemA"));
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
