/*
 * Checks how the attributes of a property item, and the defaults taken from its type when an
 * attribute is absent, turn a stored value into what the user sees. A test makes an item by name
 * over the fixture's object A, reads it, adds attributes to the same item and reads again, so the
 * order of the steps inside a test matters. Display values are stored values times a gain plus an
 * offset, and writing runs the other way. Plain routines for masks, matching of values and
 * stepping are checked on tables of inputs and need no item.
 */
#include "foundation/AttributeAccess.h"

#include "PropertyFakes.h"
#include "foundation/EJxInterfaceItem.h"
#include "foundation/PropertyDisplayText.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using test::TCoupling;

using AttributeAccessTest = test::TPresentationTest;

// The gain comes from the type alone here: 0.25 * 100 = 25 for Ratio and -0.5 * 360 = -180 for
// Phase.
TEST_F(AttributeAccessTest, PercentageWithoutAttributesShowsHundredfoldWithPercentUnit)
{
    A.FRatio = 0.25;
    TJxPropertyObject *ratio = Make("Ratio");
    EXPECT_TRUE(GetPropertyDisplayValue(ratio) == Variant(25.0));
    EXPECT_EQ(GetAttributeUnit(ratio), u"%");
    EXPECT_FALSE(GetAttributeUnitPrefixAllowed(ratio));
    EXPECT_EQ(GetAttributeDecimalCount(ratio), 3);
    // Both start outside the expected range, so a call that leaves them untouched fails the
    // checks.
    double low = -1;
    double high = -1;
    GetAttributeMinMax(ratio, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1);
    // The plain limits stay in stored units, 0 to 1, while the display limits go through the gain
    // and become 0 to 100.
    GetAttributeMinMaxDisplay(ratio, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    // Three decimals are allowed, yet trailing zeros are dropped, so the text is "25 %" and not
    // "25.000 %".
    EXPECT_EQ(GetPropertyDisplayText(ratio), u"25 %");

    A.FPhase = -0.5;
    EXPECT_TRUE(GetPropertyDisplayValue(Make("Phase")) == Variant(-180.0));
}

TEST_F(AttributeAccessTest, DefaultsFollowTheTypeName)
{
    struct TCase
    {
        const char *Name;
        double Gain;
        std::u16string_view Unit;
        bool PrefixAllowed;
        std::int32_t Decimals;
    };
    // A percentage or an angle refuses a unit prefix, while Samples accepts one. Level and Count
    // have no unit but still allow a prefix, so an empty unit does not imply a refusal. The
    // integer items expect 0 decimals, the floating-point ones 3.
    const TCase cases[] = {
        {"Ratio", 100, u"%", false, 3},
        {"Phase", 360, u"°", false, 3},
        {"Samples", 1, u"Sa", true, 0},
        {"Level", 1, u"", true, 3},
        {"Count", 1, u"", true, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TJxPropertyObject *item = Make(c.Name);
        EXPECT_EQ(GetAttributeGain(item), c.Gain);
        EXPECT_EQ(GetAttributeOffset(item), 0);
        EXPECT_EQ(GetAttributeUnit(item), c.Unit);
        EXPECT_EQ(GetAttributeUnitPrefixAllowed(item), c.PrefixAllowed);
        EXPECT_EQ(GetAttributeDecimalCount(item), c.Decimals);
        EXPECT_TRUE(GetAttributeUserDefinedAllowed(item));
        EXPECT_EQ(GetAttributeValuePostfix(item), u"");
    }
}

TEST_F(AttributeAccessTest, LimitsFromTheTypeKeepTheirVariantTypes)
{
    // The largest finite single-precision number written as a double, because the limits of Single
    // are expected as doubles.
    constexpr double singleMax = 3.4028234663852886e38;
    constexpr double doubleMax = std::numeric_limits<double>::max();
    struct TCase
    {
        const char *Name;
        Variant Min;
        Variant Max;
    };
    // The two limits of one item may differ in type: Phase has a signed byte for -1 and an
    // unsigned byte for 1. Items without a numeric range, such as Name and Coupling, report
    // Unassigned for both.
    const TCase cases[] = {
        {"Count",
         Variant(std::numeric_limits<std::int32_t>::min()),
         Variant(std::numeric_limits<std::int32_t>::max())},
        {"Cardinal", Variant(std::uint32_t{0}), Variant(std::uint32_t{4294967295u})},
        {"Negative", Variant(std::int32_t{-10}), Variant(std::int32_t{-1})},
        {"Large",
         Variant(std::numeric_limits<std::int64_t>::min()),
         Variant(std::numeric_limits<std::int64_t>::max())},
        {"Samples", Variant(std::int64_t{0}), Variant(std::numeric_limits<std::int64_t>::max())},
        {"Ratio", Variant(std::uint8_t{0}), Variant(std::uint8_t{1})},
        {"Phase", Variant(std::int8_t{-1}), Variant(std::uint8_t{1})},
        {"Single", Variant(-singleMax), Variant(singleMax)},
        {"Level", Variant(-doubleMax), Variant(doubleMax)},
        {"Name", Unassigned, Unassigned},
        {"Coupling", Unassigned, Unassigned},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TJxPropertyObject *item = Make(c.Name);
        // No limit attribute is set, so the native limit has to equal the plain one. The type is
        // compared apart from the value, so that an equal number held in another variant type
        // still fails.
        for (const Variant &limit : {GetAttributeMin(item), GetAttributeNativeMin(item)}) {
            EXPECT_EQ(limit.Type(), c.Min.Type());
            EXPECT_TRUE(limit == c.Min);
        }
        for (const Variant &limit : {GetAttributeMax(item), GetAttributeNativeMax(item)}) {
            EXPECT_EQ(limit.Type(), c.Max.Type());
            EXPECT_TRUE(limit == c.Max);
        }
    }
}

TEST_F(AttributeAccessTest, AttributesWinOverDefaultsAndNativeLimitsFallBackToLimits)
{
    TJxPropertyObject *count = Make("Count");
    // With gain 0.5 and offset 10 the limits 1 and 5 become 1 * 0.5 + 10 = 10.5 and 5 * 0.5 + 10 =
    // 12.5. No native limits exist yet, so the native read falls back to these.
    count->AddAttributeIntMin(1);
    count->AddAttributeIntMax(5);
    count->AddAttributeFloatGain(0.5, false);
    count->AddAttributeFloatOffset(10, false);
    std::int64_t low = 0;
    std::int64_t high = 0;
    GetAttributeNativeMinMaxInt64(count, low, high);
    // 10.5 and 12.5 round to the even neighbours.
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 12);
    count->AddAttributeIntNativeMax(3);
    GetAttributeNativeMinMaxInt64(count, low, high);
    EXPECT_EQ(high, 12) << "12.5 rounds to even";
    double dLow = 0;
    double dHigh = 0;
    // Only this unrounded read tells the native maximum 3 from the plain 5: 3 * 0.5 + 10 = 11.5,
    // and 11.5 and 12.5 both round to 12. The native minimum is still absent and follows the plain
    // 1, giving 10.5.
    GetAttributeNativeMinMaxDisplay(count, dLow, dHigh);
    EXPECT_EQ(dLow, 10.5);
    EXPECT_EQ(dHigh, 11.5);

    // Without gain and offset the numbers pass through as they are. The attribute -8 replaces the
    // type's -10, the maximum -1 still comes from the type, and the native minimum -5 changes the
    // native read alone.
    TJxPropertyObject *plain = Make("Negative");
    plain->AddAttributeIntMin(-8);
    plain->AddAttributeIntNativeMin(-5);
    GetAttributeMinMaxDisplayInt64(plain, low, high);
    EXPECT_EQ(low, -8);
    EXPECT_EQ(high, -1);
    GetAttributeNativeMinMaxInt64(plain, low, high);
    EXPECT_EQ(low, -5);
    EXPECT_EQ(high, -1);
}

TEST_F(AttributeAccessTest, DisplayValueScalesBothWays)
{
    A.FCount = 20;
    TJxPropertyObject *count = Make("Count");
    EXPECT_EQ(GetPropertyDisplayValue(count).Type(), count->GetValue().Type())
        << "no gain and no offset leave the value as it is";
    count->AddAttributeFloatGain(0.5, false);
    count->AddAttributeFloatOffset(10, false);
    // 20 * 0.5 + 10 is 20 again, but as a double, which shows that the scaling took place.
    EXPECT_TRUE(GetPropertyDisplayValue(count) == Variant(20.0));
    // Writing inverts the scaling: (30 - 10) / 0.5 = 40 is stored.
    SetPropertyDisplayValue(count, Variant(30));
    EXPECT_EQ(A.FCount, 40);

    // A gain is already present, so the replace flag is needed. With gain 0 no stored value can be
    // worked out from a display value, hence the exception, which must come before the field is
    // written.
    count->AddAttributeFloatGain(0, /*bReplaceIfPresent=*/true);
    EXPECT_THROW(SetPropertyDisplayValue(count, Variant(50)), EJXUIPropertyInvalidValue);
    EXPECT_EQ(A.FCount, 40) << "a gain of 0 writes nothing";
}

TEST_F(AttributeAccessTest, AllowedSetMasks)
{
    // Without a restricting attribute the mask has one bit for each name of the type, here four.
    // An item that is neither an enumeration nor a set, such as Level, gets all 32 bits.
    EXPECT_EQ(GetAttributeAllowedSet(Make("Coupling")), 0xFu);
    EXPECT_EQ(GetAttributeAllowedSet(Make("Inputs")), 0xFu);
    EXPECT_EQ(GetAttributeAllowedSet(Make("Level")), 0xFFFFFFFFu);
    TJxPropertyObject *restricted = Make("Flag");
    // Bit 32 falls away and the low half, 5, remains, which allows ordinals 0 and 2.
    restricted->AddAttributeInt("s", 0x100000005, false);
    EXPECT_EQ(GetAttributeAllowedSet(restricted), 5u) << "cut to 32 bits";

    // The names may stay empty because the full mask depends on their number alone: 5 names give
    // 2^5 - 1 = 31, and 40 names fill all 32 bits without a shift past the width.
    static constexpr std::string_view names[40] = {};
    static constexpr TTypeInfo wide = EnumerationTypeInfo("TWide", names);
    static constexpr TTypeInfo five = EnumerationTypeInfo("TFive", std::span(names, 5));
    EXPECT_EQ(GetEnumerationFullMask(&five), 31u);
    EXPECT_EQ(GetEnumerationFullMask(&wide), 0xFFFFFFFFu);
    // Ordinals beyond the 32 bits are treated in opposite ways: MaskAllows lets 32 through even
    // with an empty mask, while SetImageHolds denies 33 even with a full one.
    EXPECT_TRUE(MaskAllows(0, 32));
    EXPECT_FALSE(MaskAllows(0xFFFFFFFE, 0));
    EXPECT_FALSE(SetImageHolds(0xFFFFFFFF, 33));
}

TEST_F(AttributeAccessTest, AliasesNeedTwoFilledArraysOfEqualLength)
{
    // Both start with a value, so the checks below prove that a failed call empties them.
    Variant keys = Variant(1);
    Variant texts = Variant(2);
    TJxPropertyObject *count = Make("Count");
    // Three keys against two texts: the lengths differ, so no alias is reported at all, not even
    // for the first two pairs.
    const std::int32_t threeKeys[] = {0, 1, 2};
    const std::uint32_t twoIDs[] = {JXID_Alias, JXID_Alias};
    count->AddAttributeIntArray("AliasKeyArray", threeKeys);
    count->AddAttributeCardinalArray("AliasStringOrIDArray", twoIDs);
    EXPECT_FALSE(GetAttributeValueAliases(count, keys, texts));
    EXPECT_TRUE(VarIsEmpty(keys));
    EXPECT_TRUE(VarIsEmpty(texts));

    TJxPropertyObject *level = Make("Level");
    const WideString names[] = {u"off", u"full"};
    const double values[] = {0, 1};
    level->AddAttributeValueAliases(values, names);
    ASSERT_TRUE(GetAttributeValueAliases(level, keys, texts));
    EXPECT_EQ(AliasTextAt(texts, 1), u"full");
}

TEST_F(AttributeAccessTest, AlternativeRangesConvertOrReportNothing)
{
    // Filled beforehand to show that a failed call clears the caller's vectors instead of leaving
    // old entries.
    std::vector<double> gains{9};
    std::vector<double> offsets{9};
    std::vector<WideString> units{u"x"};
    TJxPropertyObject *level = Make("Level");
    EXPECT_FALSE(GetAttributeAlternativeRanges(level, gains, offsets, units));
    EXPECT_TRUE(gains.empty() && offsets.empty() && units.empty());

    const double gain[] = {1000, 1};
    const double offset[] = {0, 273.15};
    const WideString unit[] = {u"mV", u"K"};
    level->AddAttributeAlternativeRanges(gain, offset, unit, false);
    ASSERT_TRUE(GetAttributeAlternativeRanges(level, gains, offsets, units));
    EXPECT_EQ(gains, (std::vector<double>{1000, 1}));
    EXPECT_EQ(offsets, (std::vector<double>{0, 273.15}));
    EXPECT_EQ(units, (std::vector<WideString>{u"mV", u"K"}));

    // The bounds come in pairs of low and high, so this array has 1 by 3 cells. The text in the
    // first cell cannot become a number, and the call then fails as a whole and clears the results
    // of the successful call above.
    Variant bad = VarArrayCreate({0, 0, 0, 2}, VT_VARIANT);
    VarArrayPut(bad, Variant(u"many"), {0, 0});
    TJxPropertyObject *count = Make("Count");
    count->AddAttributeVariant("AlternativeRangeArray", bad);
    EXPECT_FALSE(GetAttributeAlternativeRanges(count, gains, offsets, units));
    EXPECT_TRUE(gains.empty() && offsets.empty() && units.empty());
}

TEST(AttributeRoutinesTest, ValuesMatchWithinTheRelativeTolerance)
{
    struct TCase
    {
        Variant A;
        Variant B;
        bool Match;
    };
    // The tolerance is relative and lies between 0.00005 and 0.0002. It applies to two
    // floating-point values: the integer 1 does not match 1.00005, though 2 matches 2.0 exactly.
    // Zero leaves no room, so 1e-300 differs from it. Arrays with equal content do not match,
    // while two unassigned values do.
    const TCase cases[] = {
        {Variant(1.0), Variant(1.00005), true},
        {Variant(1.0), Variant(1.0002), false},
        {Variant(-1.0), Variant(-1.00005), true},
        {Variant(1), Variant(1.00005), false},
        {Variant(2), Variant(2.0), true},
        {Variant(0.0), Variant(1e-300), false},
        {Variant(u"abc"), Variant(1.0), false},
        {Unassigned, Unassigned, true},
        {VarArrayOf({Variant(1)}), VarArrayOf({Variant(1)}), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(VariantValuesMatch(cases[i].A, cases[i].B), cases[i].Match);
    }
}

TEST(AttributeRoutinesTest, NextStepFollowsTheDecade)
{
    struct TCase
    {
        double Value;
        bool Up;
        double MinStep;
        double Expected;
    };
    // The step is the power of ten of the value's size, but at least MinStep: 3.7 goes up to 4, 40
    // down to 30, and 5 with a minimum step of 10 up to 10. On a decade's edge the direction
    // decides: 100 goes up by 100 but down by 10. A value below the minimum step can cross zero,
    // as 0.03 does going down to -0.1.
    const TCase cases[] = {
        {3.7, true, 0.1, 4},
        {40, false, 1, 30},
        {0.04, true, 0.1, 0.1},
        {0.03, true, 0.1, 0.1},
        {0.03, false, 0.1, -0.1},
        {100, true, 1, 200},
        {100, false, 1, 90},
        {-3.7, true, 0.1, -3},
        {0.37, true, 0.01, 0.4},
        {5, true, 10, 10},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        // Decimal steps such as 0.1 have no exact binary form, so the results are compared with a
        // small margin.
        EXPECT_NEAR(GetNextStepValue(c.Value, c.Up, c.MinStep), c.Expected, 1e-12);
    }
}

TEST_F(AttributeAccessTest, KindTests)
{
    struct TCase
    {
        const char *Name;
        bool Enumeration, Set, Numeric, Integer, String, IsVariant, Color;
    };
    // The kinds overlap: an integer is numeric as well, and Color is numeric, integer and color at
    // once. Flag answers no to all of them, so it does not count as an enumeration.
    const TCase cases[] = {
        {"Coupling", true, false, false, false, false, false, false},
        {"Flag", false, false, false, false, false, false, false},
        {"Inputs", false, true, false, false, false, false, false},
        {"Level", false, false, true, false, false, false, false},
        {"Large", false, false, true, true, false, false, false},
        {"Name", false, false, false, false, true, false, false},
        {"Any", false, false, false, false, false, true, false},
        {"Color", false, false, true, true, false, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TJxPropertyObject *item = Make(c.Name);
        EXPECT_EQ(PropertyIsEnumeration(item), c.Enumeration);
        EXPECT_EQ(PropertyIsSet(item), c.Set);
        EXPECT_EQ(PropertyIsNumeric(item), c.Numeric);
        EXPECT_EQ(PropertyIsInteger(item), c.Integer);
        EXPECT_EQ(PropertyIsString(item), c.String);
        EXPECT_EQ(PropertyIsVariant(item), c.IsVariant);
        EXPECT_EQ(PropertyIsColor(item), c.Color);
    }
}

TEST_F(AttributeAccessTest, FindAttributeMatchesBySuffixThroughTheList)
{
    TJxPropertyObject *level = Make("Level");
    EXPECT_FALSE(FindAttribute(level->Self(), "Unit"));
    EXPECT_FALSE(FindAttribute(nullptr, "Unit"));
    // The order of these two calls decides the result. The search takes the first attribute whose
    // name ends with the text asked for, so "Max" finds NativeMax with 2 before Max with 3.
    level->AddAttributeFloatNativeMax(2);
    level->AddAttributeFloatMax(3, false);
    Variant value = Variant(7);
    ASSERT_TRUE(TryGetAttributeValue(level->Self(), "Max", value));
    EXPECT_TRUE(value == Variant(2.0)) << "NativeMax comes first and ends with Max";
    // A failed search also empties the value, which still held 2.
    EXPECT_FALSE(TryGetAttributeValue(level->Self(), "Gain", value));
    EXPECT_TRUE(VarIsEmpty(value));
}

} // namespace
} // namespace kelvara
