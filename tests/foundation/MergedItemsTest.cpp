/*
 * Tests merged items, which present equally named items of several objects as one item. Each
 * target is a TSettings with its own property or action items; these are merged either directly
 * through Add or by handing whole lists to the merged list, which pairs them up. Reads combine the
 * sub-items into a common value, state or attribute, and writes and commands fan out to them in
 * turn. Much of the checking concerns sub-items that fail or vanish halfway through such a run, so
 * the order in which A, B and C are added matters.
 */
#include "PropertyFakes.h"
#include "foundation/AttributeAccess.h"
#include "foundation/PropertyDisplayText.h"
#include "foundation/TJxActionMerged.h"
#include "foundation/TJxAllInterfaceItemListMerged.h"
#include "foundation/TJxChangedEventSinkSingle.h"
#include "foundation/TJxInterfaceItemList.h"
#include "foundation/TJxPropertyMerged.h"
#include "foundation/TObjectReferences.h"
#include "foundation/TOwned.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TSettings;

// Counts the changed events of one item.
class TChangeCounter
{
public:
    explicit TChangeCounter(IInterface *item)
        : FSink(item)
    {
        // The handler is bound to this, so a counter must not be copied or moved after
        // construction.
        FSink.SetOnChanged(TNotifyEvent(this, &TChangeCounter::OnChanged));
    }
    int Count = 0;

private:
    void OnChanged(TObject *) { ++Count; }
    TJxChangedEventSinkSingle FSink;
};

// The item's IJxInterfaceItem (items implement it through more than one base).
IJxInterfaceItem *Intf(TCustomJxInterfaceItem *item)
{
    // Taking TCustomJxInterfaceItem as the parameter settles which base the conversion goes
    // through, where converting directly from a property or action item could be ambiguous.
    return item;
}

class MergedItemsTest : public test::TPresentationTest
{
protected:
    static TComPtr<IJxInterfaceItemList> ListOf(std::initializer_list<TOwnInterfacedObject *> items)
    {
        TComPtr<TJxInterfaceItemList> list(CreateObject<TJxInterfaceItemList>());
        for (TOwnInterfacedObject *item : items) {
            list->Add(TComPtr<IInterface>(item->Self()));
        }
        return TComPtr<IJxInterfaceItemList>(list.Get());
    }
    static TCustomJxInterfaceItemMerged *Merged(IJxInterfaceItemList *list, std::int32_t index)
    {
        // The temporary reference is gone when this returns, so the raw pointer is good only as
        // long as the list keeps the merged item. An item that is not a merged one gives null.
        return dynamic_cast<TCustomJxInterfaceItemMerged *>(list->GetInterfaceItem(index).Get());
    }
    // A merged property over the property `name` of each target.
    TComPtr<TJxPropertyMerged> MergeProperty(std::initializer_list<TJxPropertyObject *> items)
    {
        TComPtr<TJxPropertyMerged> merged(CreateObject<TJxPropertyMerged>());
        for (TJxPropertyObject *item : items) {
            // A non-fatal check is needed here, because gtest's ASSERT macros work only in
            // functions that return void.
            EXPECT_TRUE(merged->Add(Intf(item)));
        }
        return merged;
    }
    // Setting Level or Count on a target announces through its item, as an owner does.
    void AnnounceThrough(TSettings &target, TJxPropertyObject *level, TJxPropertyObject *count)
    {
        // Either pointer may be null if the test never writes that property, since only the one
        // matching the written name is used. The items must outlive the hook or the hook must be
        // replaced first.
        target.OnSet = [level, count](TSettings &, const char *name) {
            if (std::string_view(name) == "Level") {
                level->Changed();
            } else if (std::string_view(name) == "Count") {
                count->Changed();
            }
        };
    }

    // As a member of the derived fixture this is destroyed before the settings and the item
    // factory in the base, so the merged items go while their sub-items still exist.
    TComPtr<TJxAllInterfaceItemListMerged> List{CreateObject<TJxAllInterfaceItemListMerged>()};
};

