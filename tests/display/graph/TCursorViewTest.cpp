/*
 * Draws a cursor view's table into an in-memory image and checks where its texts land and how they
 * are coloured. The fixture connects two sources to a collection and puts the view on top of it.
 * Tests call PrintTo on the canvas, then compute the layout again from the same collection, origin
 * and font, and look for lit pixels in the boxes it gives. The collection is shared by the view
 * and the tests, so a test can change or release it and watch how the view reacts through its
 * change event.
 */
#include "display/graph/TCursorView.h"

#include "common/UnitTexts.h"
#include "common/ui/CanvasDrawing.h"
#include "display/graph/ChangeCounter.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/core/CursorViewLayout.h"
#include "display/graph/core/TValueCollection.h"
#include "display/lines/TScaleSettings.h"
#include "platform/gui/TCanvas.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"

#include <QImage>

#include <algorithm>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

using testing::TChangeCounter;

// A view over a collection of two named sources with two measurements, drawn on a black
// image with DejaVu Sans.
class TCursorViewTest : public ::testing::Test
{
protected:
    using enum TStdMeasurement;
    TCursorViewTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        Collection = CreateObject<TValueCollection>();
        // The plain pointer is only for convenient access; this reference keeps the collection
        // alive, even after a test releases its container or the view is gone.
        Ref = TComPtr<ISink>(static_cast<ISink *>(Collection));
        double offset = 0;
        for (const char16_t *name : {u"First", u"Second"}) {
            TBufferSource *source = nullptr;
            Sources.push_back(signal_test::Make<TBufferSource, ISource>(source));
            source->SetDataTypeSI(dtFloat64);
            source->SetSampleFrequency(1000);
            source->SetDataSize(8);
            source->SetMinMaxVal(-10, 10, /*bForce=*/true);
            source->SetUnit(u"V");
            source->SetName(name);
            // First holds 0 to 7 and Second 10 to 17, so their maxima are 7 and 17 and their means
            // 3.5 and 13.5. Different texts let a search by text tell the sources apart.
            for (int i = 0; i < 8; ++i) {
                source->Samples<double>()[i] = offset + i;
            }
            offset += 10;
            EXPECT_EQ(Collection->ConnectSource(source), ConnectDone);
        }
        Collection->SetStdMeasurements({smMax, smMean});
        View = std::make_unique<TCursorView>(nullptr, Collection);
        View->OnChange = TNotifyEvent(&Counter, &TChangeCounter::Changed);
        Image.fill(0);
        Canvas.Font.Name = u"DejaVu Sans";
        Canvas.Font.Height = 13;
    }
    ~TCursorViewTest() override
    {
        // The view goes first because it works on the collection; the sources are disconnected
        // while the collection still exists, and the unit texts are given up last.
        View.reset();
        (void)Collection->DisconnectSources();
        Ref = nullptr;
        Sources.clear();
        DoneUnitTexts();
    }

    std::vector<TCursorViewText> Layout(bool legend)
    {
        // The origin equals the top left corner that the tests pass to PrintTo, and the widths
        // come from the same canvas, so the positions match the drawn ones only while its font is
        // unchanged.
        return CursorViewLayout(CursorViewTexts(*Collection),
                                {10, 20},
                                TextWidthW(Canvas, u"A"),
                                1.25 * TextHeightW(Canvas, u"A"),
                                legend,
                                [this](const WideString &t) { return TextWidthW(Canvas, t); });
    }
    const TCursorViewText &Placed(const std::vector<TCursorViewText> &placed, const WideString &t)
    {
        // Returns the first entry with this text, so equal texts further on are not reached. A
        // missing text fails the test but still returns the first entry, which needs a list that
        // is not empty.
        for (const TCursorViewText &p : placed) {
            if (p.Text == t) {
                return p;
            }
        }
        ADD_FAILURE() << "not placed";
        return placed.front();
    }
    // Pixels that are not black inside the text's box.
    int Lit(const TCursorViewText &text)
    {
        // The mask drops the alpha byte, which is 0xFF for each pixel of an RGB32 image and would
        // make black count as lit. The box has to lie within the image.
        const TPoint size = TextExtentW(Canvas, text.Text);
        int lit = 0;
        for (int y = text.Y; y < text.Y + size.Y; ++y) {
            for (int x = text.X; x < text.X + size.X; ++x) {
                lit += (Image.pixel(x, y) & 0xFFFFFF) != 0;
            }
        }
        return lit;
    }

    TValueCollection *Collection = nullptr;
    TComPtr<ISink> Ref;
    std::vector<TComPtr<ISource>> Sources;
    std::unique_ptr<TCursorView> View;
    TChangeCounter Counter;
    QImage Image{800, 200, QImage::Format_RGB32};
    TCanvas Canvas{Image};
};

