/*
 * Tests the forwarders that stand in for a property or action and pass its values, states and
 * events through while giving it another name, category, enabled state, gain or unit. Items come
 * from the fixture's factory and mostly read and write the settings object A; a forwarder is then
 * laid over them by a factory function or by Alias. A write runs down through the forwarder to a
 * TSettings setter, whose OnSet hook has to announce the change on the item for TEventLog to hear
 * it. Ownership is split: the fixture frees the items, while references keep the stand-alone
 * forwarders.
 */
#include "PropertyFakes.h"
#include "foundation/AttributeAccess.h"
#include "foundation/IJxAttribute.h"
#include "foundation/TJxChangedEventSinkSingle.h"
#include "foundation/TJxInterfaceItemEventsSinkSingle.h"
#include "foundation/TJxPropertyForwarder.h"
#include "foundation/TObjectRef.h"
#include "foundation/TOwned.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TSettings;

// Records the Changed and Enabled events of one item.
class TEventLog
{
public:
    explicit TEventLog(IInterface *item)
        : FChanged(item)
        , FStates(item)
    {
        // Both handlers carry this, so a log has to stay at the address where it was built; do not
        // copy or move it.
        FChanged.SetOnChanged(TNotifyEvent(this, &TEventLog::OnChanged));
        FStates.OnInterfaceItemEnabledChanged = TNotifyBool(this, &TEventLog::OnEnabled);
    }
    int Changed = 0;
    std::vector<bool> Enabled;

private:
    void OnChanged(TObject *) { ++Changed; }
    void OnEnabled(TObject *, bool value) { Enabled.push_back(value); }
    // The sinks are declared after the counters and so are destroyed first, while the counters
    // they write to still exist.
    TJxChangedEventSinkSingle FChanged;
    TJxInterfaceItemEventsSinkSingle FStates;
};

class ItemForwardersTest : public test::TPresentationTest
{
protected:
    // A stand-alone alias (or gain/offset forwarder) over `property`.
    template <class T>
    TComPtr<T> Alias(IJxProperty *property)
    {
        TComPtr<T> alias(CreateObject<T>());
        alias->SetContainedProperty(property);
        return alias;
    }
};

TEST_F(ItemForwardersTest, PrefixedPropertyPassesValueChangesAndStatesThrough)
{
    TJxPropertyObject *level = Make("Level");
    A.OnSet = [level](TSettings &, const char *) { level->Changed(); }; // the channel's part
    const TComPtr<IInterface> controller(CreateObject<test::TProbe>()->Self());
    const TComPtr<IJxProperty> forwarded = CreatePropertyForwarder(level, controller.Get(), "Ch2.");
    TEventLog log(forwarded.Get());

    EXPECT_EQ(forwarded->GetItemName(), "Ch2.Level");
    // The write reaches TSettings::SetLevel, which stores 5 and calls OnSet; the hook raises
    // Changed on level, and that event comes back up through the forwarder. One write therefore
    // counts as one event, not two.
    forwarded->SetValue(Variant(5.0));
    EXPECT_EQ(A.FLevel, 5.0);
    EXPECT_EQ(log.Changed, 1);
    // Writing to the contained item directly takes the same route from the setter on, so listeners
    // of the forwarder hear it as well.
    level->SetValue(Variant(7.0));
    EXPECT_EQ(forwarded->GetValue().AsDouble(), 7.0);
    EXPECT_EQ(log.Changed, 2);

    level->SetEnabled(false);
    EXPECT_FALSE(forwarded->GetEnabled());
    EXPECT_EQ(log.Enabled, std::vector<bool>{false});
    // The channel ends before its instrument, the controller.
    Items.Free(level);
}

TEST_F(ItemForwardersTest, EndsWhenItsContainedItemEnds)
{
    TJxPropertyObject *level = Make("Level");
    const TComPtr<IInterface> controller(CreateObject<test::TProbe>()->Self());
    // Aggregated: the controller's references do not keep it; stand-alone: counted.
    TComPtr<IJxProperty> aggregated = CreatePropertyForwarder(level, controller.Get(), "x");
    TComPtr<IJxProperty> standAlone = CreatePropertyForwarder(level, nullptr, "y");
    TOwned<TObjectRef> refA = CreateOwned<TObjectRef>(aggregated.Get());
    TOwned<TObjectRef> refB = CreateOwned<TObjectRef>(standAlone.Get());
    aggregated = nullptr;

    // standAlone still holds a counted reference at this point, so refB shows that the end of the
    // contained item empties the observer even while the forwarder is referenced.
    Items.Free(level);
    EXPECT_FALSE(refA->HasRef());
    EXPECT_FALSE(refB->HasRef());
}

