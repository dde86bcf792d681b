/*
 * Checks that the picker answers with one tick for each object it was given, in the order given.
 * PickObjects puts the objects into a selection form, a scripted handler plays the user on that
 * form, and the handler's modal result decides whether the ticks count.
 */
#include "ui/base/TObjectPickerDialog.h"

#include "UiBaseFixture.h"
#include "foundation/TJXObject.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/TObjectSelectFrm.h"

namespace kelvara {
namespace {

using test::TUiBaseTest;

class ObjectPickerTest : public TUiBaseTest
{
protected:
    // Free ends an object although the Hold members still refer to it. A test that ends one itself
    // must set the pointer to null, or it would be freed twice.
    ~ObjectPickerTest() override
    {
        for (TJXObject *object : {First, Second, Third}) {
            if (object != nullptr) {
                object->Free();
            }
        }
    }
    std::vector<TComPtr<IJXObject>> Objects() const
    {
        std::vector<TComPtr<IJXObject>> objects;
        for (TJXObject *object : {First, Second, Third}) {
            // An ended object gives a null entry instead of a shorter list, so the positions keep
            // matching First, Second and Third.
            objects.push_back(object != nullptr ? Query<IJXObject>(object->Self()) : nullptr);
        }
        return objects;
    }

    TJXObject *First = CreateObject<TJXObject>();
    TJXObject *Second = CreateObject<TJXObject>();
    TJXObject *Third = CreateObject<TJXObject>();
    // Initialised from First, so it must stay declared after it.
    TComPtr<IInterface> HoldFirst{First->Self()};
    TComPtr<IInterface> HoldSecond{Second->Self()};
    TComPtr<IInterface> HoldThird{Third->Self()};
    testing::TScriptedDialogs Dialogs;
    TObjectPickerDialog Picker;
};

TEST_F(ObjectPickerTest, EveryObjectStartsTickedAndTheTicksLeftAreAnswered)
{
    WideString caption;
    Dialogs.OnObjectSelect = [&caption](TObjectSelectFrm &form) {
        caption = form.Caption;
        EXPECT_EQ(form.ListView().size(), 3u);
        for (const TObjectSelectFrm::TRow &row : form.ListView()) {
            EXPECT_TRUE(row.Checked);
        }
        form.SetChecked(1, false);
        return mrOk;
    };
    std::vector<bool> checked;
    ASSERT_TRUE(Picker.PickObjects(u"Disconnect", Objects(), checked));
    EXPECT_EQ(caption, u"Disconnect");
    EXPECT_EQ(checked, (std::vector<bool>{true, false, true}));
}

TEST_F(ObjectPickerTest, CancelAndVanishedRowsTickNothing)
{
    Dialogs.OnObjectSelect = [](TObjectSelectFrm &) { return mrCancel; };
    // Starts with one true entry to show that a cancel overwrites the old content too: one tick
    // becomes three cleared ones.
    std::vector<bool> checked{true};
    EXPECT_FALSE(Picker.PickObjects(u"", Objects(), checked));
    EXPECT_EQ(checked, (std::vector<bool>{false, false, false}));

    // A row whose object ends while the window is open keeps the others' positions.
    Dialogs.OnObjectSelect = [this](TObjectSelectFrm &) {
        First->Free();
        First = nullptr;
        return mrOk;
    };
    // Built before the handler ends First, so the picker starts with three rows and still has to
    // answer for three.
    const std::vector<TComPtr<IJXObject>> objects = Objects();
    ASSERT_TRUE(Picker.PickObjects(u"", objects, checked));
    EXPECT_EQ(checked, (std::vector<bool>{false, true, true}));
}

} // namespace
} // namespace kelvara
