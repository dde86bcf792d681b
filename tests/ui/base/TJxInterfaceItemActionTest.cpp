/*
 * Binds actions to the published members of a small target object and checks that commands and
 * changes travel both ways. The fixture registers each member as an interface item in a list
 * object; an action executes through its item, and the target's setters announce changes through
 * the same list, which updates the check marks. Enabling, hiding or unregistering an item reaches
 * its action along this path too. Actions whose item ends are deleted later through Qt's event
 * queue, so tests send those events before they look for leftovers. The closing tests cover
 * actions made from a plain callback, which need no item.
 */
#include "ui/base/TJxInterfaceItemAction.h"

#include "common/TextTable.h"
#include "common/ui/TActionMenuItem.h"
#include "foundation/EnumItemInfo.h"
#include "foundation/IJxAction.h"
#include "foundation/IJxProperty.h"
#include "platform/rtl/TEnumSet.h"
#include "foundation/TJxInterfaceItemListObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/TJXCheckBoxActionLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// The order matters: actions address these values by ordinal, so 1 is cpDC and 3 is cpGround, and
// bit n of a set mask stands for ordinal n.
enum class TCoupling : std::uint8_t { cpOff, cpDC, cpAC, cpGround };
// Listed in ordinal order, since a name is found by its position.
constexpr std::string_view CouplingNames[] = {"cpOff", "cpDC", "cpAC", "cpGround"};
constexpr TTypeInfo TypeInfoCoupling = EnumerationTypeInfo("TCoupling", CouplingNames);
using TCouplings = TEnumSet<TCoupling, 4>;
constexpr TTypeInfo TypeInfoCouplings = SetTypeInfo("TCouplings", TypeInfoCoupling);

class TItemList;

// Publishes one property of each kind the actions care about; its setters announce their
// changes, as an object's setters do. Delete ends the item that runs it.
class TActionTarget : public TObject
{
public:
    // Declares the static Published record, which is defined further down, behind the property and
    // method tables it refers to.
    KELVARA_PUBLISHED_CLASS

    bool FFlag = false;
    TCoupling FCoupling = TCoupling::cpDC;
    TCouplings FInputs;
    std::int32_t FCount = 0;
    int Forced = 0;
    // Has to be set before a setter or Delete runs, because they use it without a null check.
    TJxInterfaceItemListObject *List = nullptr;

    void SetFlag(bool value)
    {
        // The value is stored before the announcement, so an action that reads the property in
        // response sees the new value.
        FFlag = value;
        List->Changed("Flag");
    }
    void SetCoupling(TCoupling value)
    {
        FCoupling = value;
        List->Changed("Coupling");
    }
    void SetInputs(TCouplings value)
    {
        FInputs = value;
        List->Changed("Inputs");
    }
    void Force() { ++Forced; }
    // Unregisters the item while that item is still executing, which is the hard case for an
    // action bound to it.
    void Delete() { List->UnRegisterInterfaceItem("Delete"); }
};

// Reading goes straight to the field and writing through the setter, so a write by an action is
// announced as well. Count names its field for both, so writing it announces nothing.
constexpr TPublishedProperty ActionTargetProperties[] = {
    PublishedProperty<&TActionTarget::FFlag, &TActionTarget::SetFlag>("Flag", TypeInfoBoolean),
    PublishedProperty<&TActionTarget::FCoupling, &TActionTarget::SetCoupling>("Coupling",
                                                                              TypeInfoCoupling),
    PublishedProperty<&TActionTarget::FInputs, &TActionTarget::SetInputs>("Inputs",
                                                                          TypeInfoCouplings),
    PublishedProperty<&TActionTarget::FCount, &TActionTarget::FCount>("Count", TypeInfoInteger),
};
constexpr TPublishedMethod ActionTargetMethods[] = {
    PublishedMethod<&TActionTarget::Force>("Force"),
    PublishedMethod<&TActionTarget::Delete>("Delete")};

} // namespace

// A static member has to be defined in a namespace that encloses its class, hence the break in the
// unnamed namespace here.
constinit const TPublishedClass TActionTarget::Published{
    &TObject::Published, ActionTargetProperties, ActionTargetMethods};

