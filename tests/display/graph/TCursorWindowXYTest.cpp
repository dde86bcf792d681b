/*
 * Checks the cursor window for XY graphs, which reads pairs of Y and X sources at cursor positions
 * given as fractions of the axes. Tests add pairs, move or switch the cursors and compare the
 * list's texts with values worked out from the sources' ranges; no samples are involved. A scale
 * change narrows the part of the range that the fractions refer to. The remaining tests cover the
 * choice of measurements, its storage in a chunk stream, and printing the table to an image.
 */
#include "display/graph/TCursorWindowXY.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "display/graph/core/StdMeasurements.h"
#include "display/lines/TSourceSinkScale.h"
#include "platform/gui/TCanvas.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"

#include <QImage>
#include <QToolBar>
#include <QTreeWidgetItem>

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

class TCursorWindowXYTest : public ::testing::Test
{
protected:
    TCursorWindowXYTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        // Made once the texts are there: its header takes its caption from them.
        Window = new TCursorWindowXY;
    }
    ~TCursorWindowXYTest() override
    {
        // The window is deleted before the references to the sources it may still show are
        // dropped.
        delete Window;
        Sources.clear();
        DoneUnitTexts();
    }

    // The returned pointer stays valid until the fixture ends, because Sources keeps a reference;
    // the vector may grow without moving the source itself.
    ISource *Source(const char16_t *name, double min, double max, const char16_t *unit)
    {
        TBufferSource *source = nullptr;
        Sources.push_back(signal_test::Make<TBufferSource, ISource>(source));
        source->SetMinMaxVal(min, max, /*bForce=*/true);
        source->SetUnit(unit);
        source->SetName(name);
        return Sources.back().Get();
    }
    // The text of the list at the measurement's row and column.
    WideString Text(TStdMeasurement m, int column = 1) const
    {
        // Rows are found by caption because their order differs from that of the buttons: a
        // measurement switched off and on can end up in the last row. A measurement without a row
        // gives a text that matches no reading.
        QTreeWidget &list = *Window->ListView();
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            if (FromQString(list.topLevelItem(row)->text(0)) == StdMeasurementCaption(m)) {
                return FromQString(list.topLevelItem(row)->text(column));
            }
        }
        return u"(no row)";
    }

    std::vector<TComPtr<ISource>> Sources;
    TCursorWindowXY *Window = nullptr;
};

TEST_F(TCursorWindowXYTest, StartsWithSixRowsOneCommandAndAFittedHeight)
{
    using enum TStdMeasurement;
    EXPECT_EQ(Window->HelpContext, 42);
    // The mask has one bit for each measurement, so 0x3F, six low bits set, stands for all six.
    EXPECT_EQ(StdMeasurementsToMask(Window->StdMeasurements()), 0x3Fu);
    EXPECT_EQ(Window->ListView()->topLevelItemCount(), 6);
    EXPECT_EQ(Window->ListView()->headerItem()->text(0), ToQString(UITexts.GetItem(0x100037)));
    ASSERT_EQ(Window->ActionToolbar()->actions().size(), 1);
    EXPECT_EQ(Window->ActionToolbar()->actions()[0], &Window->AlwaysOnTopAction());
    ASSERT_EQ(Window->MeasurementButtons().size(), 6u);
    EXPECT_TRUE(Window->MeasurementButtons()[5]->isChecked());
    EXPECT_FALSE(Window->HorizontalCursorEnabled());
    EXPECT_EQ(Window->minimumHeight(), Window->maximumHeight());

    const int before = Window->height();
    Window->MeasurementButtons()[1]->trigger();
    EXPECT_FALSE(Window->StdMeasurements().Contains(smRight));
    EXPECT_LT(Window->height(), before);
    Window->MeasurementButtons()[1]->trigger();
    EXPECT_EQ(Window->height(), before);
    EXPECT_EQ(FromQString(Window->ListView()->topLevelItem(5)->text(0)),
              StdMeasurementCaption(smRight));
}

