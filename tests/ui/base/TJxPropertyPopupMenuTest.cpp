/*
 * Binds a popup menu to a property and checks the entries it offers for each kind of value.
 * Enumerations give radio entries, sets give entries that switch single members, and allowed
 * numbers give one entry each plus one that opens a dialog. A click writes to the target object,
 * and changes to the property come back to the marks through its item. The fixture binds by name
 * and turns the entries into a short string of marks, so a test can compare the whole menu at
 * once.
 */
#include "ui/base/TJxPropertyPopupMenu.h"

#include "ItemFixtures.h"
#include "foundation/AttributeNames.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxPropertyMerged.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TJxMenuView.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TMode;
using test::TModes;

class PropertyPopupMenuTest : public test::TItemsTest
{
protected:
    // The popup reads the value while it is being bound, so a test that expects certain marks sets
    // the target's field before calling this.
    void Bind(const std::string &name)
    {
        Property(name);
        Popup.SetJxProperty(Query<IJxProperty>(Item(name).Get()).Get());
    }
    // One mark per entry: x checked, . unchecked, - disabled (then unchecked).
    std::string Marks() const
    {
        std::string marks;
        for (std::int32_t i = 0; i < Popup.Count(); ++i) {
            const TJxMenuItemEx &item = Popup.Items(i);
            marks += !item.Enabled() ? '-' : item.Checked() ? 'x' : '.';
        }
        return marks;
    }

    TJxPropertyPopupMenu Popup;
};

TEST_F(PropertyPopupMenuTest, EnumerationValuesAreRadioEntriesThatFollowTheValue)
{
    // Written straight to the field, as nothing listens yet. mdXY is the second of three values,
    // hence the mark in the middle.
    Target.FMode = TMode::mdXY;
    Bind("Mode");
    EXPECT_EQ(Marks(), ".x.");
    EXPECT_TRUE(Popup.Items(0).RadioItem());
    Popup.Items(2).Click();
    EXPECT_EQ(Target.FMode, TMode::mdFFT);
    EXPECT_EQ(Marks(), "..x");
    // A change from outside the popup has to move the radio mark just as a click does.
    Target.SetMode(TMode::mdXT);
    EXPECT_EQ(Marks(), "x..");
    EXPECT_TRUE(Traces().empty()) << "the popup writes no trace of its own";
}

TEST_F(PropertyPopupMenuTest, SetMembersAreAddedAndRemoved)
{
    Target.FShown = TModes{TMode::mdXT, TMode::mdFFT};
    Bind("Shown");
    EXPECT_EQ(Marks(), "x.x");
    // Each click flips one member and leaves the others alone: the first adds mdXY, and the one on
    // entry 2 takes mdFFT out.
    Popup.Items(1).Click();
    EXPECT_EQ(Target.FShown, (TModes{TMode::mdXT, TMode::mdXY, TMode::mdFFT}));
    Popup.Items(2).Click();
    EXPECT_EQ(Target.FShown, (TModes{TMode::mdXT, TMode::mdXY}));
    EXPECT_EQ(Marks(), "xx.");
}

TEST_F(PropertyPopupMenuTest, AllowedNumbersWithTheDialogEntry)
{
    TJxPropertyObject *level = Property("Level");
    const double allowed[] = {1, 2, 5};
    // The allowed values are attached before binding, so they are there when the popup first
    // builds its entries.
    level->AddAttributeAllowedSet(allowed);
    Target.FLevel = 3;
    Popup.SetJxProperty(Query<IJxProperty>(level->Self()).Get());
    // Three allowed values and the dialog entry.
    ASSERT_EQ(Popup.Count(), 4);
    std::int32_t dialogEntry = -1;
    for (std::int32_t i = 0; i < Popup.Count(); ++i) {
        // The dialog entry has no value of its own, and its empty Value is what tells it apart,
        // wherever it stands in the menu.
        if (VarIsEmpty(static_cast<TJxPropertyPopupMenuItem &>(Popup.Items(i)).Value)) {
            dialogEntry = i;
        }
    }
    // Stops here if it was not found, because Items(-1) would follow.
    ASSERT_NE(dialogEntry, -1);
    EXPECT_TRUE(Popup.Items(dialogEntry).Checked()) << "no allowed value matches 3";
    // Answers the edit dialog as a user would, and has to be in place before the click opens it.
    Dialogs.OnEditForm = [](TEditForm &form) {
        form.EditText = u"4";
        return mrOk;
    };
    Popup.Items(dialogEntry).Click();
    // 4 is not among 1, 2 and 5: the dialog entry accepts numbers outside the allowed ones. Unlike
    // a click on an enumeration value, this way leaves a trace.
    EXPECT_EQ(Target.FLevel, 4);
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Level.UserDefined(4)"}));
}

