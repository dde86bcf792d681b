/*
 * Checks the rules behind the cursor window: the row with interval, distance and reciprocal, its
 * clipboard form, and the layout and popup of the list. The fixture connects buffer sources to a
 * value collection, and the tests change a source or a collection setting and ask again, so
 * results come from the current state. The interval comes from the sources' records, or from the
 * cursors once the sub-range is used. Height, column lookup and cell tags are plain arithmetic and
 * need no fixture.
 */
#include "display/graph/core/CursorWindowRules.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitTexts.h"
#include "display/graph/core/TValueCollection.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

// A collection over time sources of 1000 samples at 1 kHz starting at 2 s, 100 of them
// before the trigger.
class BaseInfoTest : public ::testing::Test
{
protected:
    BaseInfoTest()
    {
        // Text and unit tables come first, since the texts compared below are built from them.
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        Collection = CreateObject<TValueCollection>();
        Ref = TComPtr<ISink>(static_cast<ISink *>(Collection));
        // The uncertainty of 1e-3 sets the digits shown. It applies as it stands to the two
        // positions and is multiplied by the distance for the distance itself.
        Collection->SetMinMaxValUncertainty(1e-3);
    }
    // The sources are disconnected while both sides still exist; after that the collection's
    // reference, the sources and the unit tables go in turn. Collection is a plain pointer and
    // must not be used once Ref is cleared.
    ~BaseInfoTest() override
    {
        (void)Collection->DisconnectSources();
        Ref = nullptr;
        Sources.clear();
        DoneUnitTexts();
    }

    TBufferSource *AddSource(TDomain domain = TDomain::dmTime)
    {
        TBufferSource *source = nullptr;
        // The vector holds the counted reference, so the plain pointer returned stays valid until
        // the fixture is torn down.
        Sources.push_back(signal_test::Make<TBufferSource, ISource>(source));
        source->SetDataTypeSI(dtFloat64);
        source->SetDomain(domain);
        source->SetSampleFrequency(1000);
        // The rate serves the time domain and the bins per hertz the frequency domain. Both are
        // set, so one helper fits either.
        source->SetBinsPerHz(0.5);
        source->SetDataSize(1000);
        source->SetPreSamples(100);
        source->SetStartVal(2);
        source->SetUnit(u"V");
        EXPECT_GE(Collection->ConnectSource(source), 0);
        return source;
    }

    TValueCollection *Collection = nullptr;
    TComPtr<ISink> Ref;
    std::vector<TComPtr<ISource>> Sources;
};

TEST_F(BaseInfoTest, EqualRecordsShowTheirCommonSpanAndADifferentOneShowsNoNumbers)
{
    AddSource();
    TBufferSource *second = AddSource();
    const TBaseInterval span = BaseInfoInterval(*Collection);
    EXPECT_DOUBLE_EQ(span.Left, 2);
    // The right end counts the samples after the trigger: 2 + (1000 - 100) / 1000 = 2.9.
    EXPECT_DOUBLE_EQ(span.Right, 2.9);
    const std::array<WideString, 4> texts = BaseInfoTexts(*Collection);
    EXPECT_EQ(texts[0], DurationToStr(2, 1e-3, 3, true));
    EXPECT_EQ(texts[1], DurationToStr(2.9, 1e-3, 3, true));
    // The distance is 0.9, so its error is 0.9 x 1e-3.
    EXPECT_EQ(texts[2], DurationToStr(0.9, 0.9e-3, 3, true));
    double reciprocal = 0;
    double error = 0;
    ASSERT_TRUE(ReciprocalWithError(0.9, 0.9e-3, reciprocal, error));
    EXPECT_EQ(texts[3], FloatToStrSIResolution(reciprocal, error, 3, 0) + u"Hz");

    // The second record now ends at 2 + 1900 / 1000 = 3.9 instead of 2.9. As the sources have no
    // common span, even the equal left end is shown as a dash.
    second->SetDataSize(2000);
    const std::array<WideString, 4> differing = BaseInfoTexts(*Collection);
    EXPECT_EQ(differing[0], u"- s");
    EXPECT_EQ(differing[1], u"- s");
    EXPECT_EQ(differing[2], u"- s");
    EXPECT_EQ(differing[3], u"- Hz");
}

