/*
 * Checks which interface items the user interface offers for an object. GetObjectUIItems picks or
 * merges the lists of an object and its outputs; the registry from AppUIItems then hands the
 * result to the added providers, which may extend it. The fixture creates that registry before
 * each test and frees it afterwards, so providers do not carry over. Items name published methods
 * of TCommands, and the tests compare item names, or list pointers where no new list should be
 * built.
 */
#include "ui/base/AppUIItems.h"

#include "common/RangeVariant.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceItemListRoutines.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TInterfacedHideObject.h"
#include "foundation/TJxInterfaceItemListObject.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/TCustomMIMO.h"
#include "signals/TCustomOutput.h"
#include "ui/base/TJxInterfaceItemMenuItem.h"
#include "ui/base/TJxMenuItemEx.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Publishes the commands the items stand for.
class TCommands : public TObject
{
public:
    // Declares the Published table that is defined further down, through which the items' method
    // names can be resolved.
    KELVARA_PUBLISHED_CLASS
    void A() {}
    void B() {}
    void C() {}
    void D() {}
};

constexpr TPublishedMethod CommandMethods[] = {PublishedMethod<&TCommands::A>("A"),
                                               PublishedMethod<&TCommands::B>("B"),
                                               PublishedMethod<&TCommands::C>("C"),
                                               PublishedMethod<&TCommands::D>("D")};

} // namespace

// Stands outside the unnamed namespace but still defines its member, as the enclosing namespace
// may. constinit makes the compiler insist on constant initialization, so the table is ready
// before any dynamic initialization runs.
constinit const TPublishedClass TCommands::Published{&TObject::Published, {}, CommandMethods};

namespace {

// A processing object with a given number of outputs.
class TUiMIMO : public TCustomMIMO
{
public:
    TUiMIMO(int outputs, bool variable)
        : FOutputs(outputs)
    {
        // An inherited field, so it is assigned in the body and not in the initializer list.
        FIsOutputCountVariable = variable;
    }
    TCustomBaseOutput *Out(int index) const { return GetOutputObj(index); }

protected:
    TCustomSignal *NewInstance() const override
    {
        // Passes both constructor arguments on, so a new instance creates the same number of
        // outputs.
        return CreateObject<TUiMIMO>(FOutputs, FIsOutputCountVariable);
    }
    void CreateSubObjects() override
    {
        TCustomMIMO::CreateSubObjects();
        // Relies on FOutputs, so it has to run after the constructor has set it.
        for (int i = 0; i < FOutputs; ++i) {
            AddOutput(0x80000, &NewCustomOutput<TCustomOutput>, -1);
        }
    }

private:
    int FOutputs;
};

std::vector<std::string> Names(IJxInterfaceItemList *list)
{
    std::vector<std::string> names;
    // A null list gives an empty vector, which lets the tests pass on results that may be null.
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        names.push_back(list->GetInterfaceItem(i)->GetItemName());
    }
    return names;
}

class AppUIItemsTest : public ::testing::Test
{
protected:
    AppUIItemsTest()
    {
        RegisterRangeVariantType();
        CreateAppUIItems();
    }
    // The registry is freed in the destructor body, before the members Hold and Commands go.
    ~AppUIItemsTest() override { FreeAppUIItems(); }

    // Hold keeps an interface reference to the new object, so the caller gets a plain pointer it
    // does not own.
    TUiMIMO *NewMIMO(int outputs, bool variable = false)
    {
        auto *mimo = CreateObject<TUiMIMO>(outputs, variable);
        Hold.push_back(TComPtr<IInterface>(mimo->Self()));
        return mimo;
    }
    // Each item gets a category of its own (a list lowers a category that is taken).
    void Register(TJxInterfaceItemListObject &list,
                  std::initializer_list<const char *> names,
                  TUICategory category = 500)
    {
        for (const char *name : names) {
            list.RegisterInterfaceItem(&Commands, name, Utf8ToWide(name), category);
            // Visible items move up in steps of ten, such as 500 and 510; a negative category
            // marks hidden items and is kept for all names.
            category = category < 0 ? category : static_cast<TUICategory>(category + 10);
        }
    }

    TCommands Commands;
    // Declared after Commands so that it is destroyed first: the held objects have items that
    // point to Commands.
    std::vector<TComPtr<IInterface>> Hold;
};

