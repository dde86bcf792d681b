/*
 * Sends Qt events straight to a TPaintedControl and compares the calls its overrides receive, and
 * the pixels it shows, with expected values. The fixture shows a recording subclass and waits
 * until its first paint is done, so a test starts with an empty paint list and nothing pending.
 * Painting tests then run Qt's event loop, while input tests use sendEvent, which delivers before
 * it returns and needs no wait. The remaining tests check the key and wheel mapping without a
 * control and run a drag between two sibling controls.
 */
#include "platform/gui/TPaintedControl.h"

#include "platform/gui/InputMapping.h"
#include "platform/gui/SystemColors.h"
#include "platform/rtl/TShortCut.h"

#include "support/WaitForEvents.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvara {
namespace {

constexpr TColor PureRed = ColorFromRGB(255, 0, 0);

// Runs Qt's event loop until `done` holds or the time-out passes; answers `done`.
using testing::WaitFor;

// Records its paints and input calls.
class TRecordingControl : public TPaintedControl
{
public:
    std::vector<TRect> Paints;
    // Input calls as text, so that one comparison checks their order, number and arguments
    // together.
    std::vector<std::string> Calls;
    bool Throw = false;

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override
    {
        Paints.push_back(rect);
        TPaintedControl::Paint(canvas, rect);
    }
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override
    {
        Record("down" + std::to_string(static_cast<int>(button)), shift, x, y);
        if (Throw) {
            throw std::runtime_error("handler failed");
        }
    }
    void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override
    {
        Record("up" + std::to_string(static_cast<int>(button)), shift, x, y);
    }
    void KeyDown(std::uint16_t &key, TShiftState shift) override { Record("key", shift, key, 0); }
    bool MouseWheel(TShiftState shift, std::int32_t delta, TPoint pos) override
    {
        Record("wheel" + std::to_string(delta), shift, pos.X, pos.Y);
        return true;
    }

private:
    // Joins the name, shift bits and position: a left press at (10, 5) with bits 9 becomes "down0
    // shift9 10,5". KeyDown passes its key code as x.
    void Record(const std::string &what, TShiftState shift, std::int32_t x, std::int32_t y)
    {
        Calls.push_back(what + " shift" + std::to_string(shift.Bits()) + " " + std::to_string(x)
                        + "," + std::to_string(y));
    }
};

class TPaintedControlTest : public ::testing::Test
{
protected:
    TPaintedControlTest()
    {
        FControl.resize(60, 40);
        FControl.show();
        // Both conditions matter: after a first paint an area could still be pending, and its late
        // paint would count as the test's own. EXPECT is used because gtest's fatal assertions do
        // not work in a constructor.
        EXPECT_TRUE(WaitFor(
            [&] { return !FControl.Paints.empty() && FControl.PendingUpdateRect() == TRect{}; }));
        FControl.Paints.clear();
    }

    TRecordingControl FControl;
};

TEST_F(TPaintedControlTest, InvalidatedAreasArePaintedOnceWhenEventsRun)
{
    const TRect r{5, 6, 20, 15};
    FControl.Invalidate(r);
    EXPECT_EQ(FControl.PendingUpdateRect(), r);
    EXPECT_TRUE(FControl.Paints.empty());
    ASSERT_TRUE(WaitFor([&] { return !FControl.Paints.empty(); }));
    // Gives a second paint the chance to happen, so that the single expected rectangle really
    // shows that the area was painted once.
    QCoreApplication::processEvents();
    EXPECT_EQ(FControl.Paints, std::vector<TRect>{r});
    EXPECT_EQ(FControl.PendingUpdateRect(), TRect{});
}

TEST_F(TPaintedControlTest, ScreenCanvasDrawsOutsidePaintWithoutPainting)
{
    TCanvas &canvas = FControl.ScreenCanvas();
    canvas.Pen.Color = PureRed;
    canvas.MoveTo(0, 3);
    canvas.LineTo(10, 3);
    EXPECT_EQ(FControl.Snapshot().pixel(4, 3), qRgb(255, 0, 0));
    // The condition never holds, so the event loop runs for the full 50 ms; a repaint caused by
    // the drawing would show in Paints.
    WaitFor([] { return false; }, 50);
    EXPECT_TRUE(FControl.Paints.empty());
    EXPECT_EQ(FControl.Snapshot().pixel(4, 3), qRgb(255, 0, 0));
}

TEST_F(TPaintedControlTest, ABorderInTheControlsColourSurroundsTheClientArea)
{
    FControl.SetColor(clBtnShadow);
    FControl.SetBorderWidth(2);
    // The border takes 2 pixels on each side: 60 - 4 = 56 and 40 - 4 = 36.
    EXPECT_EQ(FControl.ClientRect(), (TRect{0, 0, 56, 36}));
    FControl.Snapshot(); // paints what the changes left pending
    // Set only after the snapshot above, since a paint still pending would draw over the pixel.
    FControl.ScreenCanvas().SetPixel(0, 0, PureRed);
    const QImage shot = FControl.Snapshot();
    const QRgb border = RgbToPixel(ColorToRGB(clBtnShadow));
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 20), QPoint(59, 39), QPoint(30, 38)}) {
        EXPECT_EQ(shot.pixel(p), border) << p.x() << "," << p.y();
    }
    EXPECT_EQ(shot.pixel(2, 2), qRgb(255, 0, 0)); // client (0, 0)
}

