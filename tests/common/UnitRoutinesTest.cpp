/*
 * Checks the routines that read, rewrite and build unit texts. A text such as V/s is parsed into
 * elements of a unit and a power, which can be merged, composed back to a text, or replaced by
 * registered pairs such as W for V*A. Element lists are compared as strings made by Elements, so a
 * mismatch prints readably. The pair registry and UnitDecibel are shared between tests, so the
 * tests that change them restore them afterwards.
 */
#include "common/UnitRoutines.h"

#include "common/JXUnitExceptions.h"
#include "common/StringRoutines.h"
#include "common/UnitTexts.h"

#include <gtest/gtest.h>
#include <utility>

namespace kelvara {
namespace {

// Restores the pair registry that a test fills.
class UnitPairs : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT too, so the pair from x to x*y cannot reach a later test in the
    // same process.
    ~UnitPairs() override { ClearUnitPairs(); }
};

// std::to_string gives six decimals, so a V with power 1 reads V^1.000000. The order of the
// elements counts in the comparison.
WideString Elements(const TUnitElementDynArray &elements)
{
    WideString text;
    for (const TUnitElement &e : elements) {
        AppendWithSeparator(text, e.wsUnit + u"^" + Utf8ToWide(std::to_string(e.rPower)), u" ");
    }
    return text;
}

TEST(Units, ParseUnit)
{
    struct Case
    {
        std::u16string_view Text;
        TUnitElementDynArray Expected;
    };
    // A slash negates just the factor after it, so c in a/b*c keeps power 1, while a parenthesized
    // divisor is negated as a whole. An outer power multiplies the inner ones: (m/s)² gives 2 and
    // -2, and SQRT halves. The 1 in 1/s adds no element, and the digit in V2 belongs to the name.
    const Case cases[] = {
        {u"V / s", {{u"V", 1}, {u"s", -1}}},
        {u"a/b*c", {{u"a", 1}, {u"b", -1}, {u"c", 1}}},
        {u"m^-2", {{u"m", -2}}},
        {u"m\u00B2.\u2075", {{u"m", 2.5f}}},
        {u"(m/s)\u00B2", {{u"m", 2}, {u"s", -2}}},
        {u"SQRT(Hz)", {{u"Hz", 0.5f}}},
        {u"1/(V*A)", {{u"V", -1}, {u"A", -1}}},
        {u"1/s", {{u"s", -1}}},
        {u"m/(s\u00B2*K)", {{u"m", 1}, {u"s", -2}, {u"K", -1}}},
        {u"V2*[0.05]log\u2081\u2080*\u00B0C",
         {{u"V2", 1}, {u"[0.05]log\u2081\u2080", 1}, {u"\u00B0C", 1}}},
        {u"(V)", {{u"V", 1}}},
        {u"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        EXPECT_EQ(Elements(ParseUnit(c.Text)), Elements(c.Expected));
    }
}

TEST(Units, InvalidTexts)
{
    struct Case
    {
        std::u16string_view Text;
        const char *Message;
    };
    const Case cases[] = {
        {u"V(s)", "Invalid unit \"V(s)\": operator missing before \"(\"."},
        {u"V*", "Invalid unit."},
        {u"V/", "Invalid unit."},
        {u"(V", "Invalid unit."},
        {u"m^2.5", "Invalid unit."},
        {u"m^", "Invalid unit."},
        {u"()", "Invalid unit."},
        {u"*V", "Invalid unit."},
        {u"m^99999999999999999999999999999999999999999", "Invalid unit."},
        {u"10V", "Invalid unit."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        try {
            ValidateUnit(c.Text);
            ADD_FAILURE() << "no exception";
        } catch (const EJXUInvalid &e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    EXPECT_THROW(ParseUnit(u"V(s)"), EJXUOperatorMissingBeforeParenthesis);
    EXPECT_STREQ(EJxUnit().what(), "Unit error.");
    EXPECT_STREQ(EJXUInvalid(u"q").what(), "Invalid unit \"q\".");
    EXPECT_STREQ(EJXUOperatorMissingBeforeParenthesis().what(),
                 "Invalid unit: operator missing before \"(\".");

    // A depth of 30 must parse and 100 must fail, so the limit may lie anywhere from 30 to 99
    // levels.
    const WideString deep = WideString(100, u'(') + u"V" + WideString(100, u')');
    EXPECT_THROW(ParseUnit(deep), EJXUInvalid) << "nesting is bounded";
    EXPECT_EQ(Elements(ParseUnit(WideString(30, u'(') + u"V" + WideString(30, u')'))),
              u"V^1.000000");
}

TEST(Units, MergeAndCompose)
{
    // Powers of equal units add up: V gives 1 - 1 = 0 and drops out, A gives 1 + 1 = 2 and keeps
    // the place of its first occurrence, before s.
    EXPECT_EQ(Elements(MergeUnitElements({{u"V", 1}, {u"A", 1}, {u"V", -1}, {u"s", 2}, {u"A", 1}})),
              Elements({{u"A", 2}, {u"s", 2}}));
    struct Case
    {
        TUnitElementDynArray Elements;
        std::u16string_view Expected;
    };
    // A power shared by the whole divisor is written once, as in (s*K)² for two powers of -2. With
    // -2 and -1 each unit carries its own.
    const Case cases[] = {
        {{{u"V", 1}, {u"s", -2}}, u"V/s\u00B2"},
        {{{u"m", 1}, {u"s", -1}, {u"K", -1}}, u"m/(s*K)"},
        {{{u"m", 1}, {u"s", -2}, {u"K", -2}}, u"m/(s*K)\u00B2"},
        {{{u"m", 1}, {u"s", -2}, {u"K", -1}}, u"m/(s\u00B2*K)"},
        {{{u"s", -1}}, u"1/s"},
        {{{u"m", 2.5f}, {u"A", 1}}, u"m\u00B2.\u2075*A"},
        {{}, u""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ComposeUnit(c.Elements), c.Expected);
        EXPECT_EQ(Elements(MergeUnitElements(ParseUnit(c.Expected))), Elements(c.Elements))
            << "composed texts parse back";
    }
}

TEST_F(UnitPairs, SimplifyUnit)
{
    // No pair is registered yet, so these results come from cancelling and respelling alone. An
    // invalid text such as V( comes back unchanged instead of throwing.
    EXPECT_EQ(SimplifyUnit(u"V*A/V"), u"A");
    EXPECT_EQ(SimplifyUnit(u"s/s"), u"");
    EXPECT_EQ(SimplifyUnit(u"V("), u"V(");
    EXPECT_EQ(SimplifyUnit(u"V * s"), u"V*s");

    RegisterUnitPair(u"V*A", u"W");
    RegisterUnitPair(u"W*s", u"J");
    EXPECT_EQ(RegisteredUnitPairs().size(), 2u);
    // A pair applies when the powers are a common multiple of its own: V²*A² is W² and 1/(V*A) is
    // 1/W, but V*A² stays. V*A*s needs two steps, first to W*s and then to J.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"V*A", u"W"},
        {u"1/(V*A)", u"1/W"},
        {u"V\u00B2*A\u00B2", u"W\u00B2"},
        {u"V/A", u"V/A"},
        {u"V*A*s", u"J"},
        {u"V*A*s/m", u"J/m"},
        {u"V*A\u00B2", u"V*A\u00B2"},
    };
    for (auto [text, expected] : cases) {
        EXPECT_EQ(SimplifyUnit(text), expected) << WideToUtf8(text);
    }
    EXPECT_THROW(RegisterUnitPair(u"V(", u"W"), EJXUInvalid);
    EXPECT_EQ(RegisteredUnitPairs().size(), 2u);

    // A pair that keeps producing its own compound stops after a bounded number of passes.
    RegisterUnitPair(u"x", u"x*y");
    // Each pass replaces x by x*y and so adds one y; the power of 10 shows that ten passes are
    // made.
    EXPECT_EQ(SimplifyUnit(u"x"), u"x*y\u00B9\u2070");
}

TEST(Units, Algebra)
{
    const WideString va[] = {u"V", u"", u"A/s"};
    EXPECT_EQ(UnitMultiply(va, false), u"V*A/s");
    const WideString none[] = {u"", u""};
    EXPECT_EQ(UnitMultiply(none, false), u"");

    // Without simplification equal units still cancel, but V/s over A keeps its structure as
    // (V/s)/A.
    EXPECT_EQ(UnitDivide(u"V", u"V", false), u"");
    EXPECT_EQ(UnitDivide(u"V/s", u"A", false), u"(V/s)/A");
    EXPECT_EQ(UnitDivide(u"V", u"", false), u"V");
    EXPECT_EQ(UnitDivide(u"", u"V*A", false), u"1/(V*A)");
    EXPECT_EQ(UnitDivide(u"V*s", u"s", true), u"V");
    EXPECT_EQ(UnitReciprocal(u"", false), u"");

    EXPECT_EQ(UnitPower(u"V/s", 2, false), u"(V/s)\u00B2");
    EXPECT_EQ(UnitPower(u"V", 3, false), u"V\u00B3");
    EXPECT_EQ(UnitPower(u"V", -1, false), u"V^-1");
    EXPECT_EQ(UnitPower(u"V\u00B2", 2, false), u"(V\u00B2)\u00B2");
    EXPECT_EQ(UnitPower(u"V\u00B2", 2, true), u"V\u2074");
    EXPECT_EQ(UnitPower(u"", 2, false), u"");
    EXPECT_EQ(UnitSquareRoot(u"Hz", false), u"SQRT(Hz)");
    EXPECT_EQ(UnitSquareRoot(u"Hz\u00B2", true), u"Hz");

    EXPECT_EQ(UnitLogarithm(u"V", 10, false), u"log\u2081\u2080V");
    EXPECT_EQ(UnitLogarithm(u"V", 2.718281828459045, false), u"lnV");
    EXPECT_EQ(UnitLogarithm(u"V", 2.5, false).substr(0, 5), u"log\u2082.");

    // A factor with a prefix, such as k for 1000, goes directly before the unit, and a compound
    // unit is parenthesized first. Factors such as 0.05, 10 and -1000 go in brackets instead.
    EXPECT_EQ(UnitWithFactor(1000, u"V", false), u"kV");
    EXPECT_EQ(UnitWithFactor(0.001, u"V/s", false), u"m(V/s)");
    EXPECT_EQ(UnitWithFactor(0.05, u"log\u2081\u2080", false), u"[0.05]log\u2081\u2080");
    EXPECT_EQ(UnitWithFactor(10, u"V", false), u"[10]V");
    EXPECT_EQ(UnitWithFactor(1, u"V", false), u"V");
    EXPECT_EQ(UnitWithFactor(1e-6, u"", false), u"\u00B5?");
    EXPECT_EQ(UnitWithFactor(1e21, u"V", false), u"[1E21]V");
    EXPECT_EQ(UnitWithFactor(-1000, u"V", false), u"[-1000]V");
}

TEST(Units, Predicates)
{
    // The first parenthesis closes before the end, so the outer two do not belong together;
    // ParenthesizeUnit must therefore add a pair here but not around (V*A).
    EXPECT_FALSE(IsParenthesizedWhole(u"(V)*(A)"));
    EXPECT_TRUE(IsParenthesizedWhole(u"((V)*(A))"));
    EXPECT_FALSE(IsParenthesizedWhole(u"("));
    EXPECT_EQ(ParenthesizeUnit(u"(V)*(A)"), u"((V)*(A))");
    EXPECT_EQ(ParenthesizeUnit(u"(V*A)"), u"(V*A)");
    EXPECT_EQ(ParenthesizeUnit(u"V"), u"V");
    EXPECT_EQ(ParenthesizeUnitForPower(u"SQRT(V)"), u"(SQRT(V))");

    EXPECT_TRUE(UnitHasExponent(u"V^2"));
    EXPECT_TRUE(UnitHasExponent(u"SQRT(V)"));
    EXPECT_FALSE(UnitHasExponent(u"(V\u00B2)"));
    EXPECT_FALSE(UnitHasExponent(u"SQRTV"));
    EXPECT_TRUE(UnitHasOperator(u"a)"));
    EXPECT_FALSE(UnitHasOperator(u"V2"));

    EXPECT_TRUE(UnitHasFunction(u"log\u2081\u2080V"));
    EXPECT_TRUE(UnitHasFunction(u"lnV"));
    EXPECT_TRUE(IsPlainUnit(u"V"));
    EXPECT_FALSE(IsPlainUnit(u"V/s"));
    EXPECT_FALSE(IsPlainUnit(u"lnV"));
    EXPECT_TRUE(EndsWithText(u"dBm", u"Bm"));
    EXPECT_FALSE(EndsWithText(u"m", u"dBm"));
    EXPECT_TRUE(IsUnknownUnit(u"?"));
    EXPECT_TRUE(IsNoUnit(UnitNone));

    EXPECT_EQ(UnitFromStoredTextChecked(u"V/s"), u"V/s");
    EXPECT_THROW(UnitFromStoredTextChecked(u"V("), EJXUInvalid);
    EXPECT_EQ(UnitFromStoredTextDef(u"V(", u"?"), u"?");
    EXPECT_EQ(UnitFromStoredTextDef(u"Hz", u"?"), u"Hz");
}

TEST(Units, DifferenceOfLevelsIsInDecibels)
{
    const WideString saved = std::exchange(UnitDecibel, u"dB");
    struct Case
    {
        std::u16string_view Unit;
        std::u16string_view Difference;
    };
    for (const Case &c : {
             Case{u"dBV", u"dB"},
             Case{u"dBm", u"dB"},
             Case{u"dB\u00B5V", u"dB"},
             Case{u"dB\u00B5V/m", u"dB"},
             Case{u"dB", u"dB"},
             Case{u"V", u"V"},
             Case{u"Hz", u"Hz"},
             Case{u"", u""},
             Case{u"log\u2081\u2080V", u"log\u2081\u2080V"},
             Case{u"V/dB", u"V/dB"},
         }) {
        SCOPED_TRACE(WideToUtf8(c.Unit));
        // In these cases a difference of dB occurs exactly for the level units, so one column
        // serves both checks. V/dB is no level, since dB does not come first.
        EXPECT_EQ(IsLevelUnit(c.Unit), c.Difference == u"dB");
        EXPECT_EQ(UnitOfDifference(c.Unit), c.Difference);
    }
    // Before the unit texts are filled no unit is a level.
    UnitDecibel.clear();
    // An empty text is the start of any text, so an empty UnitDecibel must not make every unit a
    // level.
    EXPECT_EQ(UnitOfDifference(u"dBV"), u"dBV");
    UnitDecibel = saved;
}

} // namespace
} // namespace kelvara
