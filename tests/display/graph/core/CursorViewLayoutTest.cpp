#include "display/graph/core/CursorViewLayout.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "display/graph/core/TValueCollection.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

// Ten pixels per character.
std::int32_t Width(const WideString &text)
{
    return static_cast<std::int32_t>(text.size()) * 10;
}

const TCursorViewText *Find(const std::vector<TCursorViewText> &placed, const WideString &text)
{
    for (const TCursorViewText &t : placed) {
        if (t.Text == text) {
            return &t;
        }
    }
    return nullptr;
}

TCursorViewTexts TwoSources()
{
    TCursorViewTexts texts;
    texts.Headers = {u"", u"Maximum value", u"Mean"};
    texts.Cells = {{u"Ch1", u"1.5", u"V", u"12.25", u"mV"}, {u"Channel 2", u"3", u"V", u"4", u"V"}};
    texts.Base = {{{u"Left", u"Right", u"Dist", u"Rec"}, {u"1 s", u"3 s", u"2 s", u"500 mHz"}}};
    return texts;
}

TEST(CursorViewLayoutTest, CaptionsSpanTheirValueAndUnitColumns)
{
    const std::vector<TCursorViewText> placed =
        CursorViewLayout(TwoSources(), {100, 50}, 10, 20, false, Width);
    // Column widths with margins: names 110, values 70/70 (grown to fit the first caption),
    // units 30/40; the first caption (130 + 20) is wider than 50 + 30 = 80.
    const TCursorViewText *name = Find(placed, u"Channel 2");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->X, 110);
    EXPECT_EQ(name->Y, 50 + 40);
    const TCursorViewText *caption = Find(placed, u"Maximum value");
    ASSERT_NE(caption, nullptr);
    // The header of column 1 starts after the name column (110) and is as wide as its text.
    EXPECT_EQ(caption->X, 110 + 110 + (150 - 130) / 2);
    EXPECT_EQ(caption->Y, 50);
    // The value column took the extra 70 pixels: values right-aligned, units after it.
    const TCursorViewText *value = Find(placed, u"1.5");
    const TCursorViewText *unit = Find(placed, u"V");
    ASSERT_NE(value, nullptr);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(value->X + Width(u"1.5") + 10, 220 + 120);
    EXPECT_EQ(unit->X, 220 + 120);
    // The mean's caption is narrower than value and unit together: centred over both.
    const TCursorViewText *mean = Find(placed, u"Mean");
    ASSERT_NE(mean, nullptr);
    EXPECT_EQ(mean->X, 220 + 150 + (70 + 40 - 40) / 2);
    // The base block starts right of all header widths, captions centred, values right.
    const TCursorViewText *left = Find(placed, u"Left");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->X, 100 + 110 + 150 + 110 + 10 + (60 - 40) / 2);
    const TCursorViewText *reciprocal = Find(placed, u"500 mHz");
    ASSERT_NE(reciprocal, nullptr);
    EXPECT_EQ(reciprocal->Y, 70);
}

TEST(CursorViewLayoutTest, TheLegendTakesTheNamesPlaceAndTheTableStays)
{
    const std::vector<TCursorViewText> shown =
        CursorViewLayout(TwoSources(), {0, 0}, 10, 20, false, Width);
    const std::vector<TCursorViewText> legend =
        CursorViewLayout(TwoSources(), {0, 0}, 10, 20, true, Width);
    EXPECT_EQ(Find(legend, u"Ch1"), nullptr);
    EXPECT_EQ(legend.size(), shown.size() - 2);
    EXPECT_EQ(Find(legend, u"12.25")->X, Find(shown, u"12.25")->X);
    EXPECT_EQ(Find(legend, u"Left")->X, Find(shown, u"Left")->X);
}

TEST(CursorViewLayoutTest, WithoutSourcesOnlyHeaderAndBlockAreDrawn)
{
    TCursorViewTexts texts = TwoSources();
    texts.Cells.clear();
    const std::vector<TCursorViewText> placed =
        CursorViewLayout(texts, {0, 0}, 10, 20, false, Width);
    EXPECT_EQ(placed.size(), 2u + 8u);
    // The block follows the header widths: 20 (empty), 150 and 60; its first column is 60 wide.
    EXPECT_EQ(Find(placed, u"1 s")->X, 20 + 150 + 60 + 10 + 60 - 30 - 10);
}

TEST(CursorViewLayoutTest, TimesOfDayRefuseWhatNoCountHolds)
{
    EXPECT_EQ(CursorViewTimeOfDay(3661.5), u"01:01:01.500");
    EXPECT_EQ(CursorViewTimeOfDay(std::numeric_limits<double>::quiet_NaN()), u"-");
    EXPECT_EQ(CursorViewTimeOfDay(1e12), u"-");
    EXPECT_EQ(CursorViewTimeOfDay(-std::numeric_limits<double>::infinity()), u"-");
}

// The collection's readings as the view shows them.
class CursorViewTextsTest : public ::testing::Test
{
protected:
    CursorViewTextsTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        Collection = CreateObject<TValueCollection>();
        Ref = TComPtr<ISink>(static_cast<ISink *>(Collection));
    }
    ~CursorViewTextsTest() override
    {
        Ref = nullptr;
        DoneUnitTexts();
    }

    TValueCollection *Collection = nullptr;
    TComPtr<ISink> Ref;
};

TEST_F(CursorViewTextsTest, PositionsDistanceAndReciprocal)
{
    Collection->SetMinMaxVal(1, 1);
    TCursorViewTexts texts = CursorViewTexts(*Collection);
    EXPECT_EQ(texts.Base[0][0], UITexts.GetItem(0x100111));
    EXPECT_EQ(texts.Base[1][2], FloatToStrSI(0, 6, 3, true) + u"s");
    EXPECT_EQ(texts.Base[1][3], UITexts.GetItem(0x100074));

    Collection->SetMinMaxVal(0, 2);
    Collection->SetDomain(TDomain::dmFrequency);
    texts = CursorViewTexts(*Collection);
    EXPECT_EQ(texts.Base[1][1], FloatToStrSI(2, 6, 3, true) + u"Hz");
    EXPECT_EQ(texts.Base[1][3], FloatToStrSI(0.5, 6, 3, true) + u"s");

    Collection->SetDomain(TDomain::dmTime);
    Collection->SetAbsoluteMinMaxVal(true);
    Collection->SetMinMaxVal(3600, 3600.25);
    texts = CursorViewTexts(*Collection);
    EXPECT_EQ(texts.Base[1][0], u"01:00:00.000");
    EXPECT_EQ(texts.Base[1][1], u"01:00:00.250");
    EXPECT_EQ(texts.Base[1][2], FloatToStrSI(0.25, 6, 3, true) + u"s");
}

} // namespace
} // namespace kelvara