// The border of 2 is taken off widget coordinates: (12, 7) arrives as (10, 5), (13, 8) as (11, 6)
// and the wheel's (4, 4) as (2, 2). The shift bits are 4 for Ctrl and 6 for Ctrl with Alt, so Alt
// adds 2; Shift with the left button held gives 9.
TEST_F(TPaintedControlTest, InputArrivesWithShiftBitsKeyCodesAndClientCoordinates)
{
    FControl.SetBorderWidth(2);
    QMouseEvent press(QEvent::MouseButtonPress,
                      QPointF(12, 7),
                      QPointF(12, 7),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::ShiftModifier);
    QCoreApplication::sendEvent(&FControl, &press);
    // Qt reports the buttons still held after a release, here none, so the shift bits hold the
    // modifiers alone.
    QMouseEvent release(QEvent::MouseButtonRelease,
                        QPointF(13, 8),
                        QPointF(13, 8),
                        Qt::RightButton,
                        Qt::NoButton,
                        Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::sendEvent(&FControl, &release);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::ControlModifier);
    QCoreApplication::sendEvent(&FControl, &key);
    for (int i = 0; i < 3; ++i) { // a touchpad's small steps add up
        QWheelEvent wheel(QPointF(4, 4),
                          QPointF(4, 4),
                          QPoint(),
                          QPoint(0, 5),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(&FControl, &wheel);
    }
    EXPECT_EQ(FControl.Calls,
              (std::vector<std::string>{"down0 shift9 10,5",
                                        "up1 shift6 11,6",
                                        "key shift4 " + std::to_string(vkF1 + 4) + ",0",
                                        "wheel15 shift0 2,2"}));
}

TEST_F(TPaintedControlTest, TabAndArrowsReachKeyDownOnRequestAndCursorShapesShow)
{
    const auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&FControl, &event);
    };
    press(Qt::Key_Tab);
    press(Qt::Key_Left);
    EXPECT_TRUE(FControl.Calls.empty()); // they belong to the focus chain
    FControl.SetWantTab(true);
    FControl.SetWantArrows(true);
    press(Qt::Key_Tab);
    press(Qt::Key_Left);
    EXPECT_EQ(FControl.Calls,
              (std::vector<std::string>{"key shift0 " + std::to_string(vkTab) + ",0",
                                        "key shift0 " + std::to_string(vkLeft) + ",0"}));
    FControl.SetCursorShape(TCursorShape::crSizeWE);
    EXPECT_EQ(FControl.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(FControl.CursorShape(), TCursorShape::crSizeWE);
}

TEST_F(TPaintedControlTest, AnExceptionInAHandlerGoesToTheHook)
{
    std::vector<std::string> reported;
    // The hook is set on the class and captures a local by reference, so it has to be taken off
    // again before the test returns.
    TPaintedControl::SetExceptionHook([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &error) {
            reported.emplace_back(error.what());
        }
    });
    FControl.Throw = true;
    QMouseEvent press(QEvent::MouseButtonPress,
                      QPointF(1, 1),
                      QPointF(1, 1),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    // The call has to return normally: Qt does not support exceptions that pass through its event
    // dispatch.
    QCoreApplication::sendEvent(&FControl, &press);
    TPaintedControl::SetExceptionHook(nullptr);
    EXPECT_EQ(reported, std::vector<std::string>{"handler failed"});
}