// With a single output, object and output act as one: the merged list holds the output's items the
// object lacks, then all of the object's own. Where both have a name, as with B, the object's item
// wins.
TEST_F(AppUIItemsTest, SingleOutputObjectOffersItsOutputsItemsFirst)
{
    TUiMIMO *mimo = NewMIMO(1);
    Register(mimo->InterfaceItems(), {"B", "C"});
    Register(mimo->Out(0)->InterfaceItems(), {"A", "B"});
    // Taken after Register, so B and C are included beside the standard items every such object
    // brings along.
    const std::vector<std::string> own = Names(mimo);
    // The output's items that the object lacks: its own standard items, then A.
    std::vector<std::string> expected;
    for (const std::string &name : Names(mimo->Out(0))) {
        if (name != "B" && std::find(own.begin(), own.end(), name) == own.end()) {
            expected.push_back(name);
        }
    }
    ASSERT_EQ(expected.back(), "A");
    expected.insert(expected.end(), own.begin(), own.end());

    const TComPtr<IJxInterfaceItemList> items = GetObjectUIItems(mimo->Self());
    EXPECT_EQ(Names(items.Get()), expected);
    const std::int32_t b = IndexOfInterfaceItemName(items.Get(), "B");
    EXPECT_EQ(items->GetInterfaceItem(b), mimo->InterfaceItems().InterfaceItemOf("B"))
        << "the object's own B";

    const TComPtr<IJxInterfaceItemList> viaOutput =
        GetObjectUIItems(static_cast<ISource *>(mimo->Out(0)));
    EXPECT_EQ(Names(viaOutput.Get()), expected) << "the output stands for its object";
}

TEST_F(AppUIItemsTest, OutputWithoutNewItemsLeavesTheOwnList)
{
    TUiMIMO *mimo = NewMIMO(1);
    Register(mimo->InterfaceItems(), {"B"});
    // Removes the output's standard items too; otherwise they would be merged in as new ones.
    mimo->Out(0)->InterfaceItems().Clear();
    const TComPtr<IJxInterfaceItemList> items = GetObjectUIItems(mimo->Self());
    // Pointer equality shows that the object's own list is returned, not a merged copy with equal
    // contents.
    EXPECT_EQ(items.Get(), static_cast<IJxInterfaceItemList *>(mimo));
}

// With two outputs, one output no longer stands for the object, so C is missing. The output's list
// is handed out as it is, which is why D appears despite its category of -1.
TEST_F(AppUIItemsTest, OutputOfSeveralOffersOnlyItsOwnItemsHiddenIncluded)
{
    TUiMIMO *mimo = NewMIMO(2);
    Register(mimo->InterfaceItems(), {"C"});
    TCustomBaseOutput *output = mimo->Out(1);
    Register(output->InterfaceItems(), {"D"}, -1);
    const TComPtr<IJxInterfaceItemList> items = GetObjectUIItems(static_cast<ISource *>(output));
    EXPECT_EQ(items.Get(), static_cast<IJxInterfaceItemList *>(output));
    EXPECT_EQ(IndexOfInterfaceItemName(items.Get(), "C"), -1);
    EXPECT_GE(IndexOfInterfaceItemName(items.Get(), "D"), 0);
}

