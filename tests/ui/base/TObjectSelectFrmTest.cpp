/*
 * Checks the selection form together with the Qt view that displays it. The form holds the rows
 * and their ticks, the view mirrors them in a tree widget, and a tick made in the widget shows up
 * in the form's CheckedObjects. Rows also follow the life of their objects, so ending an object
 * changes both the form and the view.
 */
#include "ui/base/TObjectSelectFrm.h"

#include "UiBaseFixture.h"
#include "foundation/TJXObject.h"
#include "ui/base/DialogViews.h"
#include "ui/base/ListControls.h"

namespace kelvara {
namespace {

using test::TUiBaseTest;

class ObjectSelectTest : public TUiBaseTest
{
protected:
    ObjectSelectTest()
    {
        // Both objects share a short name and only Second gets an alias, so the captions show
        // which of the two was used.
        for (TJXObject *object : {First, Second}) {
            object->SetNameShort(u"Graph");
        }
        Second->SetAlias(u"Overview");
    }
    ~ObjectSelectTest() override
    {
        // Null when the test has already ended Second itself.
        if (Second) {
            Second->Free();
        }
        First->Free();
    }

    TJXObject *First = CreateObject<TJXObject>();
    TJXObject *Second = CreateObject<TJXObject>();
    // The owners' references; Free ends an object while they are held.
    TComPtr<IInterface> HoldFirst{First->Self()};
    TComPtr<IInterface> HoldSecond{Second->Self()};
};

TEST_F(ObjectSelectTest, RowsShowNamesAndLeaveWhenTheirObjectEnds)
{
    TObjectSelectFrm form;
    form.Add(First);
    form.Add(Second);
    TObjectSelectView view(form);
    ASSERT_EQ(form.ListView().size(), 2u);
    EXPECT_EQ(form.ListView()[1].Caption, u"Overview");
    EXPECT_EQ(form.ListView()[0].Caption,
              First->GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort}));
    view.List()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Compared through Identity, because one object can be reached through several interface
    // pointers with different addresses.
    EXPECT_EQ(form.CheckedObjects(), std::vector<IInterface *>{Identity(Second->Self()).Get()});

    // The chosen object ends while the picker is shown: it can no longer be returned.
    std::exchange(Second, nullptr)->Free();
    EXPECT_EQ(form.ListView().size(), 1u);
    EXPECT_EQ(view.List()->topLevelItemCount(), 1);
    EXPECT_TRUE(form.CheckedObjects().empty());
}

TEST_F(ObjectSelectTest, ShownThroughTheDialogs)
{
    TObjectSelectFrm form;
    form.Add(First);
    Dialogs.OnObjectSelect = [](TObjectSelectFrm &picker) {
        picker.SetChecked(0, true);
        return mrOk;
    };
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.CheckedObjects().size(), 1u);
}

} // namespace
} // namespace kelvara
