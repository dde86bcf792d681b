/*
 * Registers properties and methods of a published target in an interface item list and checks
 * naming, categories, states, change events, forwarding and lifetime. The last part of an item's
 * name picks the target's member, and its kind decides whether a property or an action item is
 * created. Change events reach TChangeLog through one sink per item, which makes held and released
 * changes visible as a list of names. TearDown relies on an order: sinks go first, then the list
 * is freed, then the last reference to it is dropped, and then no live object may remain. Two
 * further tests cover the path and lookup functions by themselves.
 */
#include "FoundationFakes.h"
#include "common/TextTable.h"
#include "foundation/AttributeNames.h"
#include "foundation/IJxAction.h"
#include "foundation/InterfaceItemDump.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TJxActionObject.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxChangedEventSinkSingle.h"
#include "foundation/TJxCustomAttribute.h"
#include "foundation/TJxInterfaceItemContainer.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "foundation/TObjectRef.h"
#include "foundation/TObjectReferences.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/Variant.h"
#include "support/SoftCheckCapture.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>

namespace kelvara {
namespace {

using test::gAlive;

// A target publishing three properties and two commands.
class TItemTarget : public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    double FRange = 1;
    double FLevel = 0;
    std::int32_t FCount = 0;
    // Counts the runs of Force, so a test can tell an executed action from one that was skipped.
    int Forced = 0;

    void Force() { ++Forced; }
    // Raises from inside a published method to show that Execute lets the exception through.
    void Fail() { throw EInvalidOp(); }
};

// Each entry reads and writes its field directly; the quoted text is the member name that
// registration looks for.
constexpr TPublishedProperty ItemTargetProperties[] = {
    PublishedProperty<&TItemTarget::FRange, &TItemTarget::FRange>("Range", TypeInfoDouble),
    PublishedProperty<&TItemTarget::FLevel, &TItemTarget::FLevel>("Level", TypeInfoDouble),
    PublishedProperty<&TItemTarget::FCount, &TItemTarget::FCount>("Count", TypeInfoInteger),
};
constexpr TPublishedMethod ItemTargetMethods[] = {PublishedMethod<&TItemTarget::Force>("Force"),
                                                  PublishedMethod<&TItemTarget::Fail>("Fail")};
// Links both tables to the class and to its base. A member in neither table, such as "Offset"
// below, makes the registration fail.
constinit const TPublishedClass TItemTarget::Published{
    &TObject::Published, ItemTargetProperties, ItemTargetMethods};

// Records the names of the items whose change events fire, in firing order.
class TChangeLog
{
public:
    void Watch(TJxInterfaceItemObject *item)
    {
        auto sink = std::make_unique<TJxChangedEventSinkSingle>(item->Self());
        sink->SetOnChanged(TNotifyEvent(this, &TChangeLog::Changed));
        // The sink itself is the key because it passes itself as sender to Changed. The name is
        // copied now, so it can still be logged after the item has left the list.
        FNames[sink.get()] = item->ItemName();
        FSinks.push_back(std::move(sink));
    }
    // A sender that was not registered by Watch would be logged as an empty name, since the map
    // lookup inserts one.
    void Changed(TObject *sender) { Fired.push_back(FNames[sender]); }

    std::vector<std::string> Fired;

private:
    std::map<TObject *, std::string> FNames;
    std::vector<std::unique_ptr<TJxChangedEventSinkSingle>> FSinks;
};

// Gives the text of a library Exception raised by the action, or an empty string if nothing is
// thrown; exceptions of other types pass through.
template <class F>
std::string Message(F &&action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.what();
    }
    return "";
}

class InterfaceItemListTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The sinks in Log are connected to the list's items, so they are released before the list
        // frees them.
        Log.reset();
        List->Free();
        // Drops the last reference after Free; before that the list object would still count as
        // alive.
        HoldList = nullptr;
        // The text table is shared between tests, so entries added by one must not reach the next.
        UITexts = TJXIDWideStrings();
        EXPECT_EQ(gAlive, 0);
    }

    // Registers a member of Scope without a display text. The result is null if the name is
    // already in the list.
    TJxInterfaceItemObject *Register(const std::string &name, TUICategory category = 0)
    {
        return List->RegisterInterfaceItem(&Scope, name, u"", category);
    }
    // Reads the categories in list order, so the result can be compared with the order of
    // registration.
    std::vector<TUICategory> Categories()
    {
        std::vector<TUICategory> result;
        for (std::int32_t k = 0; k < List->GetCount(); ++k) {
            result.push_back(List->GetInterfaceItem(k)->GetCategory());
        }
        return result;
    }

    TItemTarget Scope;
    TJxInterfaceItemListObjectForward *List = CreateObject<TJxInterfaceItemListObjectForward>();
    // References to items count on the list: this one keeps it while they come and go.
    TComPtr<IInterface> HoldList{List->Self()};
    std::unique_ptr<TChangeLog> Log = std::make_unique<TChangeLog>();
};

TEST_F(InterfaceItemListTest, RegistersPropertiesAndActionsByMemberName)
{
    // "Range" after the dot is a published property and "Force" a published method, which gives a
    // property item and an action item; the part before the dot plays no role in this choice.
    TJxInterfaceItemObject *range = Register("Ch1.Range");
    TJxInterfaceItemObject *force = Register("Trigger.Force");
    ASSERT_NE(range, nullptr);
    ASSERT_NE(force, nullptr);
    EXPECT_NE(dynamic_cast<TJxPropertyObject *>(range), nullptr);
    EXPECT_NE(dynamic_cast<TJxActionObject *>(force), nullptr);
    EXPECT_EQ(range->TargetObject(), &Scope);
    // A duplicate name is answered with null, while an unknown member or a null target raises an
    // exception.
    EXPECT_EQ(Register("Ch1.Range"), nullptr) << "duplicate name";
    EXPECT_EQ(List->GetCount(), 2);

    // A name that is not a property is tried as a method, so the error speaks of a routine and
    // comes from TJxActionObject.
    EXPECT_EQ(Message([&] { Register("Ch1.Offset"); }),
              "TJxActionObject: Routine Offset not found in target object TItemTarget.");
    EXPECT_EQ(Message([&] { List->RegisterInterfaceItem(nullptr, "Range2", u"", 0); }),
              "TJxActionObject: TargetObject must be set.");
    EXPECT_EQ(List->GetCount(), 2) << "failed registrations leave the list unchanged";

    // The registration passes the id 0x100200 instead of a text, and the display name is then
    // found under that id in the text table.
    UITexts.AddItem(0x100200, u"Force trigger");
    EXPECT_EQ(List->RegisterInterfaceItem(&Scope, "Force", 0x100200u, 0)->GetItemDisplayName(),
              u"Force trigger");
    EXPECT_EQ(List->InterfaceItemObjectOf("Trigger.Force"), force);
    EXPECT_EQ(List->InterfaceItemOf("range"), nullptr) << "names are case-sensitive";
    List->UnRegisterInterfaceItem("Ch1.Range");
    // An unknown name is ignored. The three items registered so far minus "Ch1.Range" leave the
    // two counted next.
    List->UnRegisterInterfaceItem("Nothing");
    EXPECT_EQ(List->GetCount(), 2);
    EXPECT_EQ(List->InterfaceItemOf("Ch1.Range"), nullptr);
}

TEST_F(InterfaceItemListTest, ActionRunsItsMethodOnlyWhileEnabled)
{
    Register("Trigger.Force");
    TComPtr<IJxAction> action;
    ASSERT_TRUE(Supports(List->InterfaceItemOf("Trigger.Force").Get(), action));
    action->Execute();
    EXPECT_EQ(Scope.Forced, 1);
    // Executing a disabled action does nothing and raises nothing, so the counter stays at 1.
    List->SetEnabled("Trigger.Force", false);
    action->Execute();
    EXPECT_EQ(Scope.Forced, 1);
    // The unknown name in the list is skipped and the one after it is still enabled. Two more runs
    // take the counter from 1 to 3.
    List->SetEnabled({"Nothing", "Trigger.Force"}, true);
    action->Execute();
    action->Execute();
    EXPECT_EQ(Scope.Forced, 3);

    Register("Fail");
    ASSERT_TRUE(Supports(List->InterfaceItemOf("Fail").Get(), action));
    EXPECT_THROW(action->Execute(), EInvalidOp) << "the method's exception reaches the caller";
}

