/*
 * Checks that a toolbar and a menu receive the same QAction objects in the order of the list they
 * are given.
 */
#include "app/mainwindow/ActionItems.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <array>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(ActionItemsTest, EachActionBecomesAnItemInItsOrder)
{
    QAction first(QStringLiteral("first"));
    QAction second(QStringLiteral("second"));
    // Reversed against the order of creation, so that sorting by creation would fail.
    const std::array<QAction *, 2> actions{&second, &first};
    QToolBar toolbar;
    QMenu submenu;
    AddActionItemsToToolbar(toolbar, actions);
    AddActionItemsToSubmenu(submenu, actions);
    const QList<QAction *> expected{&second, &first};
    EXPECT_EQ(toolbar.actions(), expected);
    EXPECT_EQ(submenu.actions(), expected);
}

} // namespace
} // namespace kelvara
