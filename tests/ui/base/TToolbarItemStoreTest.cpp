/*
 * Follows toolbar items as they move between a hidden store and a visible toolbar, and checks who
 * owns them and where a control item's widget lives at each stage. The store finds an item by its
 * exact name and only while it is listed there, yet it remains the owner after the item has left
 * for a toolbar. Separator items are checked apart from the store, on a toolbar and in a menu.
 */
#include "ui/base/TToolbarItemStore.h"

#include "ui/base/OwnToolbarItems.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

QAction *Named(const QString &name)
{
    auto *action = new QAction(name);
    action->setObjectName(name);
    return action;
}

TEST(TToolbarItemStoreTest, ItemsMoveBetweenStoreAndToolbar)
{
    QWidget window;
    auto *store = new TToolbarItemStore(&window);
    QToolBar *bar = new QToolBar(&window);
    QAction *first = store->AddItem(Named("TItemA"));
    auto *panel = new TCustomPanelItem;
    panel->setObjectName("TItemPanel");
    store->AddItem(panel);
    store->AddItem(Named("TItemA")); // a second of the same name is never found
    window.show();
    EXPECT_FALSE(store->isVisible()) << "the store is never shown";

    EXPECT_EQ(store->FindItem("TItemA"), first);
    EXPECT_EQ(store->FindItem("titema"), nullptr) << "names compared exactly";
    EXPECT_EQ(store->FindItem("TItemB"), nullptr);

    for (QAction *item : {first, static_cast<QAction *>(panel)}) {
        store->removeAction(item);
        bar->addAction(item);
    }
    // The one left is the second "TItemA", which was never moved.
    EXPECT_EQ(store->actions().size(), 1);
    EXPECT_EQ(store->FindItem("TItemPanel"), nullptr) << "only items listed in the store";
    EXPECT_EQ(panel->Panel().parentWidget(), bar) << "a control item's control is on the bar";

    bar->removeAction(panel);
    store->addAction(panel);
    // Leaving the toolbar frees the control from its parent; going back to the store does not give
    // it a new one.
    EXPECT_EQ(panel->Panel().parentWidget(), nullptr);
    EXPECT_EQ(first->parent(), store) << "the store stays the owner while a toolbar shows it";

    const QPointer<QAction> watch(first);
    // Order matters: the toolbar goes first to show that it does not take the item with it, then
    // the store, which does.
    delete bar;
    EXPECT_FALSE(watch.isNull());
    delete store;
    EXPECT_TRUE(watch.isNull());
}

TEST(TToolbarItemStoreTest, SeparatorItemsOnToolbarsAndInMenus)
{
    QToolBar bar;
    QAction *before = bar.addAction("Before");
    auto *line = new TSpTBXSeparatorItem(&bar);
    auto *gap = new TSpTBXSeparatorItem(&bar);
    gap->SetBlank(true);
    bar.addAction(line);
    bar.addAction(gap);
    bar.addAction("After");
    bar.show();
    ASSERT_NE(bar.widgetForAction(line), nullptr);
    ASSERT_NE(bar.widgetForAction(gap), nullptr);
    EXPECT_GT(bar.widgetForAction(gap)->sizeHint().width(), 0) << "a gap as wide as a line";
    EXPECT_EQ(bar.widgetForAction(gap)->sizeHint(), bar.widgetForAction(line)->sizeHint());
    EXPECT_LT(bar.widgetForAction(before)->x(), bar.widgetForAction(line)->x());

    // The item is still on the toolbar here; one action may sit in both.
    QMenu menu;
    menu.addAction(line);
    EXPECT_TRUE(line->isSeparator());
}

} // namespace
} // namespace kelvara