TEST_F(InterfaceItemListTest, CategoriesAreLoweredUntilFree)
{
    // A category that is taken is lowered by one until a free one is found: with 5500 and 5499 in
    // use, 5500 becomes 5499, then 5498. The search goes below zero, so 0 becomes -1. A negative
    // category that is asked for stays as it is even if it is in use.
    const struct
    {
        std::vector<TUICategory> Taken;
        TUICategory Asked;
        TUICategory Given;
    } cases[] = {
        {{5500, 5499}, 5500, 5498},
        {{5499, 5500}, 5500, 5498},
        {{0}, 0, -1},
        {{-1}, -1, -1},
        {{7}, 5500, 5500},
        {{3, 1, 2}, 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Asked);
        // The list and Scope are shared by all cases; without this the names would be duplicates
        // and Register would return null.
        List->Clear();
        // Negative categories are kept as given, so they fill the list as asked.
        const char *names[] = {"Range", "Level", "Count"};
        for (std::size_t k = 0; k < c.Taken.size(); ++k) {
            List->RegisterInterfaceItem(&Scope, names[k], u"", c.Taken[k]);
        }
        // Guards the precondition of the case: the prepared categories must be stored unchanged
        // before the asked one is tried.
        ASSERT_EQ(Categories(), c.Taken);
        EXPECT_EQ(Register("Force", c.Asked)->GetCategory(), c.Given);
    }
}

TEST_F(InterfaceItemListTest, EnablingHidingAndGroupingByName)
{
    TJxInterfaceItemObject *range = Register("Range");
    TJxInterfaceItemObject *level = Register("Level");
    // The overload with several names sets the same state on each of them; the next call with one
    // name changes Level alone.
    List->SetVisible({"Range", "Level"}, false);
    EXPECT_FALSE(range->GetVisible());
    EXPECT_FALSE(level->GetVisible());
    List->SetVisible("Level", true);
    EXPECT_TRUE(level->GetVisible());
    List->SetGroupable("Range", false);
    EXPECT_FALSE(range->GetGroupable());
    // There is nothing to check afterwards: the call must simply return for a name the list does
    // not hold.
    List->SetEnabled("Nothing", false);

    // The result follows the names asked for, not the list: "X" is dropped and the repeated
    // "Range" appears twice.
    const TComPtr<IJxInterfaceItemList> some = List->InterfaceItemsOf({"Range", "X", "Range"});
    ASSERT_EQ(some->GetCount(), 2);
    EXPECT_EQ(some->GetInterfaceItem(0)->GetItemName(), "Range");
    EXPECT_EQ(some->GetInterfaceItem(1)->GetItemName(), "Range");
}

TEST_F(InterfaceItemListTest, DumpListsEachItemWithItsStateAndValue)
{
    Scope.FCount = 3;
    Register("Count", 7);
    Register("Force");
    List->SetEnabled("Force", false);
    List->SetVisible("Count", false);
    std::ostringstream out;
    DumpInterfaceItems(List, out);
    // A line holds the index, the name, the category in brackets, a word for a hidden or disabled
    // state, and the value for a property. The action has no value, so its line ends after the
    // state.
    EXPECT_EQ(out.str(), "0: Count [7] hidden = 3\n1: Force [0] disabled\n");
}

TEST_F(InterfaceItemListTest, HeldChangesFireOnceEachInListOrder)
{
    for (const char *name : {"Range", "Level", "Count"}) {
        Log->Watch(Register(name));
    }
    List->Changed("Level");
    EXPECT_EQ(Log->Fired, std::vector<std::string>({"Level"})) << "not held: at once";
    Log->Fired.clear();

    // Holds nest: two of them need two releases, and the first release must not fire anything.
    List->HoldChanges();
    List->HoldChanges();
    List->Changed("Count");
    List->Changed("Range");
    List->Changed("Count");
    // No item of this name is registered; its change is ignored at the release.
    List->Changed("Force");
    List->ReleaseChanges();
    EXPECT_TRUE(Log->Fired.empty());
    List->ReleaseChanges();
    // Count changed twice and before Range, yet each fires once and Range comes first, because it
    // was registered first.
    EXPECT_EQ(Log->Fired, std::vector<std::string>({"Range", "Count"}));

    Log->Fired.clear();
    // Must exist before the unpaired release, whose report it collects and counts.
    test::TSoftCheckCapture softChecks;
    List->ReleaseChanges(); // unpaired: ignored, and reported
    EXPECT_EQ(softChecks.Messages().size(), 1u);
    // Fires at once, which shows that the extra release did not upset the hold count.
    List->Changed("Range");
    EXPECT_EQ(Log->Fired, std::vector<std::string>({"Range"}))
        << "an unpaired release holds nothing";
}

