/*
 * Checks toolbar items bound to interface items, from the caption rules up to real buttons on a
 * QToolBar. PropertyTBCaption works out caption and hint from plain input; TJxPropertyTBItem uses
 * a property's value and follows its changes; CreateInterfaceItemTBAction wraps such an item in a
 * Qt action whose button or drop-down triggers it. The fixture's Target holds the values, so a
 * test can change them by click or from outside and compare both the item and the trace lines. An
 * item has to be bound to its property before its caption, entries or check marks mean anything.
 */
#include "ItemFixtures.h"
#include "foundation/AttributeAccess.h"
#include "foundation/IJxAttribute.h"
#include "foundation/IJxProperty.h"
#include "ui/base/OwnToolbarItems.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TJxInterfaceItemTBItem.h"
#include "ui/base/TJxTBItemAction.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TMode;
using test::TModes;

TEST(PropertyTBCaptionTest, CaptionAndHintTable)
{
    struct TCase
    {
        const char *Name;
        TPropertyTBCaptionInput Input;
        std::u16string Caption;
        std::u16string Hint;
    };
    // Sets the fields that describe the value; the two layout settings keep their defaults unless
    // the next helper changes them.
    const auto input = [](bool unassigned, bool isBool, bool checked, std::u16string text) {
        TPropertyTBCaptionInput result;
        result.Name = u"Level";
        result.Unassigned = unassigned;
        result.IsBool = isBool;
        result.Checked = checked;
        result.DisplayText = std::move(text);
        return result;
    };
    const auto with = [](TPropertyTBCaptionInput result, bool shortCaption, bool lines) {
        result.ShortCaption = shortCaption;
        result.SeperateLines = lines;
        return result;
    };
    // The hint is name and value in all rows, with - for an unassigned value and '' for an empty
    // text. The caption varies: for 5 V it is the pair, the value alone when short, or the pair on
    // two lines. A Boolean leaves the caption as it was, even with both settings on.
    const TCase cases[] = {
        {"unassigned", input(true, false, false, u""), u"Level", u"Level: -"},
        {"unassigned short", with(input(true, false, false, u""), true, false), u"-", u"Level: -"},
        {"unassigned Boolean", input(true, true, false, u""), u"old", u"Level: -"},
        {"Boolean set", input(false, true, true, u""), u"old", u"Level: On"},
        {"Boolean cleared",
         with(input(false, true, false, u""), true, true),
         u"old",
         u"Level: Off"},
        {"value", input(false, false, false, u"5 V"), u"Level: 5 V", u"Level: 5 V"},
        {"value short",
         with(input(false, false, false, u"5 V"), true, false),
         u"5 V",
         u"Level: 5 V"},
        {"value on two lines",
         with(input(false, false, false, u"5 V"), false, true),
         u"Level:\n\r5 V",
         u"Level: 5 V"},
        {"empty text", with(input(false, false, false, u""), false, true), u"Level", u"Level: ''"},
        {"empty text short",
         with(input(false, false, false, u""), true, false),
         u"''",
         u"Level: ''"},
    };
    UITexts.AddItem(0x10030E, u"On");
    UITexts.AddItem(0x10034C, u"Off");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts with a marker text, so that a caption left untouched differs from one that was
        // written.
        WideString caption = u"old";
        WideString hint;
        PropertyTBCaption(c.Input, caption, hint);
        EXPECT_EQ(caption, c.Caption);
        EXPECT_EQ(hint, c.Hint);
    }
    // The table is shared between tests; clearing it keeps the two texts added above from reaching
    // later ones. The checks in the loop do not return early, so this line is reached after a
    // failure too.
    UITexts = TJXIDWideStrings();
}

