#include "ui/base/TToolbarDock.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

void SendMouse(QWidget &widget, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type,
                      QPointF(at),
                      widget.mapToGlobal(QPointF(at)),
                      Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A toolbar with one item.
QToolBar *NewBar(const char *text)
{
    auto *bar = new QToolBar;
    bar->addAction(QString::fromLatin1(text));
    return bar;
}

class TToolbarDockTest : public ::testing::Test
{
protected:
    TToolbarDockTest()
    {
        Dock.resize(600, 10);
        Dock.SetBoundLines(dblTop | dblLeft | dblRight);
        Dock.AddToolbar(*First, 0, 0);
        Dock.AddToolbar(*Second, 0, 0);
        Dock.show();
    }

    TToolbarDock Dock;
    QToolBar *First = NewBar("one");
    QToolBar *Second = NewBar("two");
};

TEST_F(TToolbarDockTest, ToolbarsStandInsideTheBoundLinesAndTheHeightFollowsTheRows)
{
    // The second after the first and its handle; one pixel of top and left line.
    EXPECT_EQ(First->y(), 1);
    EXPECT_GT(First->x(), 1);
    EXPECT_GT(Second->x(), First->geometry().right());
    EXPECT_EQ(Dock.height(), 1 + std::max(First->height(), Second->height()));

    // A hidden toolbar keeps its place; a toolbar without a shown item takes no room.
    Dock.SetToolbarVisible(*First, false);
    EXPECT_TRUE(First->isHidden());
    EXPECT_EQ(Dock.ToolbarPosition(*First), 0);
    EXPECT_LT(Second->x(), 20);
    Dock.SetToolbarVisible(*First, true);
    First->actions().front()->setVisible(false);
    EXPECT_TRUE(First->isHidden());
    EXPECT_TRUE(Dock.ToolbarVisible(*First));
    Second->actions().front()->setVisible(false);
    EXPECT_EQ(Dock.height(), 1);

    // The minimum height holds, and the hook has the last word.
    Dock.SetMinimumDockHeight(4);
    EXPECT_EQ(Dock.height(), 4);
    Dock.OnCanResize = [](TToolbarDock &, std::int32_t &height) { height += 3; };
    Dock.ArrangeToolbars();
    EXPECT_EQ(Dock.height(), 7);
}

TEST_F(TToolbarDockTest, ChangesInsideAnUpdatePlaceTheToolbarsOnceAtTheEnd)
{
    const QPoint before = Second->pos();
    Dock.BeginUpdate();
    Dock.BeginUpdate();
    Dock.SetToolbarPlace(*Second, 3, 300);
    Dock.EndUpdate();
    EXPECT_EQ(Second->pos(), before);
    Dock.EndUpdate();
    EXPECT_EQ(Dock.ToolbarRow(*Second), 3);
    EXPECT_GT(Second->y(), First->y());
    EXPECT_EQ(Second->x(), 1 + 300 + 8);
}

TEST_F(TToolbarDockTest, TheHandleMovesAToolbarWithinTheDockAndBelowTheLastRowMakesANewRow)
{
    QWidget *handle = Dock.childAt(Second->x() - 3, Second->y() + 2);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(handle, Second);

    // Dragged 200 pixels to the right in the same row.
    SendMouse(*handle, QEvent::MouseButtonPress, {2, 2});
    SendMouse(*handle, QEvent::MouseButtonRelease, {202, 2});
    EXPECT_EQ(Dock.ToolbarRow(*Second), 0);
    EXPECT_EQ(Dock.ToolbarPosition(*Second), handle->x() - 1);
    EXPECT_GE(Dock.ToolbarPosition(*Second), 190);

    // Dropped below the dock: a row of its own under the first toolbar; the toolbar stays.
    SendMouse(*handle, QEvent::MouseButtonPress, {2, 2});
    SendMouse(*handle, QEvent::MouseButtonRelease, {2 - handle->x(), 3 * Dock.height()});
    EXPECT_EQ(Dock.ToolbarRow(*Second), 1);
    EXPECT_EQ(Second->parentWidget(), &Dock);
    EXPECT_GT(Second->y(), First->geometry().bottom());
}

// A toolbar wider than its dock keeps inside it and shows the items it has no room for
// behind its extension button, where the user reaches them.
TEST_F(TToolbarDockTest, AToolbarTooWideForTheDockOffersTheRestBehindItsExtensionButton)
{
    for (int i = 0; i < 12; ++i) {
        Second->addAction(QStringLiteral("Disabled %1").arg(i));
    }
    Second->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Dock.ArrangeToolbars();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_GT(Second->sizeHint().width(), Dock.width());

    const QRect dock = Dock.rect();
    EXPECT_TRUE(dock.contains(Second->geometry())) << Second->geometry().right();
    const auto *extension =
        Second->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(extension->isVisible());
    const QList<QAction *> offered =
        extension->menu() != nullptr ? extension->menu()->actions() : QList<QAction *>();
    int shown = 0;
    for (QAction *action : Second->actions()) {
        SCOPED_TRACE(action->text().toStdString());
        const QWidget *button = Second->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        if (button->isVisible()) {
            ++shown;
            const QRect inDock(button->mapTo(&Dock, QPoint(0, 0)), button->size());
            EXPECT_TRUE(dock.contains(inDock)) << inDock.right() << " of " << dock.right();
        } else {
            EXPECT_TRUE(offered.contains(action));
        }
    }
    EXPECT_GT(shown, 0);
}

// Where only buttons held as widgets have no room (buttons with menus), the overflow button
// still opens: its list holds a command as the command and a button's menu as a sub-menu, and
// an item there acts as its button.
TEST_F(TToolbarDockTest, TheOverflowButtonListsEveryItemWithoutRoomAndEachActsAsItsButton)
{
    QAction *command = Second->addAction(QStringLiteral("Command"));
    Second->addSeparator();
    auto *schemes = new QToolButton(Second);
    auto *schemesMenu = new QMenu(schemes);
    QAction *scheme = schemesMenu->addAction(QStringLiteral("Dark"));
    auto *holder = new QAction(QStringLiteral("Schemes"), schemes);
    schemes->setDefaultAction(holder);
    schemes->setMenu(schemesMenu);
    schemes->setPopupMode(QToolButton::InstantPopup);
    Second->addWidget(schemes);
    Second->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto *extension =
        Second->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(extension, nullptr);
    QMenu *list = extension->findChild<QMenu *>(QStringLiteral("OverflowMenu"));
    ASSERT_NE(list, nullptr) << "the dock did not give the toolbar its overflow list";

    struct TCase
    {
        const char *name;
        QAction *lastOnToolbar;
        std::vector<QString> listed;
    };
    const TCase cases[] = {
        {"only the button with a menu has no room", command, {QStringLiteral("Schemes")}},
        {"the command and the button",
         Second->actions().front(),
         {QStringLiteral("Command"), QString(), QStringLiteral("Schemes")}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Room up to the end of the last item that stays on the toolbar, and the extension.
        const QWidget *last = Second->widgetForAction(c.lastOnToolbar);
        ASSERT_NE(last, nullptr);
        Dock.resize(Second->x() + last->geometry().right() + extension->sizeHint().width() + 8,
                    Dock.height());
        Dock.ArrangeToolbars();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_FALSE(schemes->isVisible());
        ASSERT_TRUE(extension->isVisible());
        EXPECT_TRUE(extension->isEnabled()) << "the overflow button is switched off";
        SendMouse(*const_cast<QToolButton *>(extension), QEvent::MouseButtonPress, QPoint(2, 2));
        ASSERT_TRUE(list->isVisible()) << "a press on the overflow button opens nothing";
        std::vector<QString> listed;
        for (QAction *item : list->actions()) {
            listed.push_back(item->isSeparator() ? QString() : item->text());
        }
        EXPECT_EQ(listed, c.listed);
        // The command itself, and the very menu of the button.
        if (c.listed.size() > 1) {
            EXPECT_EQ(list->actions().front(), command);
        }
        QAction *sub = list->actions().back();
        ASSERT_EQ(sub->menu(), schemesMenu) << "the button's menu is not a sub-menu of the list";
        EXPECT_TRUE(sub->menu()->actions().contains(scheme));
        list->hide();
    }
}

TEST_F(TToolbarDockTest, TheDockPopupOpensAfterItsHookAndTheHookDockIsProgramWide)
{
    QMenu popup;
    popup.addAction(QStringLiteral("item"));
    Dock.SetPopup(&popup);
    TToolbarDock *opened = nullptr;
    Dock.OnPopup = [&opened](TToolbarDock &dock) { opened = &dock; };
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), Dock.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&Dock, &event);
    EXPECT_EQ(opened, &Dock);
    EXPECT_TRUE(popup.isVisible());
    popup.hide();

    EXPECT_EQ(HookDock(), nullptr);
    {
        TToolbarDock hook;
        SetHookDock(&hook);
        EXPECT_EQ(HookDock(), &hook);
    }
    EXPECT_EQ(HookDock(), nullptr);
}

} // namespace
} // namespace kelvara
