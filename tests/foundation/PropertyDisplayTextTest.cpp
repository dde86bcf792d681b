/*
 * Tests the two texts of a property: the value text, with number and prefix but no unit, and the
 * display text, which adds unit, postfix, alias or alternative ranges. One table drives both; each
 * row prepares a target and its item, and the expected words and symbols come from the text tables
 * the base fixture fills.
 */
#include "foundation/PropertyDisplayText.h"

#include "PropertyFakes.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TCoupling;
using test::TCouplings;
using test::TSettings;

class PropertyDisplayTextTest : public test::TPresentationTest
{};

TEST_F(PropertyDisplayTextTest, TextsByKindAndAttributes)
{
    const double gains[] = {1000};
    const double offsets[] = {0};
    const WideString units[] = {u"mV"};
    const std::int32_t keys[] = {0, 2};
    const std::uint32_t aliasIDs[] = {0, JXID_Alias};
    struct TCase
    {
        const char *Name;
        // Runs before the texts are read. Some rows capture the arrays above by reference, so
        // those must stay in scope for the whole loop.
        std::function<void(TSettings &, TJxPropertyObject &)> Setup;
        std::u16string_view Value;
        std::u16string_view Display;
    };
    const TCase cases[] = {
        {"Level",
         [](TSettings &s, TJxPropertyObject &p) {
             // 0.0123 is shown as 12.3 with the prefix m, and the value text stops there; only the
             // display text appends V.
             s.FLevel = 0.0123;
             p.AddAttributeJxUnit(u"V", false);
         },
         u"12.3 m",
         u"12.3 mV"},
        {"Ratio", [](TSettings &s, TJxPropertyObject &) { s.FRatio = 0.25; }, u"25 ", u"25 %"},
        {"Level",
         [&](TSettings &s, TJxPropertyObject &p) {
             // The second part is the alternative range: 0.002 times the gain 1000 plus the offset
             // 0 gives 2, in mV.
             s.FLevel = 0.002;
             p.AddAttributeJxUnit(u"V", false);
             p.AddAttributeAlternativeRanges(gains, offsets, units, false);
         },
         u"2 m",
         u"2 mV | 2 mV"},
        {"Count",
         [](TSettings &s, TJxPropertyObject &p) {
             // Integers take binary prefixes, so 1024 becomes 1 Ki.
             s.FCount = 1024;
             p.AddAttributeJxUnit(u"V", false);
         },
         u"1 Ki",
         u"1 KiV"},
        {"Count",
         [&](TSettings &s, TJxPropertyObject &p) {
             // 2 is the second key, so the second alias text replaces the number in the display,
             // while the value text keeps the number.
             s.FCount = 2;
             p.AddAttributeValueAliases(keys, aliasIDs);
         },
         u"2 ",
         u"Auto"},
        {"Count",
         [&](TSettings &s, TJxPropertyObject &p) {
             // 3 is not among the keys 0 and 2, so the number stays and the postfix follows it.
             s.FCount = 3;
             p.AddAttributeValueAliases(keys, aliasIDs);
             p.AddAttributeValuePostfix(u" each");
         },
         u"3 ",
         u"3 each"},
        {"Level", [](TSettings &s, TJxPropertyObject &) { s.FLevel = 2.5; }, u"2.5 ", u"2.5"},
        {"Level",
         [](TSettings &s, TJxPropertyObject &p) {
             s.FLevel = 1.0 / 3;
             // With prefixes off the number is not scaled and is rounded to eight digits.
             p.AddAttributeUnitPrefixAllowed(false, false);
         },
         u"0.33333333 ",
         u"0.33333333"},
        {"Inputs", [](TSettings &, TJxPropertyObject &) {}, u"[]", u"[]"},
        {"Inputs",
         [](TSettings &s, TJxPropertyObject &) {
             // Off comes first although AC has the lower ordinal, because the base fixture
             // registers a reversed display order.
             s.FInputs = TCouplings{TCoupling::cpAC, TCoupling::cpOff};
         },
         u"Off, AC",
         u"Off, AC"},
        {"Coupling",
         [](TSettings &s, TJxPropertyObject &) { s.FCoupling = TCoupling::cpGround; },
         u"GND",
         u"GND"},
        {"Flag", [](TSettings &s, TJxPropertyObject &) { s.FFlag = true; }, u"On", u"On"},
        {"Flag", [](TSettings &, TJxPropertyObject &) {}, u"Off", u"Off"},
        {"Color",
         [](TSettings &, TJxPropertyObject &p) {
             // Even with an empty value text, unit and postfix are still appended.
             p.AddAttributeJxUnit(u"V", false);
             p.AddAttributeValuePostfix(u"!");
         },
         u"",
         u"V!"},
        {"Name", [](TSettings &s, TJxPropertyObject &) { s.FName = u"probe"; }, u"probe", u"probe"},
        {"Any", [](TSettings &, TJxPropertyObject &) {}, u"", u""},
        {"Any", [](TSettings &s, TJxPropertyObject &) { s.FAny = Variant(u"x"); }, u"x", u"x"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        TSettings target;
        TJxPropertyObject *item = Items.Property(target, cases[i].Name);
        cases[i].Setup(target, *item);
        EXPECT_EQ(GetPropertyValueText(item), cases[i].Value);
        EXPECT_EQ(GetPropertyDisplayText(item), cases[i].Display);
        // The item points at target, which ends with this pass, so it is freed first. The checks
        // above are non-fatal and cannot skip this.
        Items.Free(item);
    }
}

} // namespace
} // namespace kelvara