// A merged property computes its allowed values when they are first read after a change,
// and announces them then: the menu refilling on the first announcement lists them once.
TEST_F(PropertyPopupMenuTest, AllowedValuesAnnouncedWhileTheMenuReadsThemAreListedOnce)
{
    const double allowed[] = {1, 2, 5};
    Property("Level")->AddAttributeAllowedSet(allowed);
    // The same property of a second object.
    test::TMenuTarget other;
    TJxInterfaceItemListObject *otherList = CreateObject<TJxInterfaceItemListObject>();
    const TComPtr<IInterface> holdOther = otherList->Self();
    // Set before registering, because the target's setters announce through this list.
    other.List = otherList;
    static_cast<TJxPropertyObject *>(
        otherList->RegisterInterfaceItem(&other, "Level", u"Level item", 0))
        ->AddAttributeAllowedSet(allowed);

    TComPtr<TJxPropertyMerged> merged(CreateObject<TJxPropertyMerged>());
    ASSERT_TRUE(merged->Add(Item("Level").Get()));
    Popup.SetJxProperty(static_cast<IJxProperty *>(merged.Get()));
    ASSERT_EQ(Popup.Count(), 4);
    // The second object joins: the merged allowed values change and are read again.
    ASSERT_TRUE(merged->Add(otherList->InterfaceItemOf("Level").Get()));
    // Still three values and the dialog entry. Listing the values twice would give at least 3 + 3
    // + 1 = 7.
    EXPECT_EQ(Popup.Count(), 4);
    // The popup belongs to the fixture and outlives these locals, so it lets go of the merged
    // property before that property and the second list end.
    Popup.SetJxProperty(nullptr);
    merged.Reset();
    otherList->Free();
}

TEST_F(PropertyPopupMenuTest, BooleanOffersNothing)
{
    Bind("Flag");
    EXPECT_EQ(Popup.Count(), 0);
}

TEST_F(PropertyPopupMenuTest, EnabledStateFollowsTheProperty)
{
    Bind("Mode");
    List->SetEnabled("Mode", false);
    EXPECT_EQ(Marks(), "---");
    List->SetEnabled("Mode", true);
    // The value did not change while the property was disabled, so the mark returns to the first
    // entry.
    EXPECT_EQ(Marks(), "x..");
}

TEST_F(PropertyPopupMenuTest, OpenMenuClosesWhenThePropertyHidesAndEmptiesWhenItEnds)
{
    Bind("Mode");
    QMenu menu;
    new TJxMenuView(&menu, Popup);
    ASSERT_EQ(menu.actions().size(), 3);
    // The menu has to be open for the next step, which checks that hiding the property closes it.
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(menu.isVisible());
    List->SetVisible("Mode", false);
    EXPECT_FALSE(menu.isVisible());

    // The popup drops its entries and its property at once, and the view empties the menu without
    // waiting for deferred deletions.
    List->UnRegisterInterfaceItem("Mode");
    EXPECT_EQ(Popup.Count(), 0);
    EXPECT_EQ(Popup.GetJxProperty(), nullptr);
    EXPECT_TRUE(menu.actions().isEmpty());
}

} // namespace
} // namespace kelvara