TEST_F(MergedItemsTest, KeepsTheGroupableItemsCommonToAllLists)
{
    TJxActionObject *help = Items.Action(A, "Execute");
    // A single list shows this action regardless; the flag matters once a second list is added.
    help->SetGroupable(false);
    List->Add(ListOf({Items.Property(A, "Level"),
                      Items.Property(A, "Count"),
                      Items.Property(A, "Ratio"),
                      help})
                  .Get());
    EXPECT_EQ(test::ItemNames(List.Get()),
              (std::vector<std::string>{"Level", "Count", "Ratio", "Execute"}));
    EXPECT_EQ(List->GetInterfaceItem(3)->GetItemDisplayName(), u"Execute...");
    List->Add(ListOf({Items.Property(B, "Count"),
                      Items.Property(B, "Ratio"),
                      Items.Property(B, "Phase"),
                      Items.Action(B, "Execute")})
                  .Get());
    // Level and Phase each occur in one list only. Execute occurs in both, but A's action is not
    // groupable, and one such item is enough to drop it. The remaining names keep the order of the
    // first list.
    EXPECT_EQ(test::ItemNames(List.Get()), (std::vector<std::string>{"Count", "Ratio"}));
    EXPECT_EQ(Merged(List.Get(), 0)->SubItemCount(), 2);
    EXPECT_EQ(Merged(List.Get(), 1)->SubItemCount(), 2);

    List->Clear();
    List->Add(ListOf({}).Get());
    List->Add(ListOf({Items.Property(C, "Level"), Items.Action(C, "Execute")}).Get());
    EXPECT_EQ(test::ItemNames(List.Get()), (std::vector<std::string>{"Level", "Execute"}))
        << "an empty first list does not count";
}

TEST_F(MergedItemsTest, EnabledAndVisibleFollowAllSubItems)
{
    TJxPropertyObject *a = Items.Property(A, "Level");
    TJxPropertyObject *b = Items.Property(B, "Level");
    a->SetEnabled(false);
    b->SetEnabled(false);
    // Both items were disabled before the merge, so the state has to be taken over when they are
    // added and not only from later events.
    TComPtr<TJxPropertyMerged> merged = MergeProperty({a, b});
    EXPECT_FALSE(merged->GetEnabled());
    a->SetEnabled(true);
    EXPECT_FALSE(merged->GetEnabled());
    b->SetEnabled(true);
    EXPECT_TRUE(merged->GetEnabled());
    b->SetVisible(false);
    EXPECT_FALSE(merged->GetVisible());
    // Removing b takes its hidden state out of the calculation, which leaves only the visible a.
    merged->Remove(Intf(b));
    EXPECT_TRUE(merged->GetVisible());
    // Adding a present sub-item reports success without creating a second entry, so later commands
    // would not reach it twice.
    EXPECT_TRUE(merged->Add(Intf(a))) << "a sub-item again";
    EXPECT_EQ(merged->SubItemCount(), 1);

    TComPtr<TJxActionMerged> empty(CreateObject<TJxActionMerged>());
    // An item with no sub-items has none that is disabled, so updating yields enabled, whereas
    // Clear leaves it disabled. The two ways of being empty end in different states.
    empty->UpdateEnabled();
    EXPECT_TRUE(empty->GetEnabled());
    empty->Clear();
    EXPECT_FALSE(empty->GetEnabled());
}

TEST_F(MergedItemsTest, MergedActionRunsEverySubActionThroughFailuresAndHiding)
{
    TJxActionObject *a = Items.Action(A, "Execute");
    TJxActionObject *b = Items.Action(B, "Execute");
    TJxActionObject *c = Items.Action(C, "Execute");
    TComPtr<TJxActionMerged> merged(CreateObject<TJxActionMerged>());
    for (TJxActionObject *item : {a, b, c}) {
        ASSERT_TRUE(merged->Add(Intf(item)));
    }
    EXPECT_FALSE(merged->Add(Intf(Items.Property(A, "Level")))) << "no action";
    B.FailExecute = true;
    merged->Execute();
    // TSettings::Execute counts before it throws, so B contributes 1 despite failing. A sum of 3
    // shows that C still ran after B, and that the exception did not leave the merged call.
    EXPECT_EQ(A.Executed + B.Executed + C.Executed, 3);

    // One disabled sub-action disables the merged action, and Execute then runs nothing, so C
    // stays at 1.
    c->SetEnabled(false);
    merged->Execute();
    EXPECT_EQ(C.Executed, 1) << "merged action disabled";

    c->SetEnabled(true);
    // The first command ends the third object's item before its turn.
    A.OnSet = [&](TSettings &, const char *) { Items.Free(c); };
    // C's item leaves the merged action during the run, and the loop must skip it instead of using
    // a dead entry. The hook frees c without clearing it, so neither c nor this hook may be used
    // again afterwards.
    merged->Execute();
    EXPECT_EQ(C.Executed, 1);
    EXPECT_EQ(merged->SubItemCount(), 2);
}