TEST_F(BaseInfoTest, SpansWithinTheRelativeToleranceAreTheSame)
{
    AddSource();
    TBufferSource *second = AddSource();
    second->SetStartVal(2 + 1e-13);
    // 1e-13 is far more than EXPECT_DOUBLE_EQ forgives at 2, so this also shows that the first
    // source's start is returned, not the second's.
    EXPECT_DOUBLE_EQ(BaseInfoInterval(*Collection).Left, 2);
    second->SetStartVal(2 + 1e-9);
    // Sources that disagree yield NaN, which the texts turn into dashes.
    EXPECT_TRUE(std::isnan(BaseInfoInterval(*Collection).Left));
}

TEST_F(BaseInfoTest, WithoutSourcesOrWithoutARateNothingIsMeasured)
{
    EXPECT_EQ(BaseInfoTexts(*Collection)[0], u"- s");
    TBufferSource *source = AddSource();
    // A rate of 0 cannot turn samples into seconds, so the interval is NaN instead of the result
    // of a division by zero.
    source->SetSampleFrequency(0);
    EXPECT_TRUE(std::isnan(BaseInfoInterval(*Collection).Right));
}

TEST_F(BaseInfoTest, TheSubRangeFollowsTheCursorsAndIgnoresTheSources)
{
    AddSource();
    TBufferSource *second = AddSource();
    Collection->SetUseSubRange(true);
    Collection->SetMinMaxVal(0.25, 0.75);
    // Records of different length would give NaN without the sub-range; here the cursor values
    // come back unchanged.
    second->SetDataSize(5000);
    const TBaseInterval span = BaseInfoInterval(*Collection);
    EXPECT_EQ(span.Left, 0.25);
    EXPECT_EQ(span.Right, 0.75);
    EXPECT_EQ(BaseInfoTexts(*Collection)[2], DurationToStr(0.5, 5e-4, 3, true));
}

TEST_F(BaseInfoTest, AZeroDistanceHasNoReciprocal)
{
    Collection->SetUseSubRange(true);
    Collection->SetMinMaxVal(1, 1);
    // Left and right are equal, so 1 / 0 is replaced by a text from the table.
    EXPECT_EQ(BaseInfoTexts(*Collection)[3], UITexts.GetItem(0x100074));
}

TEST_F(BaseInfoTest, TheFrequencyDomainUsesBinsPerHertzAndLeavesTheReciprocalOut)
{
    AddSource(TDomain::dmFrequency);
    // The collection has taken over the domain of the source connected to it, which decides both
    // the divisor and the units below.
    ASSERT_EQ(Collection->Domain(), TDomain::dmFrequency);
    const TBaseInterval span = BaseInfoInterval(*Collection);
    // 900 bins at 0.5 bins per hertz span 1800 Hz, so the right end is 1802.
    EXPECT_DOUBLE_EQ(span.Right, 2 + 900 / 0.5);
    const std::array<WideString, 4> texts = BaseInfoTexts(*Collection);
    EXPECT_EQ(texts[0], FloatToStrSIResolution(2, 1e-3, 3, 0) + u"Hz");
    EXPECT_EQ(texts[3], u"-");
}

TEST_F(BaseInfoTest, ClipboardLinesCopyTheCursorRangeAsPlainNumbers)
{
    AddSource();
    Collection->SetMinMaxVal(0.001, 0.003);
    const std::vector<WideString> lines = BaseInfoClipboardLines(*Collection);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], u"");
    // Each heading but the first is followed by two tabs or ends the line, because every quantity
    // fills two columns.
    EXPECT_EQ(lines[1], u"Domain\tLeft\t\tRight\t\tDistance\t\tReciprocal");
    // The copied interval is MinVal .. MaxVal even while the row shows the records' span.
    const auto field = [](double v, double res, const WideString &unit) {
        return u"\t" + FloatToStrSIResolution(v, res, 3, 5) + u"\t"
               + FloatToStrSIResolution(v, res, 3, 2) + unit;
    };
    double reciprocal = 0;
    double error = 0;
    ASSERT_TRUE(ReciprocalWithError(0.002, 2e-6, reciprocal, error));
    // The distance is 0.003 - 0.001 = 0.002 with the error 0.002 x 1e-3 = 2e-6; its reciprocal is
    // 500 Hz.
    EXPECT_EQ(lines[2],
              UITexts.GetItem(0x1000AE) + field(0.001, 1e-3, u"s") + field(0.003, 1e-3, u"s")
                  + field(0.002, 2e-6, u"s") + field(reciprocal, error, u"Hz"));

    Collection->SetMinMaxVal(1, 1);
    // Everything after the last tab is the reciprocal's final column, which holds the replacement
    // text when the distance is 0.
    EXPECT_EQ(BaseInfoClipboardLines(*Collection)[2].substr(
                  BaseInfoClipboardLines(*Collection)[2].rfind(u'\t') + 1),
              UITexts.GetItem(0x100074));
}