class InterfaceItemToolbarTest : public test::TItemsTest
{
protected:
    // Registers the property and binds a new item to it. T chooses the item class, so the
    // short-caption class goes through the same steps.
    template <class T = TJxPropertyTBItem>
    std::unique_ptr<T> Bound(const std::string &name)
    {
        Property(name);
        auto item = std::make_unique<T>();
        item->SetJxProperty(Query<IJxProperty>(Item(name).Get()).Get());
        return item;
    }
    static std::string Checks(const TJxMenuItemEx &item)
    {
        std::string marks;
        for (std::int32_t i = 0; i < item.Count(); ++i) {
            marks += item.Items(i).Checked() ? 'x' : '.';
        }
        return marks;
    }
};

// The factory answers null for whatever is neither an action nor a property: null itself, an item
// list and an attribute.
TEST_F(InterfaceItemToolbarTest, FactoryMakesActionAndPropertyItemsOnly)
{
    Action("Force");
    Property("Level");
    const std::unique_ptr<TJxInterfaceItemTBItem> action =
        CreateInterfaceItemTBItem(Item("Force").Get());
    EXPECT_NE(dynamic_cast<TJxActionTBItem *>(action.get()), nullptr);
    EXPECT_EQ(action->Caption(), u"Force item");
    const std::unique_ptr<TJxInterfaceItemTBItem> property =
        CreateInterfaceItemTBItem(Item("Level").Get());
    ASSERT_NE(dynamic_cast<TJxPropertyTBItem *>(property.get()), nullptr);
    EXPECT_EQ(property->Caption(), u"Level item: 0");
    EXPECT_EQ(CreateInterfaceItemTBItem(nullptr), nullptr);
    EXPECT_EQ(CreateInterfaceItemTBItem(List->Self()), nullptr) << "an item list";
    // An attribute also answers to IJxProperty, so asking for that interface is not enough to
    // recognise a property. The assertion below makes sure this case really is the tricky one.
    Property("Count")->AddAttributeInt("Max", 9, /*bReplaceIfPresent=*/false);
    const TComPtr<IJxAttribute> max = FindAttribute(Item("Count").Get(), "Max");
    ASSERT_TRUE(Supports<IJxProperty>(max.Get())) << "answered through its property";
    EXPECT_EQ(CreateInterfaceItemTBItem(max.Get()), nullptr) << "an attribute";
}

TEST_F(InterfaceItemToolbarTest, PropertyCaptionFollowsValueAndSettings)
{
    Target.FLevel = 5;
    const auto level = Bound("Level");
    EXPECT_EQ(level->Caption(), u"Level item: 5");
    level->DisplayName = u"Level";
    level->SetSeperateLines(true);
    EXPECT_EQ(level->Caption(), u"Level:\n\r5");
    EXPECT_EQ(level->Hint(), u"Level: 5");
    Target.SetLevel(7);
    EXPECT_EQ(level->Caption(), u"Level:\n\r7");
    // Overrides the two-line setting, which is still on: the value stands alone.
    level->SetShortCaption(true);
    EXPECT_EQ(level->Caption(), u"7");

    const auto any = Bound<TJxPropertyTBItemShortCaption>("Any");
    EXPECT_EQ(any->Caption(), u"-") << "an Unassigned value";
    EXPECT_EQ(any->Hint(), u"Any item: -");
    // An empty string is a value, unlike Unassigned, and so is shown as two quotes instead of a
    // dash.
    Target.SetAny(Variant(WideString()));
    EXPECT_EQ(any->Caption(), u"''") << "an empty display text";
}

TEST_F(InterfaceItemToolbarTest, BooleanTogglesWithoutDropDown)
{
    const auto flag = Bound("Flag");
    flag->TracePrefix = u"Scope.";
    // A Boolean needs no list of values, so the click itself toggles it.
    EXPECT_EQ(flag->Count(), 0);
    EXPECT_FALSE(flag->Submenu());
    flag->Click();
    EXPECT_TRUE(Target.FFlag);
    EXPECT_TRUE(flag->Checked());
    EXPECT_EQ(flag->Caption(), u"Flag item") << "the caption stays the name";
    EXPECT_EQ(flag->Hint(), u"Flag item: On");
    flag->Click();
    EXPECT_FALSE(Target.FFlag);
    EXPECT_EQ(flag->Hint(), u"Flag item: Off");
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Scope.Flag = True", "Scope.Flag = False"}));
}