TEST_F(MergedItemsTest, TheLastObjectGoingEmptiesTheList)
{
    TJxPropertyObject *a = Items.Property(A, "Level");
    TJxPropertyObject *b = Items.Property(B, "Level");
    List->Add(ListOf({a}).Get());
    List->Add(ListOf({b}).Get());
    ASSERT_EQ(List->GetCount(), 1);
    // The merged item stays in the list with one sub-item left and disappears only with the last.
    Items.Free(a);
    EXPECT_EQ(List->GetCount(), 1);
    Items.Free(b);
    EXPECT_EQ(List->GetCount(), 0);
}

TEST_F(MergedItemsTest, CommonValueWithOneChangedEvent)
{
    TJxPropertyObject *items[] = {
        Items.Property(A, "Count"), Items.Property(B, "Count"), Items.Property(C, "Count")};
    TSettings *targets[] = {&A, &B, &C};
    for (int i = 0; i < 3; ++i) {
        AnnounceThrough(*targets[i], nullptr, items[i]);
    }
    // Writing the fields directly bypasses SetCount, so no hook runs and no change is announced
    // during the setup.
    A.FCount = 1;
    B.FCount = 1;
    C.FCount = 2;
    TComPtr<TJxPropertyMerged> merged = MergeProperty({items[0], items[1], items[2]});
    TChangeCounter changes(merged->Self());
    // The counts 1, 1 and 2 disagree, which is reported as an empty variant and shown as the mixed
    // text.
    EXPECT_TRUE(VarIsEmpty(merged->GetValue()));
    EXPECT_EQ(GetPropertyValueText(merged.Get()), u"Mixed");
    // This write goes through SetCount and its hook, making all three counts 1. The common value
    // appears, with a single event to the listener.
    items[2]->SetValue(Variant(1));
    EXPECT_TRUE(merged->GetValue() == Variant(1));
    EXPECT_EQ(changes.Count, 1);

    merged->SetValue(Variant(7));
    EXPECT_EQ(A.FCount + B.FCount + C.FCount, 21);
    EXPECT_TRUE(merged->GetValue() == Variant(7));
}

TEST_F(MergedItemsTest, DisagreeingValuesShowTheMixedText)
{
    // A differs from B in Flag and Coupling through these lines, and in Level and Inputs through
    // the loop, so each name in the list has two values that disagree.
    A.FFlag = true;
    A.FCoupling = test::TCoupling::cpAC;
    for (const char *name : {"Flag", "Coupling", "Level", "Inputs"}) {
        SCOPED_TRACE(name);
        B.FLevel = 1;
        B.FInputs = {test::TCoupling::cpAC};
        TComPtr<TJxPropertyMerged> merged =
            MergeProperty({Items.Property(A, name), Items.Property(B, name)});
        EXPECT_EQ(GetPropertyValueText(merged.Get()), u"Mixed");
    }
}

TEST_F(MergedItemsTest, SetValueGoesOnPastFailuresAndHidingSubProperties)
{
    TJxPropertyObject *a = Items.Property(A, "Level");
    TJxPropertyObject *b = Items.Property(B, "Level");
    TJxPropertyObject *c = Items.Property(C, "Level");
    AnnounceThrough(B, b, nullptr);
    AnnounceThrough(C, c, nullptr);
    A.LevelLimit = 10;
    TComPtr<TJxPropertyMerged> merged = MergeProperty({a, b, c});
    // A's limit is 10, so its setter throws EInvalidOp before storing and A stays at 0. The merged
    // property carries on and B and C take 50.
    merged->SetValue(Variant(50.0));
    EXPECT_EQ(A.FLevel, 0);
    EXPECT_EQ(B.FLevel, 50);
    EXPECT_EQ(C.FLevel, 50);
    // SetLevel rejects anything below -1000 with EConvertError before storing. Raised there, the
    // error does not reach this caller, unlike one raised by the item's own SetValue as in
    // TConvertFailingProperty.
    merged->SetValue(Variant(-2000.0)); // an invalid value for every object
    EXPECT_EQ(B.FLevel, 50);

    // Setting B ends C's item before its turn.
    B.OnSet = [&](TSettings &, const char *) {
        if (c != nullptr) {
            // The exchange nulls c before the item is freed, so a second call of the hook does
            // nothing.
            Items.Free(std::exchange(c, nullptr));
        }
    };
    merged->SetValue(Variant(5.0));
    // 5 lies within A's limit, so B has its turn after A and takes the value. C keeps 50 from the
    // first write because its item was gone when its turn came.
    EXPECT_EQ(B.FLevel, 5);
    EXPECT_EQ(C.FLevel, 50);
    EXPECT_EQ(merged->SubItemCount(), 2);
}