TEST(CursorWindowRulesTest, HeightFollowsTheRows)
{
    // h = round(1.25 x 15) = 19 (18.75), rows of 20 pixels.
    EXPECT_EQ(CursorWindowClientHeight(0, 15, 30, 48), 2 * 20 + 30 + 48);
    EXPECT_EQ(CursorWindowClientHeight(3, 15, 30, 0) - CursorWindowClientHeight(2, 15, 30, 0), 20);
    // 1.25 x 14 = 17.5 rounds to even.
    EXPECT_EQ(CursorWindowClientHeight(0, 14, 0, 0), 2 * 19);
}

TEST(CursorWindowRulesTest, ColumnUnderAPoint)
{
    const std::vector<std::int32_t> widths{100, 50, 50};
    struct Case
    {
        std::int32_t X;
        std::int32_t Column;
    };
    // The columns end at 100, 150 and 200, and a right edge still belongs to its column: 100 is
    // column 0, 101 is column 1. Past the last edge the result is -1.
    for (const Case c : {Case{0, 0}, Case{100, 0}, Case{101, 1}, Case{200, 2}, Case{201, -1}}) {
        SCOPED_TRACE(c.X);
        EXPECT_EQ(CursorListColumnAt(widths, c.X), c.Column);
    }
}

TEST(CursorWindowRulesTest, CellTagsPackRowAndSourceColumn)
{
    // The row is in the high 16 bits and the column in the low 16.
    EXPECT_EQ(CursorCellTag(3, 2), 3 * 65536 + 2);
    EXPECT_EQ(CursorCellTagRow(CursorCellTag(3, 2)), 3);
    EXPECT_EQ(CursorCellTagColumn(CursorCellTag(3, 2)), 2);
    // Column -1 is cut to its low 16 bits, so it fills them without borrowing from the row.
    EXPECT_EQ(CursorCellTag(0, -1), 0xFFFF);
}

TEST_F(BaseInfoTest, PopupOffersRemoveOnCaptionsAndTheOneUsefulSwitchOnCells)
{
    using enum TStdMeasurement;
    AddSource();
    Collection->SetStdMeasurements(TStdMeasurements{smMax, smMin});
    // The later calls use measurement index 1, which exists only if both measurements were taken.
    ASSERT_EQ(Collection->GetMeasurementCount(), 2);

    // The last argument is 0 for the caption line, 1 for the first source and -1 for a point
    // outside the rows.
    const TCursorPopupState caption = CursorPopupState(*Collection, 1, 0);
    EXPECT_TRUE(caption.RemoveVisible);
    EXPECT_EQ(caption.RemoveTag, 1);
    EXPECT_FALSE(caption.ValueItemsVisible);

    TCursorPopupState cell = CursorPopupState(*Collection, 1, 1);
    EXPECT_FALSE(cell.RemoveVisible);
    EXPECT_TRUE(cell.ValueItemsVisible);
    EXPECT_TRUE(cell.DisableEnabled);
    EXPECT_FALSE(cell.EnableEnabled);
    // 65536 is 1 in the high word and 0 in the low one, the same pair that SetMeasurementEnabled
    // gets below.
    EXPECT_EQ(cell.ValueTag, 65536);

    Collection->SetMeasurementEnabled(1, 0, false);
    // The state is a snapshot, so it has to be asked for again after the measurement was switched
    // off.
    cell = CursorPopupState(*Collection, 1, 1);
    EXPECT_FALSE(cell.DisableEnabled);
    EXPECT_TRUE(cell.EnableEnabled);

    const TCursorPopupState outside = CursorPopupState(*Collection, 0, -1);
    EXPECT_FALSE(outside.RemoveVisible);
    EXPECT_FALSE(outside.ValueItemsVisible);
}

} // namespace
} // namespace kelvara
