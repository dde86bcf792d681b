/*
 * Feeds a signal tree widget with synthetic mouse and key events and with direct calls to the drag
 * machine, then checks connections, drag contents and displayed roles. Node positions are taken
 * from the laid-out tree, so the fixture shows the widget before a test asks for a point. The drag
 * machine is reached through a static accessor and shared by the tests, so a drag has to be ended
 * before the tree goes away. Signals are kept alive by the fixture, while tests work with raw
 * pointers to them.
 */
#include "app/mainwindow/TVTObjectTree.h"

#include "platform/gui/TPaintedControl.h"
#include "signals/SignalTestSupport.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/TObjectDragObject.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TTestSink;
using signal_test::TTestSource;

// A control elsewhere that a drag starts from or ends on.
class TOtherControl final : public TDragClient
{
public:
    TPoint ScreenToClient(TPoint screen) const override { return screen; }
    bool DragOver(TDragClient &, TDragObject *object, TPoint, TDragState) override
    {
        // Minus one marks a drag object that yields no object drag, so it differs from a drag
        // carrying zero objects.
        Offered = ObjectDragOf(object) != nullptr ? ObjectDragOf(object)->GetObjectCount() : -1;
        return true;
    }
    std::int32_t Offered = 0;
};

void SendTreeMouse(QWidget &widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // Qt expects a move to name no causing button; a held button shows in the separate buttons
    // argument, which is what makes a move a drag.
    QMouseEvent event(type,
                      QPointF(at),
                      widget.mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons,
                      Qt::NoModifier);
    // Delivery is synchronous: the handlers have run when this returns, so a test can check the
    // result at once and the event may live on the stack.
    QApplication::sendEvent(&widget, &event);
}

class TVTObjectTreeTest : public ::testing::Test
{
protected:
    TVTObjectTreeTest()
    {
        // Member initializers run before this body, so the tree already exists when the variant
        // type and the UI items are set up.
        RegisterRangeVariantType();
        CreateAppUIItems();
        Tree.resize(300, 400);
        Tree.show();
    }
    ~TVTObjectTreeTest() override
    {
        // A test that stops early may leave a drag whose source is the tree, so it is cancelled
        // while the tree still exists.
        TPaintedControl::DragMachine().Cancel();
        // Links between signals are cut before the references are dropped; a signal without
        // ISource, for which the query gives null, is passed over.
        for (const TComPtr<IInterface> &signal : Signals) {
            if (const TComPtr<ISource> source = Query<ISource>(signal.Get())) {
                (void)source->DisconnectSinks();
            }
        }
        // The tree goes before the signals and UI items it shows. From here on the Tree reference
        // dangles.
        FTree.reset();
        Signals.clear();
        FreeAppUIItems();
        UnregisterRangeVariantType();
    }

    template <class T>
    T *Make()
    {
        // The raw pointer stays valid because Signals keeps a reference until the fixture is
        // destroyed.
        T *signal = CreateObject<T>();
        Signals.emplace_back(signal->Self());
        return signal;
    }
    TPoint ScreenPointOf(TObjectTreeNode *node)
    {
        // visualRect answers in viewport coordinates, so the mapping to the screen starts from the
        // viewport and not from the tree widget.
        const QPoint p = Tree.viewport()->mapToGlobal(Tree.visualRect(Tree.IndexOf(node)).center());
        return {p.x(), p.y()};
    }
    QPoint ViewportPointOf(TObjectTreeNode *node)
    {
        return Tree.visualRect(Tree.IndexOf(node)).center();
    }

    std::vector<TComPtr<IInterface>> Signals;
    std::unique_ptr<TVTObjectTree> FTree = std::make_unique<TVTObjectTree>();
    // Bound to *FTree, so it must stay declared after FTree: members are initialized in
    // declaration order.
    TVTObjectTree &Tree = *FTree;
};