TEST_F(ItemForwardersTest, StandAloneForwarderReleasedLastLeavesItsItem)
{
    TJxPropertyObject *level = Make("Level");
    TComPtr<IJxProperty> forwarded = CreatePropertyForwarder(level, nullptr, "x");
    TOwned<TObjectRef> ref = CreateOwned<TObjectRef>(forwarded.Get());
    // This was the only counted reference, so the forwarder ends here. The contained item belongs
    // to the fixture's factory and must survive, which the name and state checks confirm.
    forwarded = nullptr;
    EXPECT_FALSE(ref->HasRef());
    EXPECT_EQ(level->GetItemName(), "Level");
    EXPECT_TRUE(level->GetEnabled());
}

TEST_F(ItemForwardersTest, FactoriesChooseByKindAndRefuseNil)
{
    TJxPropertyObject *level = Make("Level");
    TJxActionObject *execute = Items.Action(A, "Execute");
    const TComPtr<IInterface> probe(CreateObject<test::TProbe>()->Self());

    level->AddAttributeFloat("Gain", 2, /*bReplaceIfPresent=*/false);
    const TComPtr<IJxAttribute> gain = FindAttribute(level->Self(), "Gain");
    // An attribute answers the query for IJxProperty too, so that query alone cannot tell it from
    // a property. This is the precondition that gives the refusal of gain below its meaning.
    ASSERT_TRUE(Supports<IJxProperty>(gain.Get())) << "answered through its property";

    EXPECT_FALSE(CreateItemForwarder(nullptr, nullptr, "p"));
    // A live object that is neither property nor action gets an empty result, just as null does.
    EXPECT_FALSE(CreateItemForwarder(probe.Get(), nullptr, "p"));
    EXPECT_FALSE(CreateItemForwarder(gain.Get(), nullptr, "p")) << "an attribute";
    EXPECT_FALSE(CreatePropertyForwarder(nullptr, nullptr, "p"));
    EXPECT_FALSE(CreateActionForwarder(nullptr, nullptr, "p"));
    EXPECT_TRUE(Supports<IJxProperty>(CreateItemForwarder(level->Self(), nullptr, "p").Get()));

    const TComPtr<IJxInterfaceItem> action = CreateItemForwarder(execute->Self(), nullptr, "p.");
    ASSERT_TRUE(action);
    EXPECT_FALSE(Supports<IJxProperty>(action.Get()));
    EXPECT_EQ(action->GetItemName(), "p.Execute");
    // The query hands out the contained action itself and not the forwarder, which is why its name
    // comes back without the "p." prefix.
    const TComPtr<IJxAction> contained = Query<IJxAction>(action.Get());
    ASSERT_TRUE(contained);
    EXPECT_EQ(contained->GetItemName(), "Execute");
    contained->Execute();
    EXPECT_EQ(A.Executed, 1);
    execute->SetEnabled(false);
    EXPECT_FALSE(action->GetEnabled());
}

TEST_F(ItemForwardersTest, AliasOwnIdentityFallsBackToContained)
{
    TJxPropertyObject *level = Make("Level");
    level->SetCategory(3100);
    const TComPtr<TJxPropertyForwarderAlias> alias = Alias<TJxPropertyForwarderAlias>(level);
    // The prefix shows in neither name below: the alias reports the contained name bare, and later
    // its own name bare.
    alias->SetItemNamePrefix("Ch1.");
    EXPECT_EQ(alias->GetItemName(), "Level");
    EXPECT_EQ(alias->GetCategory(), 3100u);
    alias->SetItemName("FrequencyRange");
    alias->SetCategory(2000);
    EXPECT_EQ(alias->GetItemName(), "FrequencyRange");
    EXPECT_EQ(alias->GetCategory(), 2000u);
}