TEST_F(InterfaceItemListTest, ItemRegisteredWhileHeldIsReleasedBalanced)
{
    Log->Watch(Register("Range"));
    List->HoldChanges();
    // Registered during a hold, this item has to join it; otherwise the release below would be one
    // too many for it.
    Log->Watch(Register("Level"));
    Register("Count");
    List->Changed("Level");
    List->Changed("Count");
    List->UnRegisterInterfaceItem("Count"); // its held name is ignored at the release
    List->ReleaseChanges();
    EXPECT_EQ(Log->Fired, std::vector<std::string>({"Level"}));
    // After the release the item is no longer held, so this change fires immediately and adds the
    // second "Level".
    List->Changed("Level");
    EXPECT_EQ(Log->Fired, std::vector<std::string>({"Level", "Level"}));
}

TEST_F(InterfaceItemListTest, DefaultsAndIsStoredFromTheList)
{
    // Set before the first registration so that the new property items get their IsStored
    // attribute of true. The action registered in between goes through the same registration.
    List->OnNewItem = SetIsStoredTrueHandler();
    auto *range = dynamic_cast<TJxPropertyObject *>(Register("Range"));
    Register("Force");
    auto *level = dynamic_cast<TJxPropertyObject *>(Register("Level"));
    ASSERT_NE(range, nullptr);
    ASSERT_NE(level, nullptr);
    // IsStored already exists from the handler, and adding it again leaves the existing value:
    // both items still report true.
    level->AddAttributeIsStored(false);
    EXPECT_TRUE(range->Attributes().AttributeObjectOf(AttrIsStored)->GetValue().AsBoolean());
    EXPECT_TRUE(level->Attributes().AttributeObjectOf(AttrIsStored)->GetValue().AsBoolean());

    Scope.FRange = 2.5;
    // Stores the value at this moment. The later change of the field to 4 does not alter the
    // default of 2.5.
    List->BackupDefaultValues();
    Scope.FRange = 4;
    EXPECT_EQ(range->Attributes().AttributeObjectOf("Default")->GetValue().AsDouble(), 2.5);
}

TEST_F(InterfaceItemListTest, ForwardedItemsFollowOwnItemsUntilTheyHide)
{
    auto *other = CreateObject<TJxInterfaceItemListObject>();
    TComPtr<IInterface> holdOther(other->Self());
    TItemTarget otherScope;
    other->RegisterInterfaceItem(&otherScope, "Worker.Range", u"", 0);
    other->RegisterInterfaceItem(&otherScope, "Worker.Level", u"", 0);
    for (const char *name : {"Range", "Level", "Count"}) {
        Register(name);
    }
    // Forwarded items are placed after the list's own: three own items take indexes 0 to 2, the
    // two of the other list 3 and 4. A null list adds nothing.
    List->RegisterForwardInterfaceItems(other);
    List->RegisterForwardInterfaceItems(nullptr);
    ASSERT_EQ(List->GetCount(), 5);
    EXPECT_EQ(List->GetInterfaceItem(3)->GetItemName(), "Worker.Range");
    // Lookup by name on the list stops at its own items, while IndexOfInterfaceItemName walks the
    // indexes and so finds forwarded ones too.
    EXPECT_EQ(List->InterfaceItemOf("Worker.Range"), nullptr) << "by name only own items";
    EXPECT_EQ(IndexOfInterfaceItemName(List, "Worker.Level"), 4);

    other->UnRegisterInterfaceItem("Worker.Range"); // the item hides as it goes
    ASSERT_EQ(List->GetCount(), 4);
    EXPECT_EQ(List->GetInterfaceItem(3)->GetItemName(), "Worker.Level");

    // Removes the forwarding alone; the item stays registered in the other list.
    List->UnRegisterForwardInterfaceItem(other->InterfaceItemOf("Worker.Level").Get());
    EXPECT_EQ(List->GetCount(), 3);
    // Worker.Level is still there and is forwarded again, which makes four items until its list is
    // freed and the count falls back to three.
    List->RegisterForwardInterfaceItems(other);
    other->Free(); // its items hide with it
    EXPECT_EQ(List->GetCount(), 3);
}

