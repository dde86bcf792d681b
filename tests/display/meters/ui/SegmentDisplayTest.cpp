/*
 * Checks segment readouts on three levels: the plain digit display, the one that formats a number,
 * and the one whose cells can be stepped with the mouse. Text, pending update rectangles and
 * single pixels are compared after each change. Cells are numbered from the right, so cell 0 is
 * the last decimal. For the stepping display, a fixture sends mouse and wheel events and a
 * recorder collects the clicks and value requests that result.
 */
#include "display/meters/ui/TUpDownSegmentDisplay.h"
#include "display/meters/ui/TValueSegmentDisplay.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

// Seven cells of 13 × 23 with 6 pixels between them and three decimals.
template <class T>
void SetUpReadout(T &display)
{
    // The width fits the cells exactly: 7 × 13 + 6 × 6 = 127.
    display.resize(127, 23);
    display.SetSpace(6);
    display.SetDigitCount(7);
    display.SetDecimalCount(3);
}

// Turns Qt's pixel format into a TColor, so that pixels can be compared with OnColor() and the
// like.
TColor PixelOf(const QImage &image, std::int32_t x, std::int32_t y)
{
    const QRgb rgb = image.pixel(x, y);
    return ColorFromRGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// Receives the notification as a method call, since TNotifyEvent binds an object and one of its
// methods.
class DigitCountCounter
{
public:
    void Changed(TObject *) { ++Count; }
    int Count = 0;
};

TEST(SegmentDisplayTest, DigitCountFitsTheText)
{
    TSegmentDisplay display;
    DigitCountCounter counter;
    display.OnDigitCountChanged = TNotifyEvent(&counter, &DigitCountCounter::Changed);
    // None of the three calls raises the event: 0 and -3 are no usable counts, and 1 changes
    // nothing either.
    display.SetDigitCount(0);
    display.SetDigitCount(-3);
    display.SetDigitCount(1);
    EXPECT_EQ(0, counter.Count);
    display.SetDigitCount(4);
    EXPECT_EQ("   0", display.Text());
    EXPECT_EQ(1, counter.Count);
    // The point takes no cell, so "1.234" fills the four cells exactly.
    display.SetText("1.234");
    EXPECT_EQ("1234", display.Text());
    // When cells are taken away, the rightmost characters stay.
    display.SetDigitCount(2);
    EXPECT_EQ("34", display.Text());
}

TEST(SegmentDisplayTest, ANewValueRedrawsOnlyTheChangedCell)
{
    TMeterSegmentDisplay display;
    SetUpReadout(display);
    display.SetValue(12.345);
    EXPECT_EQ("  12345", display.Text());
    // The picture brings the display up to date; whatever is pending afterwards belongs to the
    // next value.
    display.Snapshot();
    EXPECT_EQ(TRect{}, display.PendingUpdateRect());
    // From 12345 to 12346 only the last digit differs, so just cell 0 may be redrawn.
    display.SetValue(12.346);
    EXPECT_EQ(display.Layout().CellRect(0), display.PendingUpdateRect());
    // The cells drawn one by one give the picture of a full paint.
    const QImage incremental = display.Snapshot();
    TMeterSegmentDisplay fresh;
    SetUpReadout(fresh);
    fresh.SetValue(12.346);
    EXPECT_EQ(fresh.Snapshot(), incremental);
}

TEST(SegmentDisplayTest, ValueTextsAreBuiltOnceInABracket)
{
    TMeterSegmentDisplay display;
    SetUpReadout(display);
    // Inside the bracket the text stays at the 0.000 it had, although value and power both change.
    // On closing, 12345.678 / 10³ = 12.345678 is rounded to 12.346 and shown once.
    display.BeginUpdateValueText();
    display.SetValue(12345.678);
    display.SetValuePower(3);
    EXPECT_EQ("   0000", display.Text());
    display.EndUpdateValueText();
    EXPECT_EQ("  12346", display.Text());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    display.SetValue(nan);
    EXPECT_EQ("-------", display.Text());
    display.Snapshot();
    // NaN never equals itself, so a plain comparison of old and new value would redraw each time.
    // Nothing pending shows that the repeated NaN counts as unchanged.
    display.SetValue(nan);
    EXPECT_EQ(TRect{}, display.PendingUpdateRect());
}

TEST(SegmentDisplayTest, DisabledReadoutsDrawInTheHalfColour)
{
    TMeterSegmentDisplay display;
    SetUpReadout(display);
    display.SetHalfColor(0x404040);
    // An 8 lights all seven segments, so the pixel probed in the top one is certain to be lit.
    display.SetValue(8.888);
    const TRect cell = display.Layout().CellRect(0);
    const TPoint inA{cell.Left + 6, 1};
    // The decimal point has a rectangle to dereference because the readout was set up with three
    // decimals.
    const TRect point = *display.Layout().DecimalPointRect();
    const TPoint inPoint{(point.Left + point.Right) / 2, (point.Top + point.Bottom) / 2};
    EXPECT_EQ(display.OnColor(), PixelOf(display.Snapshot(), inA.X, inA.Y));
    display.setEnabled(false);
    const QImage disabled = display.Snapshot();
    EXPECT_EQ(0x404040u, PixelOf(disabled, inA.X, inA.Y));
    EXPECT_EQ(0x404040u, PixelOf(disabled, inPoint.X, inPoint.Y));
    display.setEnabled(true);
    EXPECT_EQ(display.OnColor(), PixelOf(display.Snapshot(), inPoint.X, inPoint.Y));
    // Unlit segments of a blank cell in the unlit colour, the gaps in the background.
    EXPECT_EQ(display.OffColor(), PixelOf(display.Snapshot(), 6, 1));
    EXPECT_EQ(clBlack, PixelOf(display.Snapshot(), 110, 1));
}

// Plays the owner of the display: it notes clicks and requested values without setting them, and
// Accept decides whether a proposed value is in range.
class StepRecorder
{
public:
    void Clicked(TObject *, std::int32_t cell, TUpDownButton button)
    {
        Clicks.push_back({cell, button});
    }
    void Requested(TObject *, double value) { Requests.push_back(value); }
    void InRange(TObject *, double, bool &result) { result = Accept; }

    std::vector<std::pair<std::int32_t, TUpDownButton>> Clicks;
    std::vector<double> Requests;
    bool Accept = true;
};

class UpDownSegmentDisplayTest : public ::testing::Test
{
protected:
    UpDownSegmentDisplayTest()
    {
        SetUpReadout(FDisplay);
        FDisplay.SetValue(12.5);
        FDisplay.OnUpDownClicked = TUpDownClickEvent(&FRecorder, &StepRecorder::Clicked);
        FDisplay.OnValueUpdateRequest = TNotifyDouble(&FRecorder, &StepRecorder::Requested);
        FDisplay.OnValueIsInRange = TNotifyDoubleModifyBoolean(&FRecorder, &StepRecorder::InRange);
    }

    // Sends press and release directly to the display, so the handlers have run by the time this
    // returns. The release names no held button, because the left one is already up.
    void Click(std::int32_t x, std::int32_t y)
    {
        QMouseEvent press(QEvent::MouseButtonPress,
                          QPointF(x, y),
                          QPointF(x, y),
                          Qt::LeftButton,
                          Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&FDisplay, &press);
        QMouseEvent release(QEvent::MouseButtonRelease,
                            QPointF(x, y),
                            QPointF(x, y),
                            Qt::LeftButton,
                            Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&FDisplay, &release);
    }

    bool Wheel(std::int32_t x, std::int32_t delta)
    {
        QWheelEvent wheel(QPointF(x, 10),
                          QPointF(x, 10),
                          QPoint(),
                          QPoint(0, delta),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        // Qt events start out accepted. Ignoring the event first makes the result say whether the
        // display took it.
        wheel.ignore();
        QCoreApplication::sendEvent(&FDisplay, &wheel);
        return wheel.isAccepted();
    }

    TUpDownSegmentDisplay FDisplay;
    StepRecorder FRecorder;
};

TEST_F(UpDownSegmentDisplayTest, ClicksRequestValuesOneCellUnitAway)
{
    // Three decimals occupy cells 0 to 2, so cell 3 holds the ones and cell 4 the tens. A click in
    // the upper third asks for 12.5 + 10 = 22.5; one in the lower third of cell 0 asks for 12.5 -
    // 0.001 = 12.499.
    const std::int32_t cell4 = FDisplay.Layout().CellLeft(4) + 5;
    Click(cell4, 2);
    Click(FDisplay.Layout().CellLeft(0) + 5, 20);
    ASSERT_EQ(2u, FRecorder.Requests.size());
    EXPECT_DOUBLE_EQ(22.5, FRecorder.Requests[0]);
    EXPECT_DOUBLE_EQ(12.499, FRecorder.Requests[1]);
    EXPECT_EQ(12.5, FDisplay.Value()); // the owner decides
    // Refused by the owner: the click is still told.
    FRecorder.Accept = false;
    Click(cell4, 2);
    EXPECT_EQ(2u, FRecorder.Requests.size());
    ASSERT_EQ(3u, FRecorder.Clicks.size());
    EXPECT_EQ(4, FRecorder.Clicks[2].first);
    EXPECT_EQ(TUpDownButton::udbUp, FRecorder.Clicks[2].second);
    // The middle third steps nothing.
    Click(cell4, 11);
    EXPECT_EQ(3u, FRecorder.Clicks.size());
}

TEST_F(UpDownSegmentDisplayTest, TheHandShowsOverTheSteppingThirds)
{
    // Moves the pointer with no button held and answers the cursor the display has chosen by then.
    const auto moveTo = [&](std::int32_t x, std::int32_t y) {
        QMouseEvent move(QEvent::MouseMove,
                         QPointF(x, y),
                         QPointF(x, y),
                         Qt::NoButton,
                         Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&FDisplay, &move);
        return FDisplay.CursorShape();
    };
    // A cell 23 high has thirds of a little under 8 pixels, so rows 1, 11 and 21 fall into the
    // upper, middle and lower one.
    const std::int32_t x = FDisplay.Layout().CellLeft(2) + 4;
    EXPECT_EQ(TCursorShape::crHandPoint, moveTo(x, 1));
    EXPECT_EQ(TCursorShape::crDefault, moveTo(x, 11));
    EXPECT_EQ(TCursorShape::crHandPoint, moveTo(x, 21));
    // The gaps are 6 pixels wide, so 3 pixels left of a cell is between two cells, where no digit
    // can be stepped.
    EXPECT_EQ(TCursorShape::crDefault, moveTo(FDisplay.Layout().CellLeft(2) - 3, 1));
}

TEST_F(UpDownSegmentDisplayTest, WheelTurnsStepTheCellUnderThePointer)
{
    // 120 is one notch of an ordinary wheel. Turned upwards over cell 1, the hundredths, it asks
    // for 12.5 + 0.01.
    EXPECT_TRUE(Wheel(FDisplay.Layout().CellLeft(1) + 3, 120));
    ASSERT_EQ(1u, FRecorder.Requests.size());
    EXPECT_DOUBLE_EQ(12.51, FRecorder.Requests[0]);
    // Over a gap nothing, and still not passed on; while disabled nothing either.
    EXPECT_TRUE(Wheel(FDisplay.Layout().CellLeft(1) - 3, 120));
    FDisplay.setEnabled(false);
    Wheel(FDisplay.Layout().CellLeft(1) + 3, -120);
    EXPECT_EQ(1u, FRecorder.Requests.size());
    // The one effective turn was also reported as a click; the turns over the gap and on the
    // disabled display added none.
    EXPECT_EQ(1u, FRecorder.Clicks.size());
}

} // namespace
} // namespace kelvara
