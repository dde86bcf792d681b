/*
 * Checks the preset list that TJxPropertyUIValues builds for a property item: which values it
 * offers, how they are captioned, which one is checked and what the list's own caption says. Each
 * test sets a field of the fixture's target A, makes an item over it with Make, adds attributes
 * that limit or rescale the values and then constructs the presets. Describe flattens presets into
 * strings, so one comparison covers content, flags and order together. After a change to the
 * target the tests construct a new TJxPropertyUIValues instead of reusing the old one.
 */
#include "PropertyFakes.h"
#include "foundation/TJxPropertyUIValues.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TCoupling;
using test::TCouplings;

// One preset written out: caption, value, then the flags that are set (c checked, r radio,
// b break, > right-aligned, - disabled).
std::string Describe(const TJxPropertyUISubValue &item)
{
    // The custom entry has an empty value, so nothing follows its equals sign: it reads
    // "Custom...= r".
    std::string text = WideToUtf8(item.Caption()) + "=" + WideToUtf8(VarToStr(item.Value()));
    // The flags are appended in the fixed order c, r, b, >, -, and expected strings must keep it,
    // as in "10 MSa=10000000 r b >".
    text += item.Checked() ? " c" : "";
    text += item.RadioItem() ? " r" : "";
    text += item.IsBreak() ? " b" : "";
    text += item.Alignment() == TAlignment::taRightJustify ? " >" : "";
    text += item.Enabled() ? "" : " -";
    return text;
}

std::vector<std::string> Describe(const TJxPropertyUIValues &values)
{
    std::vector<std::string> items;
    for (std::int32_t i = 0; i < values.Count(); ++i) {
        items.push_back(Describe(values.GetItem(i)));
    }
    return items;
}

using PropertyUIValuesTest = test::TPresentationTest;

// Ten values (1 to 10) are still listed one by one, while eleven (1 to 11) give no presets at all,
// so the two halves pin both sides of that limit.
TEST_F(PropertyUIValuesTest, SmallIntegerRangesListEveryValue)
{
    A.FCount = 3;
    TJxPropertyObject *count = Make("Count");
    count->AddAttributeIntNativeMin(1);
    count->AddAttributeIntNativeMax(10);
    TJxPropertyUIValues values(count);
    EXPECT_TRUE(PropertyCanHavePresets(count));
    ASSERT_EQ(values.Count(), 10);
    EXPECT_EQ(Describe(values.GetItem(0)), "1=1 r >");
    // Index 0 holds the minimum 1, so index 2 holds 3, which equals FCount and is therefore
    // checked.
    EXPECT_EQ(Describe(values.GetItem(2)), "3=3 c r >");
    // The caption is the property name, a U+0008 character and the current value's text in
    // parentheses.
    EXPECT_EQ(values.Caption(), u"Count\u0008(3)");
    EXPECT_TRUE(values.Enabled());

    TJxPropertyObject *wide = Make("Count");
    wide->AddAttributeIntNativeMin(1);
    wide->AddAttributeIntNativeMax(11);
    TJxPropertyUIValues none(wide);
    EXPECT_FALSE(PropertyCanHavePresets(wide));
    EXPECT_EQ(none.Count(), 0);
    // Without presets the name gains "..." in front of the separator, while the current value is
    // still shown.
    EXPECT_EQ(none.Caption(), u"Count...\u0008(3)");

    TJxPropertyObject *scaled = Make("Count");
    scaled->AddAttributeIntNativeMin(2);
    scaled->AddAttributeIntNativeMax(3);
    // With gain 10 the stored 2 and 3 read as 20 and 30. The check follows the stored value, so
    // FCount 3 marks the entry captioned 30.
    scaled->AddAttributeFloatGain(10, false);
    EXPECT_EQ(Describe(TJxPropertyUIValues(scaled)),
              (std::vector<std::string>{"20=2 r >", "30=3 c r >"}))
        << "the stored values are offered, their captions scaled";
}