// A property item whose writes fail with a conversion error while Fail is set.
class TConvertFailingProperty : public TJxPropertyObject
{
public:
    using TJxPropertyObject::TJxPropertyObject;
    void SetValue(const Variant &value) override
    {
        // Throwing before the base call means that nothing is stored in the target.
        if (Fail) {
            throw EConvertError(std::string_view("no conversion"));
        }
        TJxPropertyObject::SetValue(value);
    }
    bool Fail = true;
};

TEST_F(MergedItemsTest, ConversionErrorStopsSetValueAndLeavesNothingForLater)
{
    // Free-standing: the reference keeps it, and its last release ends it.
    auto *failing = CreateObject<TConvertFailingProperty>(&B, "Level", u"", nullptr, 0);
    const TComPtr<IInterface> keep(failing->Self());
    int setsOfC = 0;
    C.OnSet = [&](TSettings &, const char *) { ++setsOfC; };
    TComPtr<TJxPropertyMerged> merged =
        MergeProperty({Items.Property(A, "Level"), failing, Items.Property(C, "Level")});
    EXPECT_THROW(merged->SetValue(Variant(5.0)), EConvertError);
    // A was written before the failure and keeps its new value; there is no rollback.
    EXPECT_EQ(A.FLevel, 5);
    EXPECT_EQ(setsOfC, 0) << "the objects after the failing one keep their values";
    failing->Fail = false;
    // With Fail off the run passes all three. If the aborted run had left C's entry queued, C
    // would be set twice here and the count would be 2.
    merged->SetValue(Variant(6.0));
    EXPECT_EQ(B.FLevel, 6);
    EXPECT_EQ(setsOfC, 1) << "an entry left by the failure is not run again";
}

TEST_F(MergedItemsTest, RefusesOtherTypesAndActions)
{
    test::TOtherSettings other;
    TComPtr<TJxPropertyMerged> merged = MergeProperty({Items.Property(A, "Level")});
    // Equal names are not enough: Level is an integer in TOtherSettings but a double in TSettings.
    EXPECT_FALSE(merged->Add(Intf(Items.Property(other, "Level"))));
    EXPECT_FALSE(merged->Add(Intf(Items.Action(B, "Execute"))));
    EXPECT_FALSE(merged->Add(Intf(Items.Property(B, "Count"))));
    EXPECT_EQ(merged->SubItemCount(), 1);
}

TEST_F(MergedItemsTest, MergedRangesAndInvalidRangesHide)
{
    struct TCase
    {
        std::vector<std::pair<double, double>> Ranges;
        double Min;
        double Max;
        bool Shown;
    };
    // The merged range is the overlap: the largest minimum and the smallest maximum. Ranges 0 to
    // 10 and 5 to 8 give 5 to 8, while 0 to 1 and 2 to 3 give 2 to 1, where the minimum exceeds
    // the maximum and the property hides.
    const TCase cases[] = {
        {{{0, 10}, {5, 8}}, 5, 8, true},
        {{{0, 20}, {5, 20}, {10, 20}}, 10, 20, true},
        {{{0, 1}, {2, 3}}, 2, 1, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Min);
        TComPtr<TJxPropertyMerged> merged(CreateObject<TJxPropertyMerged>());
        // Sized once up front, because the items keep the address of their element and growing the
        // vector would move it.
        std::vector<TSettings> targets(c.Ranges.size());
        for (std::size_t i = 0; i < c.Ranges.size(); ++i) {
            TJxPropertyObject *item = Items.Property(targets[i], "Level");
            item->AddAttributeFloatMin(c.Ranges[i].first, false);
            item->AddAttributeFloatMax(c.Ranges[i].second, false);
            ASSERT_TRUE(merged->Add(Intf(item)));
        }
        double low = 0;
        double high = 0;
        GetAttributeMinMax(merged.Get(), low, high);
        EXPECT_EQ(low, c.Min);
        EXPECT_EQ(high, c.Max);
        EXPECT_EQ(merged->GetVisible(), c.Shown);
        EXPECT_EQ(merged->GetEnabled(), c.Shown);
        // The sub-items are all enabled, so recomputing from them alone would enable the property
        // again; the invalid range has to keep it off.
        merged->UpdateEnabled();
        EXPECT_EQ(merged->GetEnabled(), c.Shown) << "stays hidden";
        // targets is declared after merged and so is destroyed first. Clearing here detaches the
        // sub-items while their settings still exist.
        merged->Clear();
    }
}