// Letters and digits map to their ASCII codes. The keypad's Enter gives vkReturn, and Backtab,
// which Qt sends for Shift+Tab, gives vkTab. A key with no counterpart, such as Launch0, gives 0.
TEST(InputMappingTest, QtKeysMapToVirtualKeys)
{
    const struct
    {
        int QtKey;
        std::uint8_t Expected;
    } keys[] = {
        {Qt::Key_A, 'A'},
        {Qt::Key_Z, 'Z'},
        {Qt::Key_0, '0'},
        {Qt::Key_F1, vkF1},
        {Qt::Key_F12, vkF1 + 11},
        {Qt::Key_Escape, vkEscape},
        {Qt::Key_Enter, vkReturn},
        {Qt::Key_Backtab, vkTab},
        {Qt::Key_PageDown, vkNext},
        {Qt::Key_Delete, vkDelete},
        {Qt::Key_Control, 0x11},
        {Qt::Key_Launch0, 0},
    };
    for (const auto &k : keys) {
        EXPECT_EQ(VirtualKeyFromQtKey(k.QtKey), k.Expected) << std::hex << k.QtKey;
    }
}

// A sum of 14 is held back and one of 15 is handed out. It leaves whole, not cut to a multiple, so
// 7 + 7 + 7 gives 21; the next sum starts from 0, as -10 + 4 - 9 = -15 shows.
TEST(InputMappingTest, SmallWheelStepsAddUpToWholeSteps)
{
    TWheelAccumulator wheel;
    EXPECT_EQ(wheel.Add(120), 120);
    EXPECT_EQ(wheel.Add(7), 0);
    EXPECT_EQ(wheel.Add(7), 0);
    EXPECT_EQ(wheel.Add(7), 21);
    EXPECT_EQ(wheel.Add(-10), 0);
    EXPECT_EQ(wheel.Add(4), 0); // direction changes cancel
    EXPECT_EQ(wheel.Add(-9), -15);
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

TEST(PaintedControlDragTest, DragsPastTheThresholdReachTheControlUnderTheMouseAndEscapeCancels)
{
    // Declared before its children: locals die in reverse order, so both controls leave the window
    // before its destructor would delete them, which must not happen to objects on the stack.
    QWidget window;
    window.resize(200, 100);
    TPaintedControl source(&window);
    source.setGeometry(0, 0, 100, 100);
    TPaintedControl target(&window);
    target.setGeometry(100, 0, 100, 100);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
    std::vector<std::string> log;
    target.OnDragOver =
        [&](TDragClient &from, TDragObject *, TPoint pos, TDragState state, bool &accept) {
            log.push_back("over" + std::to_string(static_cast<int>(state)) + " "
                          + std::to_string(pos.X) + "," + std::to_string(pos.Y)
                          + (&from == &source ? " from source" : ""));
            // With the target accepting, the null target at the end can only come from Escape and
            // not from a refusal.
            accept = true;
        };
    source.OnEndDrag = [&](TDragClient *to, TPoint) {
        log.push_back(to == nullptr ? "end none" : "end target");
    };
    const auto move = [&](QPoint local) {
        const QPoint screen = source.mapToGlobal(local);
        QMouseEvent event(QEvent::MouseMove,
                          QPointF(local),
                          QPointF(screen),
                          Qt::NoButton,
                          Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&source, &event);
    };
    // The drag distance counts from here: a move to x 54 is 4 pixels, one to x 120 is 70.
    QCursor::setPos(source.mapToGlobal(QPoint(50, 50)));
    source.BeginDrag(false);
    move({54, 50}); // 4 pixels: nothing starts
    EXPECT_FALSE(source.Dragging());
    EXPECT_TRUE(log.empty());
    // The target's left edge is at 100, so x 120 of the source is x 20 of the target. This one
    // move starts the drag and enters the target.
    move({120, 50});
    move({130, 52});
    EXPECT_TRUE(source.Dragging());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&source, &escape);
    // State 0 is the entry, 2 a move inside and 1 the leaving. Escape causes the leaving at the
    // last position, (30, 52), before the source hears that the drag ended on no target.
    EXPECT_EQ(log,
              (std::vector<std::string>{"over0 20,50 from source",
                                        "over2 30,52 from source",
                                        "over1 30,52 from source",
                                        "end none"}));
    EXPECT_EQ(TPaintedControl::DragMachine().Phase(), TDragMachine::TPhase::None);
}

} // namespace
} // namespace kelvara
