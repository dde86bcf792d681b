/*
 * Drags commands between a list and a toolbar in customising mode and checks that each item is in
 * one place at a time. The helpers start a drag on the form or the toolbar and finish it through
 * the drag machine, which all painted controls share, by releasing the mouse at a screen position
 * over the target. Rows and Shown then read both sides back as names, and Notified logs what the
 * toolbar reported. Separators follow rules of their own: their rows stay in the list, and
 * returned ones are kept for reuse.
 */
#include "ui/schemes/ui/ToolbarCustomizer.h"

#include "platform/gui/TPaintedControl.h"
#include "ui/base/OwnToolbarItems.h"
#include "ui/base/TToolbarItemStore.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// A customised toolbar over a list of three commands, as the toolbar settings pages show
// them.
class ToolbarCustomizerTest : public ::testing::Test
{
protected:
    ToolbarCustomizerTest()
    {
        // The layout and the widgets below get Window as their parent, which deletes them, so the
        // raw pointers need no clean-up.
        auto *layout = new QVBoxLayout(&Window);
        Bar = new TCustomizeToolbar(&Window);
        Bar->SetCustomizing(true);
        layout->addWidget(Bar);
        Store = new TToolbarItemStore(&Window);
        for (const char *name : {"Start", "Stop", "Single"}) {
            auto *item = new QAction(QString::fromLatin1(name));
            item->setObjectName(QString::fromLatin1(name));
            Store->AddItem(item);
        }
        // Allowing blank separators adds a second separator row, so the commands begin at row 2.
        Form = new TJxSpTBXCustomizeCommandsForm(*Store, 0, /*allowBlankSeparators=*/true, &Window);
        layout->addWidget(Form);
        Bar->OnItemNotify = [this](TCustomizeToolbar &, TToolbarItemNotification kind, QAction *item) {
            Notified << QString(kind == TToolbarItemNotification::tinInserted ? "+" : "-")
                            + item->objectName();
        };
        // The drag helpers work out drop points from real widget positions, so the window needs a
        // size and has to be shown.
        Window.resize(400, 300);
        Window.show();
    }
    // The drag machine outlives the test. Cancelling here, while the widgets still exist, keeps an
    // unfinished drag from reaching into destroyed ones.
    ~ToolbarCustomizerTest() override { TPaintedControl::DragMachine().Cancel(); }

    // Drops the row at the end of the toolbar.
    void DragRowToToolbar(std::int32_t row)
    {
        // An immediate drag skips the waiting phase that a plain mouse press goes through, so the
        // release that follows is already a drop.
        ASSERT_TRUE(Form->BeginRowDrag(row, QPoint(), /*immediate=*/true));
        TPaintedControl::DragMachine().MouseUp(ToolbarEnd(), Bar);
    }
    void DragItemToList(QAction *item)
    {
        Bar->BeginItemDrag(item, QPoint(), /*immediate=*/true);
        const QPoint screen = Form->mapToGlobal(QPoint(5, 5));
        TPaintedControl::DragMachine().MouseUp({screen.x(), screen.y()}, Form);
    }
    TPoint ToolbarEnd() const
    {
        // Two pixels inside the right edge and halfway down: past the items but still on the
        // toolbar, so the drop appends.
        const QPoint screen = Bar->mapToGlobal(QPoint(Bar->width() - 2, Bar->height() / 2));
        return {screen.x(), screen.y()};
    }
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < Form->lbCommands->count(); ++i) {
            rows << Form->lbCommands->item(i)->text();
        }
        return rows;
    }
    QStringList Shown() const
    {
        QStringList names;
        for (QAction *item : Bar->actions()) {
            names << item->objectName();
        }
        return names;
    }

    QWidget Window;
    TCustomizeToolbar *Bar = nullptr;
    TToolbarItemStore *Store = nullptr;
    TJxSpTBXCustomizeCommandsForm *Form = nullptr;
    QStringList Notified;
};