TEST_F(InterfaceItemListTest, ContainerThatOwnsItsItemsHidesThemWhenLettingGo)
{
    auto *other = CreateObject<TJxInterfaceItemListObject>();
    TComPtr<IInterface> holdOther(other->Self());
    TItemTarget otherScope;
    for (const char *name : {"Range", "Level", "Count"}) {
        other->RegisterInterfaceItem(&otherScope, name, u"", 0);
    }
    std::vector<std::string> hidden;
    // Collects the names of hidden items in the order in which the watcher hears of them.
    struct THideLog
    {
        std::vector<std::string> *Names;
        void Hiding(TObject *, IInterface *object)
        {
            Names->push_back(Query<IJxInterfaceItem>(object)->GetItemName());
        }
    } hideLog{&hidden};
    std::unique_ptr<TObjectReferences, TFreeDeleter> watch(new TObjectReferences());
    watch->OnObjectHiding = TNotifyIUnknown(&hideLog, &THideLog::Hiding);
    for (std::int32_t k = 0; k < 3; ++k) {
        watch->Add(other->GetInterfaceItem(k).Get());
    }

    // The pass without ownership must run first: it leaves the items untouched, so the same ones
    // can be used again. The log is not cleared in between and must still be empty when the owning
    // pass starts.
    for (bool owns : {false, true}) {
        SCOPED_TRACE(owns);
        auto *container = CreateObject<TJxInterfaceItemContainer>();
        TComPtr<IInterface> holdContainer(container->Self());
        container->SetOwnsItems(owns);
        for (std::int32_t k = 0; k < 3; ++k) {
            container->Add(other->GetInterfaceItem(k).Get());
        }
        // Adding an item that is already in the container is ignored, so the count stays at three.
        container->Add(other->GetInterfaceItem(0).Get());
        EXPECT_EQ(container->GetCount(), 3);
        container->Remove("Level");
        container->Remove("Nothing");
        EXPECT_EQ(container->GetCount(), 2);
        container->Clear();
        EXPECT_EQ(container->GetCount(), 0);
        container->Free();
        // With ownership, Remove hides Level, then Clear hides Range and Count in their order.
        // Free finds an empty container and adds nothing.
        EXPECT_EQ(hidden,
                  owns ? std::vector<std::string>({"Level", "Range", "Count"})
                       : std::vector<std::string>());
    }
    watch.reset();
    other->Free();
}

TEST_F(InterfaceItemListTest, HideNotifyTellsItemsBeforeTheList)
{
    Register("Range");
    Register("Force");
    std::vector<std::string> hidden;
    struct THideLog
    {
        std::vector<std::string> *Names;
        void Hiding(TObject *, IInterface *object)
        {
            TComPtr<IJxInterfaceItem> item;
            // The list does not support the item interface, which is how its own notification is
            // recognised and logged as "list".
            Names->push_back(Supports(object, item) ? item->GetItemName() : "list");
        }
    } hideLog{&hidden};
    std::unique_ptr<TObjectReferences, TFreeDeleter> watch(new TObjectReferences());
    watch->OnObjectHiding = TNotifyIUnknown(&hideLog, &THideLog::Hiding);
    // Watched in an order that differs from the expected one, so the result reflects the order of
    // HideNotify and not that of the watcher.
    watch->Add(List->Self());
    watch->Add(List->InterfaceItemOf("Force").Get());
    watch->Add(List->InterfaceItemOf("Range").Get());
    List->HideNotify();
    EXPECT_EQ(hidden, std::vector<std::string>({"Range", "Force", "list"}));
}