TEST_F(ItemForwardersTest, AliasEnabledGatesContainedStateAndEvents)
{
    TJxPropertyObject *level = Make("Level");
    const TComPtr<TJxPropertyForwarderAlias> alias = Alias<TJxPropertyForwarderAlias>(level);
    TEventLog log(static_cast<IJxProperty *>(alias.Get()));

    alias->SetEnabled(false);
    EXPECT_FALSE(alias->GetEnabled());
    // While the alias is disabled, the contained item's changes do not alter the combined state
    // and must stay silent. The log therefore holds just the alias's own switch off and on.
    level->SetEnabled(false);
    level->SetEnabled(true);
    alias->SetEnabled(true);
    EXPECT_TRUE(alias->GetEnabled());
    EXPECT_EQ(log.Enabled, (std::vector<bool>{false, true}));

    // A disabled contained item keeps the alias disabled: its own change is not announced.
    level->SetEnabled(false);
    alias->SetEnabled(false);
    EXPECT_EQ(log.Enabled, (std::vector<bool>{false, true, false}));
}

TEST_F(ItemForwardersTest, GainForwarderScalesTheContainedGain)
{
    struct Case
    {
        const char *Name;
        double ContainedGain; // 0: no Gain attribute
        double ExpectedGain;
    };
    // The forwarder's gain of 0.5 multiplies whatever gain the item already has. Level has 2,
    // giving 1; Count has none and counts as 1, giving 0.5; Ratio is a percentage with an implied
    // factor of 100, giving 50.
    for (const Case &c : {Case{"Level", 2.0, 1.0}, Case{"Count", 0, 0.5}, Case{"Ratio", 0, 50.0}}) {
        SCOPED_TRACE(c.Name);
        TJxPropertyObject *item = Make(c.Name);
        if (c.ContainedGain != 0) {
            item->AddAttributeFloatGain(c.ContainedGain, false);
        }
        const TComPtr<TJxPropertyForwarderGainOffset> forwarder =
            Alias<TJxPropertyForwarderGainOffset>(item);
        forwarder->SetGain(0.5);
        EXPECT_EQ(GetAttributeGain(forwarder.Get()), c.ExpectedGain);
        // Only the gain attribute is scaled; the value itself passes through untouched.
        EXPECT_EQ(forwarder->GetValue(), item->GetValue());
    }
}

TEST_F(ItemForwardersTest, GainForwarderOffersItsUnitOnlyWhenItDiffers)
{
    TJxPropertyObject *level = Make("Level");
    level->AddAttributeJxUnit(u"V", false);
    const TComPtr<TJxPropertyForwarderGainOffset> forwarder =
        Alias<TJxPropertyForwarderGainOffset>(level);

    forwarder->SetUnit_(u"V");
    // With equal units the forwarder returns the contained item's own attribute object, so this
    // compares identity and not just text.
    EXPECT_EQ(FindAttribute(forwarder->Self(), "Unit"), FindAttribute(level->Self(), "Unit"));
    // A differing unit makes the forwarder answer with an attribute of its own, and the contained
    // item keeps V.
    forwarder->SetUnit_(u"Hz");
    EXPECT_EQ(GetAttributeUnit(forwarder.Get()), u"Hz");
    EXPECT_EQ(GetAttributeUnit(level), u"V");
}

TEST_F(ItemForwardersTest, GainForwarderWithoutContainedAttributesBuildsItsOwn)
{
    const TComPtr<IJxProperty> item(
        CreateObject<TJxPropertyObjectNoAttributes>(&A, "Level", u"", nullptr, TUICategory{0}));
    const TComPtr<TJxPropertyForwarderGainOffset> forwarder =
        Alias<TJxPropertyForwarderGainOffset>(item.Get());
    // With nothing contained and nothing set there is no attribute to offer, so the list interface
    // is refused. Setting a gain or unit afterwards has to work without a contained list, and the
    // gain of 4 stays 4 because there is no factor to combine it with.
    EXPECT_FALSE(Supports<IJxAttributeList>(forwarder->Self()));
    forwarder->SetGain(4);
    forwarder->SetUnit_(u"mV");
    EXPECT_EQ(GetAttributeGain(forwarder.Get()), 4.0);
    EXPECT_EQ(GetAttributeUnit(forwarder.Get()), u"mV");
}

} // namespace
} // namespace kelvara
