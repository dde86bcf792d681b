/*
 * Builds the form for choosing a special function on top of a fake instrument and checks its tree,
 * its selection and its layout. The fixture fills the global UI texts and the fake's settings. A
 * test that depends on the current function sets it before constructing the form, because the tree
 * and its first selection are already in place when the constructor returns. Mouse events are sent
 * straight to the tree's viewport and the modal run is answered by a scripted handler, so nothing
 * waits for a user.
 */
#include "ui/instrument/TSpecialHEXForm.h"

#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "support/SpecialFunctionFakes.h"
#include "ui/base/TJxImageList.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TFakeSpecialInstrument;

class TSpecialHEXFormTest : public ::testing::Test
{
protected:
    TSpecialHEXFormTest()
    {
        UITexts = TJXIDWideStrings();
        test::AddEnglishCatalogueTexts(UITexts);
        // Functions 5 and 7 are offered, but only 5 gets settings: one on the instrument and one
        // on the second channel. The first channel is not special, so it must not appear below
        // function 5.
        Instrument->Settings->Offered = {5, 7};
        Instrument->Settings->Kinds = {{5, {1}}};
        Instrument->AddChannel(/*special=*/false);
        Instrument->AddChannel(/*special=*/true, {{5, {2}}});
    }
    // UITexts is global, so it is emptied again; otherwise the English texts would carry over into
    // later tests.
    ~TSpecialHEXFormTest() override { UITexts = TJXIDWideStrings(); }

    ISpecialHW *Special() { return static_cast<ISpecialHW *>(Instrument.Get()); }

    static QList<QTreeWidgetItem *> Selected(TSpecialHEXForm &form)
    {
        return form.HEXTree->selectedItems();
    }

    // A left click on `item`, as the user gives it.
    static void Click(TSpecialHEXForm &form, QTreeWidgetItem *item)
    {
        QWidget *viewport = form.HEXTree->viewport();
        // The rectangle is in viewport coordinates, which is why the events go to the viewport and
        // not to the tree. It is only meaningful for an item that is laid out, so a test has to
        // show the form before it clicks.
        const QPoint at = form.HEXTree->visualItemRect(item).center();
        const QPoint global = viewport->mapToGlobal(at);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    }

    TComPtr<TFakeSpecialInstrument> Instrument{CreateObject<TFakeSpecialInstrument>()};
    testing::TScriptedDialogs Dialogs;
};

TEST_F(TSpecialHEXFormTest, TheStandardFunctionComesFirstAndIsSelectedWhenCurrent)
{
    Instrument->Settings->Current = 2;
    TSpecialHEXForm form(nullptr, Special());
    // Function 2 is current but not offered, so it adds a root of its own in front of 5 and 7.
    ASSERT_EQ(form.HEXTree->topLevelItemCount(), 3);
    QTreeWidgetItem *first = form.HEXTree->topLevelItem(0);
    EXPECT_EQ(first->text(0), "Standard function (2 )");
    EXPECT_EQ(first->childCount(), 0);
    EXPECT_EQ(Selected(form), QList<QTreeWidgetItem *>{first});
    EXPECT_EQ(form.SelectedHEXID(), 2);
    // Function 5: the instrument and channel 2 (the first offers nothing).
    QTreeWidgetItem *five = form.HEXTree->topLevelItem(1);
    ASSERT_EQ(five->childCount(), 2);
    EXPECT_EQ(five->child(0)->text(0), "Instrument");
    EXPECT_EQ(five->child(1)->text(0), "Ch2");
    EXPECT_EQ(five->child(1)->child(0)->text(0), "Segment size");
    // Function, setting, instrument and one picture per channel.
    EXPECT_EQ(form.Pictures->Count(), 5);
    EXPECT_EQ(form.btOK->text(), "OK");
}

TEST_F(TSpecialHEXFormTest, ACurrentFunctionNotOfferedSelectsNothingAndOKAnswersIt)
{
    Instrument->Settings->Current = 9;
    TSpecialHEXForm form(nullptr, Special());
    EXPECT_TRUE(Selected(form).isEmpty());
    // ShowModal passes the form to this handler and returns the handler's result.
    Dialogs.OnSpecialHEXForm = [&](QDialog &dialog) {
        EXPECT_EQ(&dialog, &form);
        return mrOk;
    };
    EXPECT_EQ(form.ShowModal(), mrOk);
    // With no node selected, the answer falls back to the current function 9.
    EXPECT_EQ(form.SelectedHEXID(), 9);
}

TEST_F(TSpecialHEXFormTest, OnlyFunctionNodesCanBeSelected)
{
    Instrument->Settings->Current = 5;
    TSpecialHEXForm form(nullptr, Special());
    form.show();
    QTreeWidgetItem *five = form.HEXTree->topLevelItem(1);
    ASSERT_EQ(Selected(form), QList<QTreeWidgetItem *>{five});

    QTreeWidgetItem *instrument = five->child(0);
    QTreeWidgetItem *channel = five->child(1);
    for (QTreeWidgetItem *node : {instrument, instrument->child(0), channel, channel->child(0)}) {
        SCOPED_TRACE(node->text(0).toStdString());
        // The rule has to hold on three paths: the form's own query, a real click, and a change
        // made directly in the selection model. After each one function 5 must still be the
        // selection.
        EXPECT_FALSE(form.HEXTreeChanging(node));
        Click(form, node);
        EXPECT_EQ(Selected(form), QList<QTreeWidgetItem *>{five});
        // Also a selection made past the click rules is refused.
        form.HEXTree->selectionModel()->select(form.HEXTree->indexFromItem(node),
                                               QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(Selected(form), QList<QTreeWidgetItem *>{five});
        EXPECT_EQ(form.SelectedHEXID(), 5);
    }

    QTreeWidgetItem *seven = form.HEXTree->topLevelItem(2);
    Click(form, seven);
    EXPECT_EQ(Selected(form), QList<QTreeWidgetItem *>{seven});
    EXPECT_EQ(form.SelectedHEXID(), 7);
}

TEST_F(TSpecialHEXFormTest, ButtonsStayCentredInTheBottomPanel)
{
    TSpecialHEXForm form(nullptr, Special());
    form.show();
    form.resize(400, 300);
    // The middle of 400 is 200. Each button keeps 2 pixels from it, so OK, 75 wide, starts at 123
    // and Cancel at 202.
    EXPECT_EQ(form.btOK->x(), 200 - 75 - 2);
    EXPECT_EQ(form.btCancel->x(), 202);
    EXPECT_EQ(form.BottomPanel->geometry(), QRect(0, 300 - 37, 400, 37));
    EXPECT_GE(form.minimumWidth(), 75 + 75 + 15);
}

} // namespace
} // namespace kelvara