// An item the list lets go of while a reference or its own firing still holds it stays
// allocated until that ends: the firing reaches its remaining sinks, the references their
// release, and the sinks their disconnection.
TEST_F(InterfaceItemListTest, ItemLetGoWhileHeldStaysUntilReleased)
{
    Register("Range");
    Register("Level");
    struct TUnregister
    {
        TJxInterfaceItemListObject *List;
        // Unregisters the item from inside its own change event, while the source is still going
        // through its sinks.
        void Changed(TObject *) { List->UnRegisterInterfaceItem("Range"); }
    } unregister{List};
    TJxChangedEventSinkSingle first(List->InterfaceItemOf("Range").Get());
    first.SetOnChanged(TNotifyEvent(&unregister, &TUnregister::Changed));
    // Connected after the unregistering sink, so it is reached when the item has already left the
    // list.
    Log->Watch(List->InterfaceItemObjectOf("Range"));

    List->Changed("Range");
    EXPECT_EQ(List->InterfaceItemOf("Range"), nullptr);
    EXPECT_EQ(Log->Fired, std::vector<std::string>{"Range"}) << "the later sink is still told";

    // The reference outlives Clear, and setting it to null is what lets the item go. The live
    // count in TearDown would show an item that was left behind.
    TComPtr<IJxInterfaceItem> level = List->InterfaceItemOf("Level");
    List->Clear();
    EXPECT_EQ(List->GetCount(), 0);
    level = nullptr;
}

TEST(InterfaceItemNamesTest, BuildsAndSplitsPaths)
{
    // Parts are joined with dots in front of the member, and an empty member leaves the trailing
    // dot.
    EXPECT_EQ(BuildInterfaceItemPath("Range", {Variant(u"Ch1")}), "Ch1.Range");
    EXPECT_EQ(BuildInterfaceItemPath("Range", {Variant(u"Ch"), Variant(1)}), "Ch.1.Range");
    EXPECT_EQ(BuildInterfaceItemPath("", {Variant(u"Ch1")}), "Ch1.");
    // Texts and whole numbers become parts; the boolean, the fraction and the empty value are left
    // out. 0x100200 appears in decimal as 1049088.
    EXPECT_EQ(BuildInterfaceItemPath("Range",
                                     {Variant(true),
                                      Variant(u"Ch"),
                                      Variant(2.5),
                                      Variant(std::uint32_t{0x100200}),
                                      Variant()}),
              "Ch.1049088.Range");

    // The member is the text after the last dot, and the parts are numbered from zero in front of
    // it. In "Ch1.Trigger.Level" part 1 is "Trigger", while part 2 is empty because "Level" is the
    // member. An index out of range, also a negative one, gives an empty text.
    const struct
    {
        const char *Name;
        const char *Member;
        std::vector<std::string> Parts; // parts 0, 1, 2
    } cases[] = {
        {"Ch1.Trigger.Level", "Level", {"Ch1", "Trigger", ""}},
        {"Range", "Range", {"", "", ""}},
        {"Ch1.", "", {"Ch1", "", ""}},
        {"a..b", "b", {"a", "", ""}},
        {"", "", {"", "", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GetItemMemberName(c.Name), c.Member);
        for (std::int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(GetItemPathPart(c.Name, k), c.Parts[static_cast<std::size_t>(k)]);
        }
        EXPECT_EQ(GetItemPathPart(c.Name, -1), "");
    }
}

TEST(InterfaceItemNamesTest, FindsItemsByExactName)
{
    TItemTarget scope;
    auto *list = CreateObject<TJxInterfaceItemListObject>();
    TComPtr<IInterface> holdList(list->Self());
    list->RegisterInterfaceItem(&scope, "Range", u"Range shown", 0);
    list->RegisterInterfaceItem(&scope, "Ch1.Range", u"", 0);
    // The whole name has to match: "Range" alone would be index 0, and the lower-case spelling
    // finds nothing.
    EXPECT_EQ(IndexOfInterfaceItemName(list, "Ch1.Range"), 1);
    EXPECT_EQ(IndexOfInterfaceItemName(list, "range"), -1);
    EXPECT_EQ(FindInterfaceItem(list, "range"), nullptr);
    EXPECT_EQ(GetInterfaceItemDisplayName(FindInterfaceItem(list, "Range").Get()), u"Range shown");
    list->Free();
}

} // namespace
} // namespace kelvara