TEST_F(AppUIItemsTest, HiddenItemsAreLeftOut)
{
    TJxInterfaceItemListObject *list = CreateObject<TJxInterfaceItemListObject>();
    TComPtr<IInterface> hold(list->Self());
    Register(*list, {"A"}, 5);
    Register(*list, {"B"}, -1);
    Register(*list, {"C"}, 3);
    // A with category 5 still comes before C with 3: the order is that of registration.
    EXPECT_EQ(Names(GetObjectUIItems(list->Self()).Get()), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(GetObjectUIItems(nullptr), nullptr);
    list->Free();
}

// Providers that log their calls; one removes the next, one raises after adding.
class TProviders
{
public:
    std::vector<std::string> Log;
    TCommands Commands;
    TJxInterfaceItemListObject *Extra = CreateObject<TJxInterfaceItemListObject>();
    // Must follow Extra, because its initializer already uses that pointer.
    TComPtr<IInterface> HoldExtra{Extra->Self()};

    void Adds(void *, const TInterfaceVector *objects, TComPtr<IJxInterfaceItemList> &items)
    {
        Log.push_back("adds for " + std::to_string(objects->size()));
        // Appends to whatever list arrives, including none, and hands the new list back through
        // the reference.
        items = AppendInterfaceItem(items.Get(), Extra->InterfaceItemOf("D").Get());
    }
    void RemovesNext(void *, const TInterfaceVector *, TComPtr<IJxInterfaceItemList> &)
    {
        Log.push_back("removes");
        // Builds a fresh event from the same object and method, so Remove has to find its entry by
        // those two. On a second run the entry is already gone, and the call must do no harm.
        AppUIItems().Remove(TUIItemGetEvent(this, &TProviders::Removed));
    }
    void Removed(void *, const TInterfaceVector *, TComPtr<IJxInterfaceItemList> &)
    {
        Log.push_back("removed one ran");
    }
    void Raises(void *, const TInterfaceVector *, TComPtr<IJxInterfaceItemList> &)
    {
        Log.push_back("raises");
        throw Exception(std::string_view("provider failed"));
    }
};

// The four providers are added in an order that matters: the removal hits the entry that would run
// next, and the exception comes before the last provider, which must still run.
TEST_F(AppUIItemsTest, ProvidersCompleteTheItems)
{
    TProviders providers;
    providers.Extra->RegisterInterfaceItem(&providers.Commands, "D", u"D", 0);
    TJxInterfaceItemListObject *first = CreateObject<TJxInterfaceItemListObject>();
    TComPtr<IInterface> holdFirst(first->Self());
    TJxInterfaceItemListObject *second = CreateObject<TJxInterfaceItemListObject>();
    TComPtr<IInterface> holdSecond(second->Self());
    Register(*first, {"A", "B"});
    Register(*second, {"B", "C"});

    TAppUIItems &registry = AppUIItems();
    registry.Add(TUIItemGetEvent(&providers, &TProviders::RemovesNext));
    registry.Add(TUIItemGetEvent(&providers, &TProviders::Removed));
    registry.Add(TUIItemGetEvent(&providers, &TProviders::Raises));
    registry.Add(TUIItemGetEvent(&providers, &TProviders::Adds));

    // Several objects offer only what they share: A, B and B, C leave B, matched by name although
    // its categories are 510 and 500. D then comes from the provider.
    const TInterfaceVector pair{holdFirst, holdSecond};
    const TComPtr<IJxInterfaceItemList> items = registry.GetUIItemsFor(&pair, nullptr);
    EXPECT_EQ(Names(items.Get()), (std::vector<std::string>{"B", "D"}));
    EXPECT_EQ(providers.Log, (std::vector<std::string>{"removes", "raises", "adds for 2"}));

    providers.Log.clear();
    // A single object reaches the providers as a vector of one, hence "adds for 1" in the log.
    const TComPtr<IJxInterfaceItemList> single = registry.GetUIItemsFor(first->Self(), nullptr);
    EXPECT_EQ(Names(single.Get()), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(providers.Log, (std::vector<std::string>{"removes", "raises", "adds for 1"}));
    first->Free();
    second->Free();
    providers.Extra->Free();
}

TEST_F(AppUIItemsTest, AProviderAddsToAnObjectWithoutItems)
{
    TProviders providers;
    providers.Extra->RegisterInterfaceItem(&providers.Commands, "D", u"D", 0);
    AppUIItems().Add(TUIItemGetEvent(&providers, &TProviders::Adds));
    const TComPtr<IInterface> plain(CreateObject<TInterfacedHideObject>()->Self());
    // Without providers there is no list at all, so the one below is built by Adds starting from
    // null.
    ASSERT_EQ(GetObjectUIItems(plain.Get()), nullptr);

    const TComPtr<IJxInterfaceItemList> items = AppUIItems().GetUIItemsFor(plain.Get(), nullptr);
    EXPECT_EQ(Names(items.Get()), (std::vector<std::string>{"D"}));
    TJxMenuItemEx menu;
    // Carries the list through to a menu, where the caption comes from the text given at
    // registration.
    FillMenuFromInterfaceItems(items.Get(), menu, 0, WideString());
    ASSERT_EQ(menu.Count(), 1);
    EXPECT_EQ(menu.Items(0).Caption(), u"D");
    providers.Extra->Free();
}

} // namespace
} // namespace kelvara