TEST_F(InterfaceItemToolbarTest, EnumerationEntriesExcludeEachOther)
{
    const auto mode = Bound("Mode");
    ASSERT_EQ(mode->Count(), 3);
    EXPECT_TRUE(mode->Submenu());
    EXPECT_EQ(Checks(*mode), "x..");
    mode->Items(1).Click();
    EXPECT_EQ(Target.FMode, TMode::mdXY);
    EXPECT_EQ(Checks(*mode), ".x.");
    // Not a click, so it moves the check mark without adding a trace; the single trace below is
    // from the entry clicked before.
    Target.SetMode(TMode::mdFFT);
    EXPECT_EQ(Checks(*mode), "..x") << "a change from outside moves the check";
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Mode = 1"}));
}

TEST_F(InterfaceItemToolbarTest, SetEntriesToggleTheirBits)
{
    Target.FShown = TModes{TMode::mdXT, TMode::mdFFT};
    const auto shown = Bound("Shown");
    ASSERT_EQ(shown->Count(), 3);
    EXPECT_EQ(Checks(*shown), "x.x");
    // From bits 0 and 2, this click adds bit 1 and the next removes bit 2, leaving the first two
    // checked. Unlike the entries of an enumeration, these do not clear one another.
    shown->Items(1).Click();
    EXPECT_EQ(Target.FShown, (TModes{TMode::mdXT, TMode::mdXY, TMode::mdFFT}));
    shown->Items(2).Click();
    EXPECT_EQ(Target.FShown, (TModes{TMode::mdXT, TMode::mdXY}));
    EXPECT_EQ(Checks(*shown), "xx.");
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Shown.SetBit(1)", "Shown.ClearBit(2)"}));
}

TEST_F(InterfaceItemToolbarTest, PlainValueOpensTheDialog)
{
    const auto count = Bound("Count");
    Dialogs.OnEditForm = [](TEditForm &form) {
        form.EditText = u"8";
        return mrOk;
    };
    count->Click();
    EXPECT_EQ(Target.FCount, 8);
    EXPECT_EQ(count->Caption(), u"Count item: 8");
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Count.UserDefined(8)"}));
}

TEST_F(InterfaceItemToolbarTest, RebindingLeavesTheOldProperty)
{
    const auto item = Bound("Count");
    Property("Level");
    // The second binding replaces the first. A later change of Count must not touch the caption,
    // while a change of Level must, which shows that the item listens to the new property alone.
    item->SetJxProperty(Query<IJxProperty>(Item("Level").Get()).Get());
    EXPECT_EQ(item->Caption(), u"Level item: 0");
    Target.SetCount(4);
    EXPECT_EQ(item->Caption(), u"Level item: 0");
    Target.SetLevel(2);
    EXPECT_EQ(item->Caption(), u"Level item: 2");
}

TEST_F(InterfaceItemToolbarTest, ItemFollowsEnabledAndVisible)
{
    // Kept as a pointer, because the test switches the interface item itself and watches the
    // toolbar item follow.
    auto *level = Property("Level");
    auto item = std::make_unique<TJxPropertyTBItem>();
    item->SetJxProperty(Query<IJxProperty>(Item("Level").Get()).Get());
    level->SetEnabled(false);
    EXPECT_FALSE(item->Enabled());
    level->SetVisible(false);
    EXPECT_FALSE(item->Visible());
}

// The button of `action` on `bar`.
QToolButton *Button(QToolBar &bar, QAction *action)
{
    // Null when the bar has no widget for the action or the widget is no tool button.
    return qobject_cast<QToolButton *>(bar.widgetForAction(action));
}