TEST_F(TCursorViewTest, CaptionsStandCentredOverTheirValueAndUnitColumns)
{
    // The rectangle is a single pixel, yet the captions further right are expected to be lit: only
    // its top left corner places the table, and it does not clip the text.
    View->PrintTo(Canvas, {10, 20, 11, 21}, nullptr);
    const std::vector<TCursorViewText> placed = Layout(false);
    // The width of one A is the margin that the layout puts around its texts, and the expected
    // positions below are built from it.
    const std::int32_t m = TextWidthW(Canvas, u"A");
    const auto widest = [this](std::initializer_list<WideString> texts) {
        std::int32_t w = 0;
        for (const WideString &t : texts) {
            w = std::max(w, TextWidthW(Canvas, t));
        }
        return w;
    };
    // Each measurement's columns start where the previous one's header ended.
    std::int32_t start =
        10 + m + widest({Collection->GetSourceShortName(0), Collection->GetSourceShortName(1)})
        + 2 * m;
    for (std::int32_t row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        TMeasurement record;
        Collection->GetMeasurement(row, record);
        const std::int32_t valueWidth =
            widest({Collection->GetValueStr(row, 0), Collection->GetValueStr(row, 1)}) + 2 * m;
        const std::int32_t unitWidth =
            widest({Collection->GetUnitStr(row, 0), Collection->GetUnitStr(row, 1)}) + 2 * m;
        const std::int32_t captionWidth = TextWidthW(Canvas, record.Caption);
        // A caption wider than its two columns widens the span. With a margin of 9, a value column
        // of 40, a unit column of 25 and a caption of 30, the span is max(65, 48) = 65 and the
        // caption starts 35 / 2 = 17 pixels in.
        const std::int32_t span = std::max(valueWidth + unitWidth, captionWidth + 2 * m);
        const TCursorViewText &caption = Placed(placed, record.Caption);
        EXPECT_EQ(caption.X, start + (span - captionWidth) / 2);
        EXPECT_EQ(caption.Y, 20);
        EXPECT_GT(Lit(caption), 0);
        // The value of the second source ends a margin before the unit column.
        const WideString value = Collection->GetValueStr(row, 1);
        // The unit column is set against the right end of the span, so room gained from a wide
        // caption falls before it. In the example above it starts at 65 - 25 = 40 and the value
        // ends at 31.
        const std::int32_t unitStart = start + span - unitWidth;
        EXPECT_EQ(Placed(placed, value).X + TextWidthW(Canvas, value), unitStart - m);
        start += span;
    }
    EXPECT_GT(Lit(Placed(placed, Collection->GetSourceShortName(0))), 0);
    // White text without a background: nothing but shades of grey.
    for (int y = 0; y < Image.height(); ++y) {
        for (int x = 0; x < Image.width(); ++x) {
            const QRgb p = Image.pixel(x, y);
            ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
        }
    }
}

TEST_F(TCursorViewTest, TheLegendLeavesOutTheNamesAndTheColumnsStay)
{
    View->LegendReplacesSourceCol = true;
    View->PrintTo(Canvas, {10, 20, 11, 21}, nullptr);
    const std::vector<TCursorViewText> withNames = Layout(false);
    // The boxes come from the layout that includes names, so they mark the places where the names
    // would stand; no lit pixel there means that they were left out.
    EXPECT_EQ(Lit(Placed(withNames, Collection->GetSourceShortName(0))), 0);
    EXPECT_EQ(Lit(Placed(withNames, Collection->GetSourceShortName(1))), 0);
    const std::vector<TCursorViewText> legend = Layout(true);
    const WideString value = Collection->GetValueStr(0, 1);
    EXPECT_EQ(Placed(legend, value).X, Placed(withNames, value).X);
    EXPECT_GT(Lit(Placed(legend, value)), 0);
}

TEST_F(TCursorViewTest, ForcedScaleColourOfTheLooksColoursTheText)
{
    TGraphSettings looks;
    looks.ScaleSettings().SetAlwaysUseDefaultColor(true);
    looks.ScaleSettings().SetDefaultTextColor(0x0000FF);
    View->PrintTo(Canvas, {10, 20, 11, 21}, &looks);
    bool red = false;
    for (int x = 0; x < Image.width() && !red; ++x) {
        for (int y = 0; y < Image.height() && !red; ++y) {
            // Smoothed glyph edges are darker than the pen, so the search wants one fully covered
            // pixel, and it stops at the first.
            red = Image.pixel(x, y) == qRgb(255, 0, 0);
        }
    }
    EXPECT_TRUE(red);
}

TEST_F(TCursorViewTest, ReportsChangesUntilTheCollectionIsReleased)
{
    Collection->SetMinMaxVal(0.001, 0.002);
    Collection->SetCaption(u"Renamed");
    const int reported = Counter.Count;
    // At least two reports are asked for, one for each setter; a setter may report more than once.
    // The count is kept so that silence after the release can be proved.
    EXPECT_GE(reported, 2);
    Collection->ReleaseContainer();
    EXPECT_EQ(View->ValueCollection(), nullptr);
    // The collection lives on through Ref, so a handler left in place would still be called by the
    // next range change.
    EXPECT_FALSE(Collection->OnMinMaxValChanged);
    Collection->SetMinMaxVal(0.003, 0.004);
    EXPECT_EQ(Counter.Count, reported);
    // Without a collection PrintTo must still be callable and leave the image black near the
    // origin.
    View->PrintTo(Canvas, {0, 0, 1, 1}, nullptr);
    EXPECT_EQ(Image.pixel(5, 5) & 0xFFFFFF, 0u);
}

} // namespace
} // namespace kelvara