TEST_F(TVTObjectTreeTest, SourcesDraggedOntoASinkNodeAreConnectedToIt)
{
    TTestSource *source = Make<TTestSource>();
    TTestSink *sink = Make<TTestSink>();
    Tree.Add(source->Self());
    TObjectTreeNode *sinkNode = Tree.Add(sink->Self());

    TOtherControl graph;
    auto object = std::make_unique<TObjectDragObject>();
    object->Drag().AddObject(source->Self());
    TDragMachine &machine = TPaintedControl::DragMachine();
    // The drag is started on the machine without mouse events, and the drag object is moved into
    // the call, so it must not be used afterwards.
    machine.BeginDrag(graph, {0, 0}, /*immediate=*/true, DefaultDragThreshold, std::move(object));
    // The target control is the same tree in both moves; acceptance depends on which node lies
    // under the point.
    machine.MouseMove(ScreenPointOf(Tree.Model().SinkNode()), &Tree);
    EXPECT_FALSE(machine.Accepted()) << "a group node takes nothing";
    machine.MouseMove(ScreenPointOf(sinkNode), &Tree);
    EXPECT_TRUE(machine.Accepted());
    machine.MouseUp(ScreenPointOf(sinkNode), &Tree);
    ASSERT_EQ(sink->GetSourceCount(), 1);
    // Interface pointers to one object can differ, so both sides are reduced to their identity
    // before comparing.
    EXPECT_EQ(Identity(sink->GetSource(0).Get()), Identity(source->Self()));
}

TEST_F(TVTObjectTreeTest, DraggingSelectedNodesCarriesTheirObjects)
{
    TTestSource *source = Make<TTestSource>();
    TObjectTreeNode *node = Tree.Add(source->Self());
    QWidget &viewport = *Tree.viewport();
    const QPoint at = ViewportPointOf(node);
    // The press alone selects the node; the move of 8 pixels with the button held then starts a
    // drag that carries the selection.
    SendTreeMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
    ASSERT_EQ(Tree.GetSelectedObjects().size(), 1U);
    SendTreeMouse(viewport, QEvent::MouseMove, at + QPoint(0, 8), Qt::LeftButton);

    TDragMachine &machine = TPaintedControl::DragMachine();
    EXPECT_EQ(machine.Source(), &Tree);
    const TObjectDrag *drag = ObjectDragOf(machine.Object());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetObjectCount(), 1);

    // Escape ends it without a drop.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&Tree, &escape);
    EXPECT_EQ(machine.Phase(), TDragMachine::TPhase::None);
}

TEST_F(TVTObjectTreeTest, ShowsColoursAndGreysAndRunsTheWindowsHandlerWithoutADefaultCommand)
{
    TTestSource *source = Make<TTestSource>();
    TObjectTreeNode *node = Tree.Add(source->Self());
    const QModelIndex index = Tree.IndexOf(node);
    EXPECT_FALSE(index.data(Qt::FontRole).isValid());
    // The lowest byte of the colour is red, so 0x0000FF comes out as QColor(255, 0, 0). Setting a
    // colour also gives the node a bold font, where there was no font role before.
    Tree.Model().SetColor(node, 0x0000FF);
    EXPECT_TRUE(index.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(index.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), QString::fromStdU16String(node->Caption));
    EXPECT_TRUE(index.flags().testFlag(Qt::ItemIsEditable));
    Tree.SetEditable(false);
    EXPECT_FALSE(index.flags().testFlag(Qt::ItemIsEditable));

    int handled = 0;
    Tree.OnDblClick = [&handled](TVTObjectTree &) { ++handled; };
    const QPoint at = ViewportPointOf(node);
    // A real double click arrives as press, release, double click. The count of 1 shows that the
    // first press does not run the handler as well.
    SendTreeMouse(*Tree.viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendTreeMouse(*Tree.viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    SendTreeMouse(*Tree.viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(Tree.property("helpContext").toInt(), 40);
}

} // namespace
} // namespace kelvara