TEST_F(PropertyUIValuesTest, SampleCountsInPowersOfTwoAndDecimalSteps)
{
    // 4194304 is 4 * 1048576, a power of two, so it is checked among the binary presets and
    // matches no decimal step.
    A.FSamples = 4194304;
    TJxPropertyObject *samples = Make("Samples");
    samples->AddAttributeIntNativeMin(0);
    samples->AddAttributeIntNativeMax(10000000);
    TJxPropertyUIValues values(samples);
    const std::vector<std::string> items = Describe(values);
    // The maximum comes first with its exact number. It is not a power of two, so the binary run
    // cannot supply it.
    std::vector<std::string> expected = {"10000000 Sa=10000000 r >"};
    const char *binary[] = {"8 Mi",
                            "4 Mi",
                            "2 Mi",
                            "1 Mi",
                            "512 Ki",
                            "256 Ki",
                            "128 Ki",
                            "64 Ki",
                            "32 Ki",
                            "16 Ki",
                            "8 Ki",
                            "4 Ki",
                            "2 Ki",
                            "1 Ki",
                            "512 ",
                            "256 ",
                            "128 ",
                            "64 "};
    // 8388608 (2^23) is the largest power of two within the maximum, as 2^24 is 16777216. Halving
    // down to 64 gives 18 entries, one for each caption in binary, which i indexes.
    for (std::int64_t n = 8388608, i = 0; n >= 64; n /= 2, ++i) {
        expected.push_back(std::string(binary[i]) + "Sa=" + std::to_string(n)
                           + (n == 4194304 ? " c" : "") + " r >");
    }
    const char *decimal[] = {"10 M",
                             "5 M",
                             "2 M",
                             "1 M",
                             "500 k",
                             "200 k",
                             "100 k",
                             "50 k",
                             "20 k",
                             "10 k",
                             "5 k",
                             "2 k",
                             "1 k",
                             "500 ",
                             "200 ",
                             "100 ",
                             "50 "};
    // Must stay parallel to decimal: 17 steps falling in the pattern 5, 2, 1, from the maximum
    // down to 50.
    const std::int64_t steps[] = {10000000,
                                  5000000,
                                  2000000,
                                  1000000,
                                  500000,
                                  200000,
                                  100000,
                                  50000,
                                  20000,
                                  10000,
                                  5000,
                                  2000,
                                  1000,
                                  500,
                                  200,
                                  100,
                                  50};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // Only the first decimal entry has the break flag, which sets this run apart from the
        // binary one.
        expected.push_back(std::string(decimal[i]) + "Sa=" + std::to_string(steps[i]) + " r"
                           + (i == 0 ? " b" : "") + " >");
    }
    // The custom entry closes the list. It is not right-aligned, and it is unchecked because a
    // listed preset already matches the current value.
    expected.push_back("Custom...= r");
    EXPECT_EQ(items, expected);
    EXPECT_EQ(values.Caption(), u"Samples\u0008(4 MiSa)");

    struct TCase
    {
        std::int64_t Value;
        std::vector<std::int64_t> Checked; // values of the checked presets; -1 the custom one
    };
    // 100 is only a decimal step, so one preset is checked. 300 is in neither run, so the check
    // goes to the custom entry. 1000 is listed both as the maximum and as the 1 k step, and both
    // are checked.
    const TCase cases[] = {{100, {100}}, {300, {-1}}, {1000, {1000, 1000}}};
    TJxPropertyObject *small = Make("Samples");
    small->AddAttributeIntNativeMax(1000);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        A.FSamples = c.Value;
        TJxPropertyUIValues presets(small);
        std::vector<std::int64_t> checked;
        for (std::int32_t i = 0; i < presets.Count(); ++i) {
            if (presets.GetItem(i).Checked()) {
                const Variant &value = presets.GetItem(i).Value();
                // The custom preset has an empty Value, so it is mapped to -1 before a number is
                // asked for.
                checked.push_back(VarIsEmpty(value) ? -1 : value.AsInt64());
            }
        }
        EXPECT_EQ(checked, c.Checked);
    }
}

TEST_F(PropertyUIValuesTest, EnumerationsAndSets)
{
    A.FCoupling = TCoupling::cpAC;
    // cpGround is not allowed, so the list has no GND entry. The others follow the display order
    // Off, AC, DC, not their ordinals 3, 1, 0.
    A.FCouplings = {TCoupling::cpDC, TCoupling::cpAC, TCoupling::cpOff};
    TJxPropertyUIValues coupling(Make("Coupling"));
    EXPECT_EQ(Describe(coupling), (std::vector<std::string>{"Off=3 r", "AC=1 c r", "DC=0 r"}));
    EXPECT_EQ(coupling.Caption(), u"Coupling\u0008(AC)");

    TJxPropertyObject *inputs = Make("Inputs");
    // The mask 0b0111 covers ordinals 0 to 2, so cpOff (3) is excluded. A set still lists it, but
    // disabled, whereas the enumeration above drops a value that is not allowed.
    inputs->AddAttributeInt("s", 0b0111, false);
    TJxPropertyUIValues empty(inputs);
    EXPECT_EQ(Describe(empty), (std::vector<std::string>{"Off=3 -", "GND=2", "AC=1", "DC=0"}));
    EXPECT_EQ(empty.Caption(), u"Inputs\u0008([])");
    A.FInputs = {TCoupling::cpDC, TCoupling::cpGround};
    // The texts are joined in display order, so GND precedes DC although cpDC has the lower
    // ordinal.
    EXPECT_EQ(TJxPropertyUIValues(inputs).Caption(), u"Inputs\u0008(GND, DC)");

    A.FFlag = true;
    // A Boolean has no presets: the entry carries the check mark itself, and its caption leaves
    // out the value.
    TJxPropertyUIValues flag(Make("Flag"));
    EXPECT_TRUE(flag.IsBool());
    EXPECT_TRUE(flag.Checked());
    EXPECT_EQ(flag.Count(), 0);
    EXPECT_EQ(flag.Caption(), u"Flag");
}

