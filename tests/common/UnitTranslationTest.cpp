/*
 * Checks how unit texts are loaded from the catalogue tables and translated for display and back.
 * InitUnitTexts works from the global tables EnglishTexts and UITexts, so a test fills UITexts
 * first; the call then sets up the unit texts, the dictionary and the simplification pairs. The
 * unit texts themselves stay English, and translation applies to whole texts.
 */
#include "common/UnitTranslation.h"

#include "common/JXUnitExceptions.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// English texts from the catalogue; the user-interface table as each test makes it.
class UnitTextsTest : public ::testing::Test
{
protected:
    UnitTextsTest()
    {
        EnglishTexts = TJXIDWideStrings();
        test::AddEnglishCatalogueTexts(EnglishTexts);
        UITexts = TJXIDWideStrings();
    }
    ~UnitTextsTest() override
    {
        // The unit texts, pairs and tables are global, so they are emptied here for the next test,
        // whatever the outcome of this one.
        DoneUnitTexts();
        EnglishTexts = TJXIDWideStrings();
        UITexts = TJXIDWideStrings();
    }
};

TEST(TWideStringDictionary, TwoWaysAndFirstEntriesWin)
{
    TWideStringDictionary d;
    d.Add(u"V", u"Volt");
    d.Add(u"V", u"Other");    // key present: nothing added
    d.Add(u"Volts", u"Volt"); // value present: only the forward entry
    WideString text;
    EXPECT_TRUE(d.TryGetValue(u"V", text));
    EXPECT_EQ(text, u"Volt");
    EXPECT_TRUE(d.TryGetValue(u"Volts", text));
    EXPECT_EQ(text, u"Volt");
    // Two keys lead to Volt, but the way back gives V, the first one. The rejected text Other is
    // not found either, and the count covers the two forward entries.
    EXPECT_TRUE(d.TryGetKey(u"Volt", text));
    EXPECT_EQ(text, u"V");
    EXPECT_FALSE(d.TryGetKey(u"Other", text));
    EXPECT_EQ(d.Count(), 2u);
}

TEST_F(UnitTextsTest, EnglishTablesTranslateNothing)
{
    UITexts = EnglishTexts;
    InitUnitTexts();
    EXPECT_EQ(UnitTextDictionary().Count(), 0u);
    EXPECT_EQ(UnitTime, u"s");
    EXPECT_EQ(UnitFrequency, u"Hz");
    EXPECT_EQ(UnitDecibel, u"dB");
    EXPECT_EQ(UnitDay, u"d");
    EXPECT_EQ(UnitBitRate, u"bit/s");
    EXPECT_EQ(UnitTimePerDivision, u"s/div");
    EXPECT_EQ(GlobalUnitText(0x1000A6), u"\u03A9");
    EXPECT_EQ(GlobalUnitText(0x100002), u"") << "not a unit text";
    EXPECT_EQ(UnitToDisplayText(u"V"), u"V");
    EXPECT_EQ(UnitFromDisplayText(u"V/s"), u"V/s");
    EXPECT_FALSE(IsPlainUnit(u"%"));
    EXPECT_FALSE(IsPlainUnit(u"\u00B0"));
    EXPECT_TRUE(IsPlainUnit(u"\u00B0C"));
    EXPECT_TRUE(UnitHasFunction(u"dBm"));
}

TEST_F(UnitTextsTest, PairsSimplifyCompoundUnits)
{
    UITexts = EnglishTexts;
    InitUnitTexts();
    // ASSERT stops the test here on a wrong count, because the next lines index entries 0 and 3.
    ASSERT_EQ(RegisteredUnitPairs().size(), 6u);
    EXPECT_EQ(RegisteredUnitPairs()[0].Unit1, u"[0.05]log\u2081\u2080");
    EXPECT_EQ(RegisteredUnitPairs()[3].Unit1, u"N*m/s");
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"[0.05]log\u2081\u2080", u"dB"},
        {u"[0.1]log\u2081\u2080", u"dB"},
        {u"V*A", u"W"},
        {u"N*m/s", u"W"},
        {u"W*s", u"J"},
        {u"J/s", u"W"},
        {u"V*A*s", u"J"},
    };
    for (auto [text, expected] : cases) {
        EXPECT_EQ(SimplifyUnit(text), expected) << WideToUtf8(text);
    }
    // The reciprocal of the time unit becomes Hz even though simplification is not asked for.
    EXPECT_EQ(UnitDivide(u"", UnitTime, false), u"Hz");
    EXPECT_EQ(UnitReciprocal(u"Hz", true), u"s");
    EXPECT_EQ(UnitWithFunctionPrefix(u"V"), u"dBV");
    // Called here to see the cleared state; the destructor calls it a second time, so a repeated
    // call must work.
    DoneUnitTexts();
    EXPECT_TRUE(RegisteredUnitPairs().empty());
    EXPECT_EQ(UnitTime, u"");
}

TEST_F(UnitTextsTest, TranslatedTablesRoundTrip)
{
    UITexts.AddItem(0x1000A4, u"Volt");
    UITexts.AddItem(0x1000A2, u"sek");
    UITexts.AddItem(0x1000A5, u"Volt"); // shares the translation of the volt text
    UITexts.AddItem(0x1000A3, u"Hz");   // the same as English: not recorded
    // The translations go in before the English texts, so the fill must keep the ids already
    // present: V would otherwise no longer display as Volt.
    UITexts = [] {
        TJXIDWideStrings table = UITexts;
        test::AddEnglishCatalogueTexts(table); // gaps filled from English
        return table;
    }();
    InitUnitTexts();
    EXPECT_EQ(UnitTime, u"s") << "unit texts stay English";
    EXPECT_EQ(UnitToDisplayText(u"V"), u"Volt");
    EXPECT_EQ(UnitToDisplayText(u"s"), u"sek");
    EXPECT_EQ(UnitToDisplayText(u"A"), u"Volt");
    EXPECT_EQ(UnitToDisplayText(u"V/s"), u"V/s") << "only whole texts translate";
    // A also displays as Volt, but the way back yields V, so a shared translation does not survive
    // the round trip for A.
    EXPECT_EQ(UnitFromDisplayText(u"Volt"), u"V");
    EXPECT_EQ(UnitFromDisplayText(u"sek"), u"s");
    EXPECT_EQ(UnitFromDisplayText(u"Hz"), u"Hz");
    EXPECT_EQ(UnitFromDisplayText(u"xyz"), u"xyz");
    try {
        UntranslateUnit(u"V(");
        ADD_FAILURE() << "no exception";
    } catch (const EJXUOperatorMissingBeforeParenthesis &e) {
        EXPECT_STREQ(e.what(), "Invalid unit \"V(\": operator missing before \"(\".");
    }
}

TEST_F(UnitTextsTest, MissingTranslationIsNoTranslation)
{
    InitUnitTexts(); // UITexts empty
    EXPECT_EQ(UnitTextDictionary().Count(), 0u);
    EXPECT_EQ(UnitToDisplayText(u"V"), u"V");
}

} // namespace
} // namespace kelvara