TEST_F(ToolbarCustomizerTest, CommandsMoveBetweenListAndToolbar)
{
    EXPECT_EQ(Rows(), QStringList({"[ Separator ]", "[ Blank Separator ]", "Start", "Stop", "Single"}));

    // Row numbers shift as rows leave. Stop is taken from row 3 first, which leaves Start at row
    // 2.
    DragRowToToolbar(3);
    DragRowToToolbar(2);
    EXPECT_EQ(Shown(), QStringList({"Stop", "Start"}));
    EXPECT_EQ(Rows(), QStringList({"[ Separator ]", "[ Blank Separator ]", "Single"}));
    EXPECT_FALSE(Store->actions().contains(Bar->actions().at(0))) << "an item is in one place";
    EXPECT_EQ(Notified, QStringList({"+Stop", "+Start"}));

    // Back onto the list: its row comes last; the toolbar tells it left.
    DragItemToList(Bar->actions().at(0));
    EXPECT_EQ(Shown(), QStringList({"Start"}));
    EXPECT_EQ(Rows(), QStringList({"[ Separator ]", "[ Blank Separator ]", "Single", "Stop"}));
    EXPECT_TRUE(Store->actions().contains(Form->RowItem(3)));
    EXPECT_EQ(Notified.last(), "-Stop");

    // Moved along the toolbar: dropped before the first item.
    DragRowToToolbar(2);
    // Row 2 was Single by now. Pending events are handled first so that the toolbar has laid out
    // the new item before a drop is placed by pixel position.
    QApplication::processEvents();
    Bar->BeginItemDrag(Bar->actions().at(1), QPoint(), /*immediate=*/true);
    const QPoint front = Bar->mapToGlobal(QPoint(1, Bar->height() / 2));
    TPaintedControl::DragMachine().MouseUp({front.x(), front.y()}, Bar);
    EXPECT_EQ(Shown(), QStringList({"Single", "Start"}));
}

TEST_F(ToolbarCustomizerTest, SeparatorRowsHandOutUniqueSeparatorsAndTakeThemBack)
{
    DragRowToToolbar(0);
    DragRowToToolbar(0);
    DragRowToToolbar(1);
    // This list is a copy, so its pointers can still be used after an item has left the toolbar.
    const QList<QAction *> shown = Bar->actions();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_NE(shown[0]->objectName(), shown[1]->objectName());
    for (int i = 0; i < 3; ++i) {
        auto *separator = dynamic_cast<TSpTBXSeparatorItem *>(shown[i]);
        ASSERT_NE(separator, nullptr);
        EXPECT_EQ(separator->Blank(), i == 2);
        EXPECT_TRUE(shown[i]->objectName().startsWith(i == 2 ? "CustomizerUniqueBlankSeparator"
                                                             : "CustomizerUniqueSeparator"));
    }
    // Two separator rows and three commands: handing out separators uses up no row.
    EXPECT_EQ(Rows().size(), 5) << "the separator rows stay";
    EXPECT_TRUE(Form->SeparatorList().empty());

    // One dragged back is the first spare, which the next drag of the row hands out again.
    QAction *second = shown[1];
    DragItemToList(second);
    ASSERT_EQ(Form->SeparatorList().size(), 1U);
    EXPECT_EQ(Form->SeparatorList().front(), second);
    EXPECT_EQ(Rows().size(), 5) << "a separator gets no row";
    DragRowToToolbar(0);
    EXPECT_EQ(Bar->actions().last(), second);
    EXPECT_TRUE(Form->SeparatorList().empty());
}

TEST_F(ToolbarCustomizerTest, CustomisingToolbarMovesItemsInsteadOfRunningThem)
{
    DragRowToToolbar(2);
    QAction *start = Bar->actions().at(0);
    std::int32_t runs = 0;
    QObject::connect(start, &QAction::triggered, [&] { ++runs; });
    QWidget *button = Bar->widgetForAction(start);
    ASSERT_NE(button, nullptr);
    const QPointF inside(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(inside);
    // The events go to the tool button itself, at its centre, as a user's click would.
    QMouseEvent press(QEvent::MouseButtonPress, inside, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    // Without immediate, a press just arms the drag, which waits in this phase.
    EXPECT_EQ(TPaintedControl::DragMachine().Phase(), TDragMachine::TPhase::Waiting);
    // The pending drag is dropped before the release, so what remains to be seen is whether the
    // button itself ran the item.
    TPaintedControl::DragMachine().Cancel();
    QMouseEvent release(QEvent::MouseButtonRelease, inside, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    EXPECT_EQ(runs, 0);

    // Not customising, the item runs.
    Bar->SetCustomizing(false);
    // The same button and the same two events are used again, so the mode is the one difference
    // between no run and one run.
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace kelvara
