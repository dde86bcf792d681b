/*
 * Drives a property item against a target with published properties and checks how values are
 * converted, limited and stored, which errors come out, and when changes are announced. It also
 * covers the attributes an item carries: those read live from the target's properties, and
 * constants added by the tests. Items are created through Make, with a probe standing between them
 * and the owner as their controller. TearDown frees from the inside out, items before the probe
 * and the probe before the owner, and then expects no live objects. The final test checks the
 * attribute name rules without an item.
 */
#include "FoundationFakes.h"
#include "common/TextTable.h"
#include "foundation/AttributeNames.h"
#include "foundation/EJxInterfaceItem.h"
#include "foundation/PublishedProperties.h"
#include "foundation/TJXObject.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxAttributeObject.h"
#include "foundation/TJxChangedEventSinkSingle.h"
#include "foundation/TJxConstantAttribute.h"
#include "foundation/TJxInterfaceItemEventsSinkSingle.h"
#include "foundation/TJxInterfaceItemList.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/PublishedMembers.h"
#include "support/SoftCheckCapture.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using test::gAlive;
using test::TProbe;

// Three values, so the ordinal 7 used in the tests lies outside the type.
enum class TMode : std::uint8_t { mdAuto, mdNormal, mdSingle };
// Listed in the order of the enumerators, since the position in this table stands for the ordinal.
inline constexpr std::string_view ModeNames[] = {"mdAuto", "mdNormal", "mdSingle"};
inline constexpr TTypeInfo TypeInfoMode = EnumerationTypeInfo("TMode", ModeNames);

// A target publishing a property with attributes of its own (Range, RangeUnit, RangeMin)
// and one property of each kind the clamping cares about.
class TScope : public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    double FRange = 1;
    // This field and FRangeMin are published under names that begin with "Range", which makes them
    // attributes of the Range item.
    WideString FRangeUnit = u"V";
    double FRangeMin = 0.5;
    std::uint8_t FLevel = 0;
    std::uint32_t FCount = 0;
    std::int64_t FHoldOff = 0;
    TDataSize FSamples = 0;
    TPercentage FRatio = 0;
    TMode FMode = TMode::mdAuto;
    WideString FText;

    void SetText(WideString value)
    {
        // The number is thrown away; the call is there to raise before the assignment, so a bad
        // text leaves FText unchanged.
        StrToFloat(value); // raises EConvertError for a text that is no number
        FText = std::move(value);
    }
    void SetRatio(double value)
    {
        if (value > 1) {
            // An error that is not a conversion error, used to show that the item passes it on
            // unchanged.
            throw EInvalidOp();
        }
        FRatio = value;
    }
};

// RangeUnit and RangeMin have a getter and no setter. Ratio and Text write through methods that
// can raise, while the other writable properties store straight into their field.
constexpr TPublishedProperty ScopeProperties[] = {
    PublishedProperty<&TScope::FRange, &TScope::FRange>("Range", TypeInfoDouble),
    PublishedProperty<&TScope::FRangeUnit>("RangeUnit", TypeInfoWideString),
    PublishedProperty<&TScope::FRangeMin>("RangeMin", TypeInfoDouble),
    PublishedProperty<&TScope::FLevel, &TScope::FLevel>("Level", TypeInfoByte),
    PublishedProperty<&TScope::FCount, &TScope::FCount>("Count", TypeInfoCardinal),
    PublishedProperty<&TScope::FHoldOff, &TScope::FHoldOff>("HoldOff", TypeInfoInt64),
    PublishedProperty<&TScope::FSamples, &TScope::FSamples>("Samples", TypeInfoDataSize),
    PublishedProperty<&TScope::FRatio, &TScope::SetRatio>("Ratio", TypeInfoPercentage),
    PublishedProperty<&TScope::FMode, &TScope::FMode>("Mode", TypeInfoMode),
    PublishedProperty<&TScope::FText, &TScope::SetText>("Text", TypeInfoWideString),
};
constinit const TPublishedClass TScope::Published{&TObject::Published, ScopeProperties};

