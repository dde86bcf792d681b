/*
 * Checks a tree of objects with check boxes and the window that shows a text for copying. SetItems
 * hands over the nodes, UpdateTree builds the tree items from them, and only then can Node address
 * an item by group and child. CheckStates reads the boxes back into the same node structure, from
 * which SelectedGroups and CombiSelectionAcceptable judge the choice.
 */
#include "ui/base/TObjectSelectTreeFrm.h"

#include "support/ScriptedDialogs.h"
#include "UiBaseFixture.h"
#include "foundation/TJXObject.h"
#include "ui/base/TInfoForm.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace kelvara {
namespace {

using test::TUiBaseTest;

class ObjectSelectTreeTest : public TUiBaseTest
{
protected:
    ObjectSelectTreeTest()
    {
        for (std::size_t i = 0; i < std::size(Objects); ++i) {
            Objects[i] = CreateObject<TJXObject>();
            // Keeps a reference beside the raw pointer; the nodes are built from these references.
            Holds[i] = Objects[i]->Self();
            Objects[i]->SetNameShort(u"Scope");
        }
        Objects[1]->SetAlias(u"Right");
    }
    ~ObjectSelectTreeTest() override
    {
        for (TJXObject *object : Objects) {
            object->Free();
        }
    }
    // Makes a group that has no object of its own and two unticked children, the objects at first
    // and first + 1. Group(2) holds objects 2 and 3, so first may be 2 at most.
    TSelectTreeNode Group(int first) const
    {
        TSelectTreeNode group;
        group.Children = {{Holds[first], false, {}}, {Holds[first + 1], false, {}}};
        return group;
    }

    TJXObject *Objects[4] = {};
    TComPtr<IInterface> Holds[4];
};

TEST_F(ObjectSelectTreeTest, ListsShowTheirObjectsExpandedAndReportTheBoxes)
{
    TObjectSelectTreeFrm form;
    form.SetItems({Group(0), Group(2)});
    form.UpdateTree();
    int changes = 0;
    form.OnChecked = [&](TObjectSelectTreeFrm &) { ++changes; };
    ASSERT_EQ(form.vstObjects->topLevelItemCount(), 2);
    EXPECT_TRUE(form.Node(0)->isExpanded());
    EXPECT_EQ(form.Node(0, 1)->text(0).toStdString(), "Right");

    form.SetAllChecked(true);
    form.Node(1, 0)->setCheckState(0, Qt::Unchecked);
    // Ticking the whole tree reports one change, not one for each box; clearing a single box
    // reports the second.
    EXPECT_EQ(changes, 2);
    const std::vector<TSelectTreeNode> states = form.CheckStates();
    ASSERT_EQ(states.size(), 2U);
    EXPECT_TRUE(states[0].Checked && states[0].Children[1].Checked);
    EXPECT_FALSE(states[1].Children[0].Checked);
    EXPECT_EQ(states[1].Children[0].Object.Get(), Holds[2].Get());
    // The first group has both children ticked and the second only one of two, and this uneven
    // choice is refused.
    EXPECT_FALSE(CombiSelectionAcceptable(SelectedGroups(states)));
}

TEST_F(ObjectSelectTreeTest, ExclusiveObjectsKeepOneTicked)
{
    TObjectSelectTreeFrm form;
    form.FExclusiveObjects = true;
    form.SetItems({{Holds[0], false, {}}, {Holds[1], false, {}}});
    form.UpdateTree();
    form.Node(0)->setCheckState(0, Qt::Checked);
    // The second tick clears the first without any further call.
    form.Node(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(form.Node(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(form.Node(1)->checkState(0), Qt::Checked);
}

TEST_F(ObjectSelectTreeTest, InformationTextIsShownAndCopiedWhole)
{
    testing::TScriptedDialogs dialogs;
    int shown = 0;
    QString copied;
    dialogs.OnInfoForm = [&](TInfoForm &form) {
        ++shown;
        const auto press = [&](Qt::Key key) {
            // Sent straight to the text field. Select all has to come before copy, since copying
            // takes only the selected text.
            QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
            QApplication::sendEvent(form.mmInfo, &event);
        };
        press(Qt::Key_A);
        press(Qt::Key_C);
        copied = QApplication::clipboard()->text();
        EXPECT_TRUE(form.mmInfo->isReadOnly());
        EXPECT_EQ(form.width(), 500);
        return mrOk;
    };
    ShowInformationText(nullptr, u"");
    EXPECT_EQ(shown, 0);
    ShowInformationText(nullptr, u"Scope\n  Serial number: 7");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(copied.toStdString(), "Scope\n  Serial number: 7");
}

} // namespace
} // namespace kelvara