TEST_F(TCursorWindowXYTest, ReadsTheAxesAtTheCursors)
{
    using enum TStdMeasurement;
    ISource *y = Source(u"Y", -5, 5, u"V");
    ISource *x = Source(u"X", 0, 100, u"A");
    Window->Add(y, x);
    // One column for the captions and one for the pair.
    ASSERT_EQ(Window->ListView()->columnCount(), 2);
    Window->SetHorizontalCursorEnabled(true);
    // On an axis from -5 to 5, 0.75 reads -5 + 0.75 * 10 = 2.5 and 0.25 reads -2.5, which makes
    // the difference 5.
    Window->SetHorizontalCursorPositions(0.75, 0.25);
    EXPECT_EQ(Text(smTop), u"2.5 V");
    EXPECT_EQ(Text(smBottom), u"-2.5 V");
    EXPECT_EQ(Text(smTopMinBottom), u"5 V");

    TSourceSinkScale scale;
    scale.Add(y);
    // The scale now shows the upper half of the range, 0 to 5, so the unmoved cursors read 0.75 *
    // 5 = 3.75 and 0.25 * 5 = 1.25.
    scale.SetMinMax(0.5, 1);
    Window->ScaleChanged(&scale);
    EXPECT_EQ(Text(smTop), u"3.75 V");
    EXPECT_EQ(Text(smBottom), u"1.25 V");

    Window->SetVerticalCursorEnabled(true);
    // On 0 to 100 A the positions are 20 A and 10 A, and the left reading is the smaller one
    // although it is passed second.
    Window->SetVerticalCursorPositions(0.2, 0.1);
    EXPECT_EQ(Text(smLeft), u"10 A");
    Window->SetVerticalCursorEnabled(false);
    EXPECT_EQ(Text(smLeft), u"- A");
    EXPECT_EQ(Text(smRightMinLeft), u"- A");
    // The positions outlast the time the cursor is off, so the readings return without setting
    // them again.
    Window->SetVerticalCursorEnabled(true);
    EXPECT_EQ(Text(smRight), u"20 A");
}

TEST_F(TCursorWindowXYTest, RemovingAPairShowsTheRemainingOnesOwnReadings)
{
    using enum TStdMeasurement;
    ISource *y1 = Source(u"A", 0, 10, u"V");
    ISource *x1 = Source(u"B", 0, 10, u"V");
    ISource *y2 = Source(u"C", 0, 1000, u"A");
    Window->Add(y1, x1);
    Window->Add(y2, x1);
    Window->SetHorizontalCursorEnabled(true);
    Window->SetHorizontalCursorPositions(1, 1);
    // Both pairs share x1, so removing the first must not disturb the second. At position 1 the
    // remaining pair reads the top of its own range, 1000 A, where the removed one read 10 V.
    Window->Remove(y1, x1);
    ASSERT_EQ(Window->ListView()->columnCount(), 2);
    EXPECT_EQ(Text(smTop), u"1 kA");
}

TEST_F(TCursorWindowXYTest, SavesNoMeasurementListWhenNoneIsChosenAndKeepsItOnLoad)
{
    Window->SetStdMeasurements({});
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    EXPECT_EQ(Window->SaveToIFFStream(iff, chunk, parent, 0), 0);
    EXPECT_FALSE(TIFFHelper(iff, chunk).Contains(TFourChars::FromText("DWAR")));

    // A fresh window starts with all six measurements. Loading succeeds without the list and
    // leaves that choice alone, so an empty choice is not restored as empty.
    TCursorWindowXY other;
    EXPECT_EQ(other.LoadFromIFFStream(iff, chunk, 0), 0);
    EXPECT_EQ(StdMeasurementsToMask(other.StdMeasurements()), 0x3Fu);
    iff->Free();
}

TEST_F(TCursorWindowXYTest, PrintsItsTableWhereItFits)
{
    Window->Add(Source(u"Y", -5, 5, u"V"), Source(u"X", 0, 100, u"A"));
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(image);
    const TPoint size = Window->RequiredSize(canvas);
    ASSERT_GT(size.X, 0);
    // Seven lines are the header and the six measurements. A font height of 12 gives 14 * 7 + 6 +
    // 7 = 111.
    EXPECT_EQ(size.Y, (2 + canvas.Font.Height) * 7 + 6 + 7);
    // The rectangle is 600 wide, but the table must end at its required width: black on the
    // frame's last column, and still white a few pixels beyond.
    Window->PrintTo(canvas, {0, 0, 600, size.Y}, {clWhite, clWhite, clBlack});
    // The frame's right edge stands at the required width.
    EXPECT_EQ(image.pixel(size.X - 1, size.Y / 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(size.X + 5, size.Y / 2) & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace
} // namespace kelvara