namespace {

void DeleteDeferred()
{
    // Qt holds deleteLater requests back until an event loop handles them. No loop runs in these
    // tests, so the requests are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ItemActionTest : public ::testing::Test
{
protected:
    ItemActionTest()
    {
        // The target gets its list before the first item is registered, so no setter can meet a
        // null list.
        Target.List = List;
        // Each name has to match a published property or method of the target. The captions follow
        // from it: "Flag" becomes "Flag item".
        for (const char *name : {"Flag", "Coupling", "Inputs", "Count", "Force", "Delete"}) {
            List->RegisterInterfaceItem(&Target, name, Utf8ToWide(name) + u" item", 0);
        }
        // Starts from an empty global text table with a single entry, so no text of another test
        // can turn up as a caption.
        UITexts = TJXIDWideStrings();
        UITexts.AddItem(0x100601, u"DC coupling");
        // One ID per ordinal: value 1 has 0x100601 and therefore the text "DC coupling". The other
        // three IDs have no text in the table.
        const std::uint32_t ids[] = {0x100600, 0x100601, 0x100602, 0x100603};
        RegisterEnumItemTextIDs(&TypeInfoCoupling, ids);
    }
    ~ItemActionTest() override
    {
        // Ending the list ends the items, and the bound actions then wait for deferred deletion.
        // Sending those events here removes them while Owner and Target still exist.
        List->Free();
        DeleteDeferred();
        UITexts = TJXIDWideStrings();
    }

    // Gives null once the item has been unregistered.
    TComPtr<IJxInterfaceItem> Item(std::string_view name) { return List->InterfaceItemOf(name); }

    QObject Owner;
    TActionTarget Target;
    TJxInterfaceItemListObject *List = CreateObject<TJxInterfaceItemListObject>();
    // Initialised from List, so it has to be declared after it; members are set up in the order of
    // declaration.
    TComPtr<IInterface> HoldList{List->Self()};
    testing::TScriptedDialogs Dialogs;
};

// Runs f and returns the text of the Exception it throws. A call that throws nothing gives "no
// exception", so a missing refusal shows up as a plain text mismatch. Exceptions of other types
// pass through and fail the test.
template <class F>
std::string Message(F &&f)
{
    try {
        f();
    } catch (const Exception &e) {
        return WideToUtf8(e.Message());
    }
    return "no exception";
}

TEST_F(ItemActionTest, BindingTakesCaptionAndFollowsEnabledAndVisible)
{
    auto *action = TJxInterfaceItemAction::CreateFor<TJxActionAction>(&Owner, Item("Force").Get());
    EXPECT_EQ(action->text(), "Force item");
    List->SetEnabled("Force", false);
    EXPECT_FALSE(action->isEnabled());
    List->SetVisible("Force", false);
    EXPECT_FALSE(action->isVisible());
    // Visible and enabled are separate states of the item, so both are restored before the action
    // is expected to run.
    List->SetVisible("Force", true);
    List->SetEnabled("Force", true);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(Target.Forced, 1);

    // A plain item action unbound: empty caption, states kept.
    auto *plain =
        TJxInterfaceItemAction::CreateFor<TJxInterfaceItemAction>(&Owner, Item("Count").Get());
    // Set on the action itself and not through the list, to show that unbinding leaves this state
    // alone.
    plain->setEnabled(false);
    plain->SetJxInterfaceItem(nullptr);
    EXPECT_TRUE(plain->text().isEmpty());
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_EQ(plain->GetJxInterfaceItem(), nullptr);
}

TEST_F(ItemActionTest, RefusedItemsNameTheClass)
{
    struct TCase
    {
        std::function<void()> Bind;
        std::string Expected;
    };
    // Each case offers a class an item of the wrong kind, and the message has to begin with the
    // name of that class. A null item gets the text for something that is no property at all, not
    // the one about the wrong property type.
    const TCase cases[] = {
        {[&] {
             TJxInterfaceItemAction::CreateFor<TJxPropertyActionSetItem>(&Owner,
                                                                         Item("Count").Get());
         },
         "TJxPropertyActionSetItem only supports set properties!"},
        {[&] {
             TJxInterfaceItemAction::CreateFor<TJxPropertyActionBoolean>(&Owner,
                                                                         Item("Coupling").Get());
         },
         "TJxPropertyActionBoolean only supports Boolean properties!"},
        {[&] {
             TJxInterfaceItemAction::CreateFor<TJxPropertyActionEnumItem>(&Owner,
                                                                          Item("Inputs").Get());
         },
         "TJxPropertyActionEnumItem only supports enumeration properties!"},
        {[&] { TJxInterfaceItemAction::CreateFor<TJxPropertyActionBoolean>(&Owner, nullptr); },
         "TJxPropertyActionBoolean only supports properties!"},
        {[&] { TJxInterfaceItemAction::CreateFor<TJxPropertyAction>(&Owner, Item("Force").Get()); },
         "TJxPropertyAction only supports properties!"},
        {[&] { TJxInterfaceItemAction::CreateFor<TJxActionAction>(&Owner, Item("Flag").Get()); },
         "TJxActionAction only supports actions!"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(Message(c.Bind), c.Expected);
    }
    // The half-made actions are gone.
    EXPECT_TRUE(Owner.children().isEmpty());

    // A refused rebinding keeps the previous item and state.
    auto *action = TJxPropertyValueAction::CreateForValue<TJxPropertyActionSetItem>(
        &Owner, Item("Inputs").Get(), 0b0110);
    // The caption comes from the mask 0b0110, members 1 and 2. It is kept here to show that the
    // failed rebinding did not change it first.
    const QString caption = action->text();
    EXPECT_EQ(Message([&] { action->SetJxInterfaceItem(Item("Count").Get()); }),
              "TJxPropertyActionSetItem only supports set properties!");
    EXPECT_EQ(action->GetJxInterfaceItem(), Item("Inputs"));
    EXPECT_EQ(action->text(), caption);

    // Enumeration actions take Boolean properties.
    auto *flag = TJxPropertyValueAction::CreateForValue<TJxPropertyActionEnumItem>(
        &Owner, Item("Flag").Get(), 1);
    // As an ordinal, the action's value 1 means True, so executing it turns the flag on.
    EXPECT_TRUE(flag->Execute());
    EXPECT_TRUE(Target.FFlag);
    EXPECT_TRUE(flag->isChecked());
}

TEST_F(ItemActionTest, BooleanActionTogglesAndFollowsChanges)
{
    auto *action =
        TJxInterfaceItemAction::CreateFor<TJxPropertyActionBoolean>(&Owner, Item("Flag").Get());
    EXPECT_FALSE(action->isChecked());
    action->Execute();
    EXPECT_TRUE(Target.FFlag);
    EXPECT_TRUE(action->isChecked());
    // This change comes from the object and not from the action; the announcement in SetFlag
    // clears the mark.
    Target.SetFlag(false);
    EXPECT_FALSE(action->isChecked());

    // Disabled: nothing changes, and it still reports true.
    List->SetEnabled("Flag", false);
    // The flag is false at this point, so an execution that got through would have turned it to
    // true.
    EXPECT_TRUE(action->Execute());
    EXPECT_FALSE(Target.FFlag);
}

TEST_F(ItemActionTest, EnumerationActionSelectsOrTogglesOff)
{
    // Written past the setter, without an announcement. That is enough here because the action is
    // bound afterwards and reads the value then.
    Target.FCoupling = TCoupling::cpAC;
    auto *toggle = TJxPropertyValueAction::CreateForValue<TJxPropertyActionEnumItem>(
        &Owner, Item("Coupling").Get(), 3);
    // With this set, executing the action while its value is already selected writes 0. The value
    // runs from cpAC (2) to cpGround (3) and then to cpOff (0).
    toggle->ZeroIsOff = true;
    toggle->Execute();
    EXPECT_EQ(Target.FCoupling, TCoupling::cpGround);
    EXPECT_TRUE(toggle->isChecked());
    toggle->Execute();
    EXPECT_EQ(Target.FCoupling, TCoupling::cpOff);
    EXPECT_FALSE(toggle->isChecked());

    auto *select = TJxPropertyValueAction::CreateForValue<TJxPropertyActionEnumItem>(
        &Owner, Item("Coupling").Get(), 1);
    EXPECT_EQ(select->text(), "DC coupling");
    // Executed twice on purpose: without ZeroIsOff the second run keeps the value, so it goes from
    // 0 to 1 and stays at 1.
    select->Execute();
    select->Execute();
    EXPECT_EQ(Target.FCoupling, TCoupling::cpDC);
    EXPECT_TRUE(select->isChecked());
    EXPECT_FALSE(toggle->isChecked()); // followed the change
}

TEST_F(ItemActionTest, SetActionTogglesAllItsMembers)
{
    // Members 1 and 2; captioned with member 1's text.
    auto *action = TJxPropertyValueAction::CreateForValue<TJxPropertyActionSetItem>(
        &Owner, Item("Inputs").Get(), 0b0110);
    EXPECT_EQ(action->text(), "DC coupling");
    // One shared member is enough for the mark: the value 0b1100 and the mask 0b0110 have member 2
    // in common. Clearing the mask leaves 0b1000, which shares nothing with it, so the next run
    // adds both members and gives 0b1110.
    Target.SetInputs({TCoupling::cpAC, TCoupling::cpGround});
    EXPECT_TRUE(action->isChecked());
    action->Execute(); // holds member 2: both cleared
    EXPECT_EQ(Target.FInputs, TCouplings{TCoupling::cpGround});
    EXPECT_FALSE(action->isChecked());
    action->Execute(); // holds neither: both set
    EXPECT_EQ(Target.FInputs, (TCouplings{TCoupling::cpDC, TCoupling::cpAC, TCoupling::cpGround}));
    EXPECT_TRUE(action->isChecked());
}

TEST_F(ItemActionTest, ItemEndingDuringItsOwnExecuteFreesTheActionAfterwards)
{
    // A QPointer turns null when its object is deleted, so the test can tell a waiting action from
    // a deleted one.
    QPointer<TJxActionAction> action =
        TJxInterfaceItemAction::CreateFor<TJxActionAction>(&Owner, Item("Delete").Get());
    // The action is still on the call stack when its item ends. Deleting it right there would
    // leave trigger working on a dead object, so it is just unbound and hidden for now.
    action->trigger();
    ASSERT_FALSE(action.isNull()); // still there after Execute, unbound and hidden
    EXPECT_FALSE(action->isVisible());
    EXPECT_EQ(action->GetJxInterfaceItem(), nullptr);
    EXPECT_EQ(List->InterfaceItemOf("Delete"), nullptr);
    DeleteDeferred();
    EXPECT_TRUE(action.isNull());
}

TEST_F(ItemActionTest, ActionLeavesMenusWhenItsObjectEnds)
{
    QMenu menu;
    QPointer<TJxPropertyActionBoolean> action =
        TJxInterfaceItemAction::CreateFor<TJxPropertyActionBoolean>(&Owner, Item("Flag").Get());
    // The action stands in the menu itself and also behind a second entry made for it; both have
    // to disappear with the item.
    menu.addAction(action);
    menu.addAction(NewActionLeaveMenuItem(action, false));
    List->UnRegisterInterfaceItem("Flag");
    DeleteDeferred();
    EXPECT_TRUE(action.isNull());
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_TRUE(Owner.children().isEmpty());
}

TEST_F(ItemActionTest, BooleanActionInAMenuChecksAndUnchecks)
{
    QMenu menu;
    auto *action =
        TJxInterfaceItemAction::CreateFor<TJxPropertyActionBoolean>(&Owner, Item("Flag").Get());
    // The entry is an action of its own that copies the text and mark of the bound one and passes
    // its trigger on.
    QAction *entry = NewActionMenuItem(action);
    menu.addAction(entry);
    EXPECT_EQ(entry->text(), "Flag item");
    entry->trigger();
    EXPECT_TRUE(Target.FFlag);
    EXPECT_TRUE(entry->isChecked());
    entry->trigger();
    EXPECT_FALSE(Target.FFlag);
    EXPECT_FALSE(entry->isChecked());
    Target.SetFlag(true); // a change of the object reaches the entry
    EXPECT_TRUE(entry->isChecked());
    // QMenu::addAction does not take ownership of an existing action. Deleting the entry while the
    // menu is alive also takes it out of the menu.
    delete entry;
}

TEST_F(ItemActionTest, CheckBoxFollowsItsAction)
{
    QWidget window;
    auto *box = new QCheckBox(&window);
    auto *action = TJxPropertyValueAction::CreateForValue<TJxPropertyActionSetItem>(
        &Owner, Item("Inputs").Get(), 0b0010);
    // From here on the box shows the action's text, mark and enabled state, and a click on it
    // executes the action.
    new TJXCheckBoxActionLink(*box, *action);
    EXPECT_EQ(box->text(), "DC coupling");
    box->click();
    EXPECT_EQ(Target.FInputs, TCouplings{TCoupling::cpDC});
    EXPECT_TRUE(box->isChecked());
    // Emptying the set from the object's side has to clear the box without a click.
    Target.SetInputs({});
    EXPECT_FALSE(box->isChecked());
    List->SetEnabled("Inputs", false);
    EXPECT_FALSE(box->isEnabled());
    box->click(); // a disabled box takes no click
    EXPECT_TRUE(Target.FInputs.Empty());

    // With a plain Qt action the box keeps its own mark.
    QAction plain;
    auto *other = new QCheckBox(&window);
    // A QAction is not checkable by default, so it has no mark to pass on, and the box has to
    // toggle its own.
    new TJXCheckBoxActionLink(*other, plain);
    int triggered = 0;
    QObject::connect(&plain, &QAction::triggered, [&] { ++triggered; });
    other->click();
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(other->isChecked());
}

TEST(JXActionTest, DisabledActionLeavesItsShortCut)
{
    QObject list;
    int runs = 0;
    TJXAction *action = CreateAction(list, u"Run", "Tools", [&](TJXAction &) { ++runs; });
    EXPECT_EQ(action->parent(), &list);
    EXPECT_EQ(action->Category, "Tools");
    // True means the shortcut was used up by running the command. A disabled action gives false
    // and runs nothing, so the count stays at 1.
    EXPECT_TRUE(action->HandleShortCut());
    action->setEnabled(false);
    EXPECT_FALSE(action->HandleShortCut());
    EXPECT_EQ(runs, 1);
}

TEST(JXActionTest, FailingCommandIsShownNotThrown)
{
    // Has to exist before the trigger, so that the message is recorded in it.
    testing::TScriptedDialogs dialogs;
    QObject list;
    // An exception must not travel out through a Qt signal, so the action has to catch it and show
    // its text.
    TJXAction *action = CreateAction(list, u"Fail", "", [](TJXAction &) { throw EInvalidOp(); });
    action->trigger();
    // Ends the test if nothing was shown; the next line would otherwise read past the end.
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, u"Invalid floating point operation");
}

TEST(JXActionTest, MenuItemAndObjectArray)
{
    int clicks = 0;
    std::unique_ptr<QAction> item(CreateMenuItem(
        u"Open", 0, true, false, [&] { ++clicks; }, 12, "miOpen"));
    EXPECT_EQ(item->text(), "Open");
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->objectName(), "miOpen");
    EXPECT_EQ(item->property("helpContext").toInt(), 12);
    // Qt ignores a trigger on a disabled action, so the click needs this first.
    item->setEnabled(true);
    item->trigger();
    EXPECT_EQ(clicks, 1);

    QPointer<QObject> a = new QObject;
    QPointer<QObject> b = new QObject;
    // The null in the middle has to be skipped, not taken for the end. The array keeps its three
    // places, all null afterwards.
    std::vector<QObject *> objects{a.data(), nullptr, b.data()};
    FreeObjectArray(objects);
    EXPECT_TRUE(a.isNull() && b.isNull());
    EXPECT_EQ(objects, (std::vector<QObject *>{nullptr, nullptr, nullptr}));
}

} // namespace
} // namespace kelvara