TEST_F(MergedItemsTest, AttributeValuesMergeByName)
{
    TJxPropertyObject *a = Items.Property(A, "Coupling");
    TJxPropertyObject *b = Items.Property(B, "Coupling");
    TJxPropertyObject *c = Items.Property(C, "Coupling");
    // These sets limit the allowed values of Coupling and merge by intersection, read as bits. A
    // and B share only cpDC, which gives 1; adding C leaves nothing in common, which gives 0
    // without hiding the property.
    A.FCouplings = {test::TCoupling::cpDC, test::TCoupling::cpAC};
    B.FCouplings = {test::TCoupling::cpDC};
    C.FCouplings = {test::TCoupling::cpAC};
    const std::int32_t keysA[] = {1, 2, 3};
    const std::int32_t keysB[] = {2, 3, 4};
    const WideString textsA[] = {u"a", u"b", u"c"};
    const WideString textsB[] = {u"b", u"c", u"d"};
    a->AddAttributeValueAliases(keysA, textsA);
    b->AddAttributeValueAliases(keysB, textsB);
    c->AddAttributeValueAliases(keysB, textsB);
    a->AddAttributeUnitPrefixAllowed(true, false);
    b->AddAttributeUnitPrefixAllowed(false, false);
    c->AddAttributeUnitPrefixAllowed(true, false);
    TComPtr<TJxPropertyMerged> merged = MergeProperty({a, b});
    Variant keys;
    Variant texts;
    ASSERT_TRUE(GetAttributeValueAliases(merged.Get(), keys, texts));
    // The common keys of 1, 2, 3 and 2, 3, 4 are 2 and 3, so the highest index is 1 and the text
    // there is c.
    EXPECT_EQ(VarArrayHighBound(keys, 1), 1);
    EXPECT_TRUE(VarArrayGet(keys, {0}) == Variant(2));
    EXPECT_EQ(AliasTextAt(texts, 1), u"c");
    EXPECT_FALSE(GetAttributeUnitPrefixAllowed(merged.Get()));
    EXPECT_EQ(GetAttributeAllowedSet(merged.Get()), 1u);
    ASSERT_TRUE(merged->Add(Intf(c)));
    EXPECT_EQ(GetAttributeAllowedSet(merged.Get()), 0u);
    EXPECT_TRUE(merged->GetVisible());

    // Removing one sub-attribute announces the change; the last one hides the attribute.
    TComPtr<IJxAttribute> allowed = FindAttribute(merged->Self(), "s");
    TChangeCounter changes(allowed.Get());
    // The watch does not keep its object alive, but allowed still holds a counted reference. Its
    // count reaching 0 therefore shows that hiding the attribute clears the watch, not a last
    // release.
    TOwned<TObjectReferences> watch = CreateOwned<TObjectReferences>(/*keepAlive=*/false);
    watch->Add(allowed.Get());
    // Without C the allowed set goes from empty back to cpDC, which is the one change announced.
    Items.Free(c);
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(GetAttributeAllowedSet(merged.Get()), 1u);
    Items.Free(b);
    EXPECT_EQ(watch->Count(), 1);
    Items.Free(a);
    EXPECT_EQ(watch->Count(), 0) << "hidden with its last sub-attribute";
}

TEST_F(MergedItemsTest, AlternativeRangesWithoutCommonRowsGiveNoRows)
{
    TJxPropertyObject *a = Items.Property(A, "Level");
    TJxPropertyObject *b = Items.Property(B, "Level");
    const double gain[] = {1000};
    const double offset[] = {0};
    const WideString unit[] = {u"mV"};
    a->AddAttributeAlternativeRanges(gain, offset, unit, false);
    b->AddAttributeAlternativeRanges({}, {}, {}, false);
    TComPtr<TJxPropertyMerged> merged = MergeProperty({a, b});
    Variant ranges;
    ASSERT_TRUE(TryGetAttributeValue(merged->Self(), "AlternativeRangeArray", ranges));
    EXPECT_EQ(VarArrayDimCount(ranges), 2);
    // An upper bound of -1 means zero rows. The attribute still exists and stays two-dimensional,
    // so a reader can loop over it without a special case.
    EXPECT_EQ(VarArrayHighBound(ranges, 1), -1);
}

} // namespace
} // namespace kelvara