TEST_F(InterfaceItemToolbarTest, ToolbarButtonShowsTheItemAndKeepsItsWidth)
{
    Target.FLevel = 12;
    Property("Level");
    QToolBar bar;
    TJxTBItemAction *action = CreateInterfaceItemTBAction(Item("Level").Get(), &bar);
    ASSERT_NE(action, nullptr);
    auto &level = dynamic_cast<TJxPropertyTBItem &>(action->Item());
    level.SetSeperateLines(true);
    bar.addAction(action);
    bar.show();
    QToolButton *button = Button(bar, action);
    // The action supplies its own button class instead of the plain QToolButton; that class holds
    // the width checked below.
    ASSERT_NE(dynamic_cast<TSpTBXItemViewerNoShrink *>(button), nullptr);
    // The item's caption parts its lines with two characters, \n\r, which have to become a single
    // break on the button.
    EXPECT_EQ(button->text(), QString("Level item:\n12")) << "one line break";
    EXPECT_EQ(action->toolTip(), QString("Level item: 12"));
    // Back to one line before measuring, so that Level item: 12 is compared with the shorter Level
    // item: 1 and the line layout plays no part.
    level.SetSeperateLines(false);
    const int wide = button->sizeHint().width();
    Target.SetLevel(1);
    EXPECT_EQ(button->text(), QString("Level item: 1"));
    EXPECT_EQ(button->sizeHint().width(), wide) << "a shorter caption keeps the width";
}

TEST_F(InterfaceItemToolbarTest, ToolbarDropDownChoosesAPreset)
{
    Property("Mode");
    Property("Flag");
    QToolBar bar;
    TJxTBItemAction *mode = CreateInterfaceItemTBAction(Item("Mode").Get(), &bar);
    TJxTBItemAction *flag = CreateInterfaceItemTBAction(Item("Flag").Get(), &bar);
    bar.addAction(mode);
    bar.addAction(flag);
    bar.show();
    ASSERT_EQ(mode->menu(), mode->DropDown());
    // With InstantPopup a press on the button opens the list at once and does not trigger the
    // action itself.
    EXPECT_EQ(Button(bar, mode)->popupMode(), QToolButton::InstantPopup);
    const QList<QAction *> entries = mode->DropDown()->actions();
    ASSERT_EQ(entries.size(), 3);
    ASSERT_NE(entries[0]->actionGroup(), nullptr);
    EXPECT_TRUE(entries[0]->actionGroup()->isExclusive());
    // The third entry stands for mdFFT; choosing it sets the property, and the check mark follows.
    entries[2]->trigger();
    EXPECT_EQ(Target.FMode, TMode::mdFFT);
    EXPECT_TRUE(entries[2]->isChecked());

    // A Boolean has no drop-down, so its button is clicked directly, once for each state.
    EXPECT_EQ(flag->menu(), nullptr);
    Button(bar, flag)->click();
    EXPECT_TRUE(Target.FFlag);
    EXPECT_TRUE(flag->isChecked());
    Button(bar, flag)->click();
    EXPECT_FALSE(Target.FFlag);
    EXPECT_FALSE(flag->isChecked()) << "the model decides the check mark";
}

TEST_F(InterfaceItemToolbarTest, ActionThatEndsItsItemLeavesTheToolbar)
{
    Action("Delete");
    Action("Force");
    QToolBar bar;
    TJxTBItemAction *remove = CreateInterfaceItemTBAction(Item("Delete").Get(), &bar);
    // The prefix does reach the trace of an action here, whereas action entries in a menu leave it
    // out.
    remove->Item().TracePrefix = u"Scope.";
    bar.addAction(remove);
    bar.addAction(CreateInterfaceItemTBAction(Item("Force").Get(), &bar));
    bar.show();
    // QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching a dead action.
    const QPointer<TJxTBItemAction> watch(remove);
    // The action ends its item while its own button is still handling the click. It therefore
    // leaves the bar at once but is destroyed later, when the deferred deletions are sent below.
    Button(bar, remove)->click();
    ASSERT_EQ(bar.actions().size(), 1);
    // Compares addresses only; the one action left is the one for Force.
    EXPECT_NE(bar.actions()[0], remove);
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Scope.Delete"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "deleted from the event loop";
}

} // namespace
} // namespace kelvara