// The text table entry under this id is the pattern for the invalid-value message.
constexpr std::uint32_t JXID_InvalidValue = 0x100379;

class PropertyItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The alias shows up in the item's error texts, reached through the controller.
        Owner->SetAlias(u"Scope 1");
        UITexts = TJXIDWideStrings();
    }
    void TearDown() override
    {
        // The items count on their controllers, so they must be gone before List and Owner are
        // freed; HoldOwner keeps the owner in existence until the end.
        for (TOwnInterfacedObject *item : Items) {
            item->Free();
        }
        List->Free();
        Owner->Free();
        HoldOwner = nullptr;
        UITexts = TJXIDWideStrings();
        EXPECT_EQ(gAlive, 0);
    }

    // Creates an item without a display text and leaves its release to TearDown. If the
    // constructor raises, nothing is added to Items.
    TJxPropertyObject *Make(std::string name, TObject *target = nullptr)
    {
        auto *item = CreateObject<TJxPropertyObject>(
            target != nullptr ? target : &Scope, std::move(name), u"", List->Self(), 0);
        Items.push_back(item);
        return item;
    }
    // Makes a new item for the one assignment, so the exception can be caught around the whole
    // call.
    void Set(std::string name, const Variant &value) { Make(std::move(name))->SetValue(value); }

    // Puts the class name in front of the text, because the tests have to tell a converted error
    // from one that was passed on. No exception gives an empty string.
    template <class F>
    static std::string Message(F &&action)
    {
        try {
            action();
        } catch (const Exception &e) {
            return std::string(e.ClassName()) + ": " + e.what();
        }
        return "";
    }

    TScope Scope;
    TJXObject *Owner = CreateObject<TJXObject>();
    // Items count on their controllers, up to the owner: a reference keeps it while they
    // come and go.
    TComPtr<IInterface> HoldOwner{Owner->Self()};
    // Stands for the owner's item list: aggregated by the owner, controller of the items.
    TProbe *List = CreateObject<TProbe>(Owner->Self());
    std::vector<TOwnInterfacedObject *> Items;
};

TEST_F(PropertyItemTest, ReadsAndWritesTheMemberOfADottedName)
{
    // Only the part after the last dot selects the member, so this item works on FLevel.
    TJxPropertyObject *item = Make("Trigger.Level");
    EXPECT_EQ(item->MemberName(), "Level");
    EXPECT_EQ(item->GetKind(), &TypeInfoByte);
    item->SetValue(Variant(100));
    EXPECT_EQ(Scope.FLevel, 100);
    EXPECT_TRUE(item->GetValue() == Variant(100));
    EXPECT_EQ(ItemMemberName(""), "");
    EXPECT_EQ(ItemMemberName("A.B.C"), "C");
}