TEST_F(PropertyUIValuesTest, AllowedValuesWithUnitsAliasesAndCustomValue)
{
    A.FLevel = 1;
    TJxPropertyObject *level = Make("Level");
    const double allowed[] = {0.5, 1, 2};
    level->AddAttributeAllowedSet(allowed);
    level->AddAttributeJxUnit(u"V", false);
    const double keys[] = {2};
    const std::uint32_t ids[] = {JXID_Alias};
    // The alias replaces the text of the value 2, so that preset reads "Auto" where "2 V" would
    // stand, but its value stays 2.
    level->AddAttributeValueAliases(keys, ids);
    EXPECT_EQ(
        Describe(TJxPropertyUIValues(level)),
        (std::vector<std::string>{"500 mV=0.5 r >", "1 V=1 c r >", "Auto=2 r >", "Custom...= r"}));
    // 3 is outside the allowed set, so the check moves to the custom entry at the end.
    A.FLevel = 3;
    EXPECT_EQ(Describe(TJxPropertyUIValues(level)).back(), "Custom...= c r");

    TJxPropertyObject *ranged = Make("Level");
    const double one[] = {1};
    ranged->AddAttributeAllowedSet(one);
    // With one allowed value and no custom entry there is nothing to choose, so the list is empty
    // and disabled.
    ranged->AddAttributeUserDefinedAllowed(false);
    TJxPropertyUIValues single(ranged);
    EXPECT_EQ(single.Count(), 0);
    EXPECT_FALSE(single.Enabled());

    TJxPropertyObject *alternative = Make("Level");
    const double two[] = {1, 2};
    // Gain 1000 and offset 0 turn 1 into 1000 mV. The k prefix is put before the unit as given,
    // hence "1 kmV" behind the tab.
    const double gain[] = {1000};
    const double offset[] = {0};
    const WideString unit[] = {u"mV"};
    alternative->AddAttributeAllowedSet(two);
    alternative->AddAttributeAlternativeRanges(gain, offset, unit, false);
    alternative->AddAttributeUserDefinedAllowed(false);
    // Neither entry is checked: FLevel is still 3, and the custom entry that would take the check
    // is switched off.
    EXPECT_EQ(Describe(TJxPropertyUIValues(alternative)),
              (std::vector<std::string>{"1 \t(1 kmV)=1 r", "2 \t(2 kmV)=2 r"}));

    A.FName = u"probe";
    TJxPropertyUIValues name(Make("Name"));
    EXPECT_EQ(name.Count(), 0);
    EXPECT_EQ(name.Caption(), u"Name...\u0008(probe)");
}

TEST_F(PropertyUIValuesTest, WhichPropertiesCanHavePresets)
{
    TJxPropertyObject *withAllowed = Make("Name");
    const WideString names[] = {u"a", u"b"};
    withAllowed->AddAttributeWideStringArray("s", names);
    EXPECT_TRUE(PropertyCanHavePresets(withAllowed));
    EXPECT_EQ(TJxPropertyUIValues(withAllowed).Count(), 3) << "two names and the custom value";
    // These items get no attributes, so the type alone decides. Count has no limits and fails,
    // while Negative's type range of -10 to -1 holds just ten values and passes.
    const std::pair<const char *, bool> cases[] = {
        {"Coupling", true},
        {"Inputs", true},
        {"Samples", true},
        {"Flag", false},
        {"Level", false},
        {"Count", false},
        {"Negative", true},
        {"Name", false},
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TJxPropertyUIValues::CanHavePresets(Make(name)), expected);
    }
}

} // namespace
} // namespace kelvara