TEST_F(PropertyItemTest, ClampsIntegerValuesToTheirType)
{
    struct Case
    {
        std::string Name;
        Variant Value;
        Variant Expected;
    };
    // A value outside the range of the type is moved to the nearest limit before it is stored: 300
    // becomes 255 for a byte, and 2 to the power of 32 becomes 4294967295 for a cardinal. The
    // fraction 254.7 is rounded to 255, and a text is converted first. Samples has a lower limit
    // of zero, and the floating-point Range is left as it is.
    const Case cases[] = {
        {"Level", Variant(300), Variant(255)},
        {"Level", Variant(-5), Variant(0)},
        {"Level", Variant(100), Variant(100)},
        {"Level", Variant(254.7), Variant(255)},
        {"Level", Variant(u"999"), Variant(255)},
        {"Count", Variant(-1), Variant(0u)},
        {"Count", Variant(std::int64_t{1} << 32), Variant(4294967295u)},
        {"Count", Variant(4000000000u), Variant(4000000000u)},
        {"HoldOff", Variant(1e30), Variant(std::numeric_limits<std::int64_t>::max())},
        {"HoldOff", Variant(-1e30), Variant(std::numeric_limits<std::int64_t>::min())},
        {"Samples", Variant(-7), Variant(std::int64_t{0})},
        {"Range", Variant(2.5), Variant(2.5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name + " " + WideToUtf8(VarToStr(c.Value)));
        TJxPropertyObject *item = Make(c.Name);
        item->SetValue(c.Value);
        EXPECT_TRUE(item->GetValue() == c.Expected) << WideToUtf8(VarToStr(item->GetValue()));
    }

    // The function changes the variant in place. For a byte the result has type VT_I4, for a
    // cardinal VT_UI4, whatever the sign of the input was.
    Variant v(300);
    ClampVariantToType(v, &TypeInfoByte);
    EXPECT_EQ(v.Type(), VT_I4);
    Variant u(-3);
    ClampVariantToType(u, &TypeInfoCardinal);
    EXPECT_EQ(u.Type(), VT_UI4);
    Variant e(7);
    // The value 7 is kept here, which is why assigning it to Mode in the next test ends in a range
    // error.
    ClampVariantToType(e, &TypeInfoMode);
    EXPECT_TRUE(e == Variant(7)) << "enumerations are not clamped";
}

TEST_F(PropertyItemTest, TurnsConversionErrorsIntoInvalidValueAndPassesOthers)
{
    // The setter for Text raises the conversion error, and the item replaces it with an
    // invalid-value error built from this pattern.
    UITexts.AddItem(JXID_InvalidValue, u"The value %s is not valid.");
    // The user's "%" stays literal; only the text table's "%s" takes the value.
    const std::string invalid = Message([&] { Set("Text", Variant(u"50%s")); });
    // A search from the end limited to position 0 tests whether the message starts with the text.
    EXPECT_EQ(invalid.rfind("EJXUIPropertyInvalidValue: The value 50%s is not valid. ", 0), 0u)
        << invalid;
    // The quoted value comes from the original conversion error, whose text is appended to the
    // pattern.
    EXPECT_NE(invalid.find("'50%s'"), std::string::npos) << invalid;

    // A failed cast of the variant is not turned into the invalid-value error; it keeps its own
    // class.
    EXPECT_EQ(Message([&] { Set("Level", Variant(u"abc")); }).rfind("EVariantTypeCastError", 0),
              0u);
    EXPECT_EQ(Message([&] { Set("Ratio", Variant(2.0)); }),
              "EInvalidOp: Invalid floating point operation");
    EXPECT_EQ(Message([&] { Set("Mode", Variant(7)); }), "ERangeError: Range check error");
    // The failed assignment leaves the mode at its initial value.
    EXPECT_EQ(Scope.FMode, TMode::mdAuto);
}

TEST_F(PropertyItemTest, CreateValJoinsTheTextsAndShowsTheValue)
{
    const auto message = [](const Variant &value, std::u16string_view extra) {
        return WideToUtf8(EJXUIPropertyInvalidValue::CreateVal(value, extra).Message());
    };
    // The table is empty at this point, so the value has no place to appear and the extra text is
    // the whole message.
    EXPECT_EQ(message(Variant(5), u"100% only"), "100% only") << "no table text: extra alone";
    UITexts.AddItem(JXID_InvalidValue, u"Bad value %s:");
    EXPECT_EQ(message(Variant(5), u""), "Bad value 5:");
    // One space joins the two texts, and the percent signs in the extra text are not treated as a
    // format. The line above shows that an empty extra text adds no space.
    EXPECT_EQ(message(Variant(u"x"), u"too big (%d%%)"), "Bad value x: too big (%d%%)");
    // Built without a value, the exception uses its fixed text even though the table now has an
    // entry.
    EXPECT_EQ(EJXUIPropertyInvalidValue().Message(), u"Invalid value.");
    EXPECT_EQ(EJxInterfaceItem().Message(), u"Interface item error.");
}

TEST_F(PropertyItemTest, ConstructionNamesTheMissingTargetOrProperty)
{
    // Calls CreateObject directly because these constructors raise, so there is no item to keep
    // for TearDown.
    const auto make = [&](TObject *target, std::string name) {
        CreateObject<TJxPropertyObject>(target, std::move(name), u"", List->Self(), 0);
    };
    EXPECT_EQ(Message([&] { make(nullptr, "Range"); }),
              "Exception: TJxPropertyObject: TargetObject must be set.");
    // The message names the member without its path and adds the alias of the owner behind the
    // controller.
    EXPECT_EQ(Message([&] { make(&Scope, "Trigger.Frequency"); }),
              "Exception: TJxPropertyObject: Property Frequency for Scope 1 not found in target "
              "object TScope.");
    // A null controller leads to no alias, which leaves the gap of two spaces after "for".
    EXPECT_EQ(Message([&] {
                  CreateObject<TJxPropertyObjectNoAttributes>(&Scope, "Gain", u"", nullptr, 0);
              }),
              "Exception: TJxPropertyObjectNoAttributes: Property Gain for  not found in target "
              "object TScope.");
    EXPECT_EQ(Message([&] { CreateObject<TJxAttributeObject>(nullptr, "RangeMin", nullptr); }),
              "Exception: TJxAttributeObject: TargetObject must be set.");
    EXPECT_EQ(Message([&] { CreateObject<TJxAttributeObject>(&Scope, "RangeMax", nullptr); }),
              "Exception: TJxAttributeObject: Property RangeMax not found in target object "
              "TScope.");
}

TEST_F(PropertyItemTest, HeldChangesAreAnnouncedOnceAtTheLastRelease)
{
    TJxPropertyObject *item = Make("Range");
    int events = 0;
    struct TCounter
    {
        int *Count;
        void Changed(TObject *) { ++*Count; }
    } counter{&events};
    TJxChangedEventSinkSingle sink(item->Self());
    sink.SetOnChanged(TNotifyEvent(&counter, &TCounter::Changed));

    item->Changed();
    EXPECT_EQ(events, 1);
    // Two holds and three changes, one of them with a null sender, lead to a single event when the
    // second release ends the hold.
    item->HoldChanges();
    item->HoldChanges();
    item->Changed();
    item->ChangedWithSender(nullptr);
    item->Changed();
    item->ReleaseChanges();
    EXPECT_EQ(events, 1);
    item->ReleaseChanges();
    EXPECT_EQ(events, 2);
    item->HoldChanges();
    item->ReleaseChanges();
    EXPECT_EQ(events, 2) << "nothing changed while held";
    test::TSoftCheckCapture softChecks;
    // There is no hold to end: the call is reported as a soft check and must not make the count
    // negative, as the next change shows.
    item->ReleaseChanges();
    EXPECT_EQ(softChecks.Messages().size(), 1u);
    item->Changed();
    EXPECT_EQ(events, 3) << "a release without a hold does not silence the item";
    sink.SetIFace(nullptr);
}

TEST_F(PropertyItemTest, DisplayNameAndStatesOfAnItem)
{
    TJxPropertyObject *item = Make("Range");
    EXPECT_EQ(item->GetItemDisplayName(), u"Range");
    // An item that is not groupable shows a dialog, and its name gets three dots. They are not
    // doubled if the text already ends with them, and they disappear once the item is groupable
    // again.
    item->SetGroupable(false);
    EXPECT_TRUE(item->ShowsDialog());
    EXPECT_EQ(item->GetItemDisplayName(), u"Range...");
    item->SetItemDisplayName(u"Span...");
    EXPECT_EQ(item->GetItemDisplayName(), u"Span...");
    item->SetGroupable(true);
    item->SetItemDisplayName(u"Span");
    EXPECT_EQ(item->GetItemDisplayName(), u"Span");

    std::vector<bool> states;
    struct TRecorder
    {
        std::vector<bool> *States;
        void Enabled(TObject *, bool b) { States->push_back(b); }
    } recorder{&states};
    TJxInterfaceItemEventsSinkSingle sink(item->Self());
    sink.OnInterfaceItemEnabledChanged = TNotifyBool(&recorder, &TRecorder::Enabled);
    // The item is enabled from the start, so this sets the same state and is not announced. The
    // two calls after it change the state and give false, then true.
    item->SetEnabled(true);
    EXPECT_TRUE(states.empty());
    item->SetEnabled(false);
    item->SetEnabled(true);
    EXPECT_EQ(states, (std::vector<bool>{false, true}));
    sink.SetIFace(nullptr);
}

TEST_F(PropertyItemTest, ItemListHandsOutInterfaceItems)
{
    TJxPropertyObject *item = Make("Range");
    auto *list = CreateObject<TJxInterfaceItemList>();
    TComPtr<IJxInterfaceItemList> hold(list);
    list->Add(TComPtr<IInterface>(item->Self()));
    // A null entry is kept and counted; asking for it gives a null item.
    list->Add(nullptr);
    // The probe is no interface item. The list accepts it all the same, and the failure comes when
    // the entry is fetched as one.
    list->Add(TComPtr<IInterface>(List->Self()));
    EXPECT_EQ(hold->GetCount(), 3);
    EXPECT_EQ(hold->GetInterfaceItem(0)->GetItemName(), "Range");
    EXPECT_FALSE(hold->GetInterfaceItem(1));
    EXPECT_EQ(Message([&] { hold->GetInterfaceItem(2); }),
              "EIntfCastError: Interface not supported");
    EXPECT_TRUE(Supports<IJxProperty>(item->Self()));
}

TEST_F(PropertyItemTest, RegistersTheTargetsAttributesAndAddsConstants)
{
    TJxPropertyObject *item = Make("Range");
    TJxAttributeList &attributes = item->Attributes();
    ASSERT_EQ(attributes.Count(), 2);
    // RangeUnit stands before RangeMin in the target's table, so the order of the attributes is
    // not that of the publication.
    EXPECT_EQ(attributes.GetAttributeObject(0)->ItemName(), "RangeMin");
    EXPECT_EQ(attributes.GetAttributeObject(1)->ItemName(), "RangeUnit");

    item->AddAttributeJxUnit(u"A", true);
    // Adding compares whole names: RangeUnit does not block Unit, which is appended at index 2.
    ASSERT_EQ(attributes.Count(), 3) << "the exact name Unit is free";
    // The search by suffix accepts RangeUnit at index 1 before it gets to the exact name at index
    // 2.
    EXPECT_EQ(IndexOfAttribute(item, "Unit"), 1) << "the published RangeUnit comes first";
    Scope.FRangeUnit = u"mV";
    EXPECT_TRUE(item->GetAttribute(1)->GetValue() == Variant(u"mV")) << "read live";

    item->AddAttributeFloatMin(1.0, false);
    // The flag decides about replacement: false keeps the first 1.0, and true below puts in 3.0.
    // The integer variant is called without it and leaves the value alone.
    item->AddAttributeFloatMin(2.0, false);
    EXPECT_TRUE(attributes.AttributeObjectOf("Min")->GetValue() == Variant(1.0));
    item->AddAttributeFloatMin(3.0, true);
    EXPECT_TRUE(attributes.AttributeObjectOf("Min")->GetValue() == Variant(3.0));
    item->AddAttributeIntMin(9);
    EXPECT_TRUE(attributes.AttributeObjectOf("Min")->GetValue() == Variant(3.0));
    // An attribute of another class is not replaced.
    item->AddAttributeVariant("DecimalCount", Variant(2));
    item->AddAttributeIntDecimalCount(4, true);
    EXPECT_TRUE(attributes.AttributeObjectOf("DecimalCount")->GetKind() == &TypeInfoVariant);
    // RangeMin and RangeUnit from the target, then Unit, Min and DecimalCount added here.
    EXPECT_EQ(attributes.Count(), 5);

    // A suffix search takes the first match in list order.
    TJxPropertyObject *level = Make("Level");
    level->AddAttributeIntNativeMax(1);
    level->AddAttributeIntMax(2);
    EXPECT_EQ(IndexOfAttribute(level, "Max"), 0) << "NativeMax ends with Max";
    EXPECT_EQ(IndexOfAttribute(level, "Min"), -1);

    // The name Min is taken, so the attribute is refused and the result is false.
    EXPECT_FALSE(item->AddAttribute(CreateOwned<TJxConstantAttributeInt>("Min", 1, item->Self())));

    Scope.FRange = 4;
    item->BackupDefaultValue();
    Scope.FRange = 5;
    // The second backup keeps the default of 4 that the first one stored, although the field is 5
    // by now.
    item->BackupDefaultValue();
    EXPECT_TRUE(attributes.AttributeObjectOf("Default")->GetValue() == Variant(4.0));
}

TEST_F(PropertyItemTest, AttributeChangesReachOnlyAttributesReadFromTheTarget)
{
    TJxPropertyObject *item = Make("Range");
    item->AddAttributeJxUnit(u"A", true);
    int events = 0;
    struct TCounter
    {
        int *Count;
        void Changed(TObject *) { ++*Count; }
    } counter{&events};
    // Listens to the attribute read from the target, not to the constant Unit that was added just
    // before.
    TJxChangedEventSinkSingle sink(item->Attributes().AttributeObjectOf("RangeUnit")->Self());
    sink.SetOnChanged(TNotifyEvent(&counter, &TCounter::Changed));
    item->AttributeChanged("Unit");
    EXPECT_EQ(events, 1) << "the exact Unit is a constant; RangeUnit announces";
    item->AttributeChanged("RangeUnit");
    EXPECT_EQ(events, 2);
    // The item has no attribute with this ending, so nothing is announced.
    item->AttributeChanged("Max");
    EXPECT_EQ(events, 2);
    sink.SetIFace(nullptr);
}

TEST_F(PropertyItemTest, AliasesAndAlternativeRangesNeedEqualLengths)
{
    TJxPropertyObject *item = Make("Range");
    const std::int32_t keys[] = {1, 2, 3};
    const std::uint32_t twoIDs[] = {0x100001, 0x100002};
    // Three keys against two ids: the call adds nothing at all, not even the key array.
    item->AddAttributeValueAliases(keys, twoIDs);
    EXPECT_EQ(item->Attributes().IndexOf("AliasKeyArray"), -1);
    const WideString texts[] = {u"one", u"two", u"three"};
    item->AddAttributeValueAliases(keys, texts);
    EXPECT_TRUE(item->Attributes().AttributeObjectOf("AliasStringOrIDArray")->GetKind()
                == &TypeInfoWideString);

    const double gains[] = {1, 1000};
    const double offsets[] = {0, 0};
    const WideString units[] = {u"V", u"mV"};
    const WideString oneUnit[] = {u"V"};
    // A single unit for two gains and offsets is refused in the same way.
    item->AddAttributeAlternativeRanges(gains, offsets, oneUnit, false);
    EXPECT_EQ(item->Attributes().IndexOf("AlternativeRangeArray"), -1);
    item->AddAttributeAlternativeRanges(gains, offsets, units, false);
    const Variant ranges =
        item->Attributes().AttributeObjectOf("AlternativeRangeArray")->GetValue();
    // One row for each range, with gain, offset and unit in columns 0 to 2. Row 1 therefore holds
    // 1000 at column 0 and "mV" at column 2.
    EXPECT_EQ(VarArrayDimCount(ranges), 2);
    EXPECT_EQ(VarArrayHighBound(ranges, 1), 1);
    EXPECT_EQ(VarArrayHighBound(ranges, 2), 2);
    EXPECT_TRUE(VarArrayGet(ranges, {1, 0}) == Variant(1000.0));
    EXPECT_TRUE(VarArrayGet(ranges, {1, 2}) == Variant(u"mV"));
}

TEST_F(PropertyItemTest, ConstantAttributesHoldTypedValues)
{
    TJxPropertyObject *item = Make("Range");
    TOwned<TJxConstantAttributeInt> owned =
        CreateOwned<TJxConstantAttributeInt>("Max", 5, item->Self());
    // Taken before the move, because the item owns the attribute afterwards; the pointer stays
    // usable while the item keeps it.
    auto *integer = owned.get();
    EXPECT_TRUE(item->AddAttribute(std::move(owned)));
    EXPECT_EQ(integer->GetValue().Type(), VT_I8);
    EXPECT_EQ(integer->GetKind(), &TypeInfoInt64);

    // The last value does not fit a signed 32-bit integer, and the array is expected to have
    // unsigned elements.
    const std::uint32_t values[] = {1, 2, 4000000000u};
    item->AddAttributeAllowedSet(values);
    const Variant set = item->Attributes().AttributeObjectOf("s")->GetValue();
    EXPECT_EQ(set.Type(), VT_ARRAY | VT_UI4);
    EXPECT_EQ(VarArrayLowBound(set, 1), 0);
    EXPECT_EQ(VarArrayHighBound(set, 1), 2);
    EXPECT_EQ(item->Attributes().AttributeObjectOf("s")->GetKind(), &TypeInfoCardinal);
    // An empty list still adds the attribute; its array has an upper bound of -1.
    item->AddAttributeBoolArray("Flags", {});
    EXPECT_EQ(VarArrayHighBound(item->Attributes().AttributeObjectOf("Flags")->GetValue(), 1), -1);

    // A snapshot keeps the attributes it saw.
    TComPtr<IJxAttributeList> snapshot(
        CreateObject<TJxAttributeReferenceList>(static_cast<IJxAttributeList *>(item)));
    // Read before IsStored is added, so the snapshot can be compared with its own earlier count
    // and the item with one more.
    const std::int32_t count = snapshot->GetCount();
    item->AddAttributeIsStored(false);
    EXPECT_EQ(snapshot->GetCount(), count);
    EXPECT_EQ(item->GetCount(), count + 1);
    EXPECT_EQ(snapshot->GetAttribute(0)->GetItemName(), "RangeMin");
}

TEST(AttributeNamesTest, SuffixRulesAndImplicitAttributes)
{
    // The rule is a case-sensitive match at the end of the name. An empty suffix matches nothing,
    // although every text ends with it.
    EXPECT_TRUE(AttributeNameIs("RangeUnit", "Unit"));
    EXPECT_FALSE(AttributeNameIs("RangeUnit", "unit"));
    EXPECT_FALSE(AttributeNameIs("Min", ""));
    EXPECT_TRUE(IsDefaultOrIsStoredAttribute("RangeDefault"));
    EXPECT_TRUE(IsDefaultOrIsStoredAttribute("IsStored"));
    EXPECT_FALSE(IsDefaultOrIsStoredAttribute("Stored"));

    // The answer depends on the kind as well as the name: Unit is implicit for a data size and a
    // percentage but not for a double, and "s" for an enumeration but not for a boolean. A longer
    // name such as RangeNativeMax is recognised by its ending.
    EXPECT_TRUE(IsImplicitAttribute(&TypeInfoWideString, "Gain"));
    EXPECT_FALSE(IsImplicitAttribute(&TypeInfoWideString, "Min"));
    EXPECT_TRUE(IsImplicitAttribute(&TypeInfoDouble, "RangeNativeMax"));
    EXPECT_TRUE(IsImplicitAttribute(&TypeInfoDataSize, "Unit"));
    EXPECT_TRUE(IsImplicitAttribute(&TypeInfoPercentage, "Unit"));
    EXPECT_FALSE(IsImplicitAttribute(&TypeInfoDouble, "Unit"));
    EXPECT_TRUE(IsImplicitAttribute(&TypeInfoMode, "s"));
    EXPECT_FALSE(IsImplicitAttribute(&TypeInfoBoolean, "s"));
    EXPECT_FALSE(IsImplicitAttribute(&TypeInfoDouble, "ValuePostfix"));
}

} // namespace
} // namespace kelvara
