/*
 * Tests the marker that shows a trigger's level and hysteresis band on a coupled scale and lets
 * the mouse change them. The fixture builds one scale, one marker and one fake trigger at level
 * 0.5 with hysteresis 0.1, so the band runs from 0.4 to 0.5. The tests write to the trigger's next
 * settings or send Qt events to the marker, then read back its geometry, pixels, cursor or the
 * settings. Expected rows come from RangePixels, which maps a value between 0 and 1 onto the
 * scale.
 */
#include "ui/instrument/TTriggerSymbol.h"

#include "common/UnitTexts.h"
#include "display/lines/LineGraphFake.h"
#include "display/lines/TScaleSettings.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "support/CatalogueTexts.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/TJxImageList.h"
#include "ui/instrument/TShadowLines.h"
#include "ui/instrument/TTriggerPainter.h"
#include "ui/instrument/core/MarkerTriggerFake.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using TFakeTrigger = test::TFakeMarkerTrigger;
using test::TChangeLog;

// A coupled scale 40 x 240 of a fake graph, with a marker bound to a fake trigger.
class TriggerSymbolTest : public ::testing::Test
{
protected:
    // The shared tables, images, message loop and UI items are set up before the scale and the
    // marker; the destructor takes them down in reverse once both widgets are gone.
    TriggerSymbolTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        InitializeGlobalImages();
        SetCurrentMessageLoop(&Loop);
        CreateAppUIItems();
        Parent.resize(100, 300);
        Scale = new TCoupledScale(Graph, &Parent);
        Scale->SetSide(TObjectPosition::opLeft);
        Scale->setGeometry(0, 0, 40, 240);
        Marker = new TTriggerSymbol();
        Marker->SetParent(Scale);
        Marker->SetTrigger(Trigger.Get());
    }
    ~TriggerSymbolTest() override
    {
        // The marker may already have gone with its trigger; the QPointer is then null and the
        // delete does nothing. Otherwise it goes before the scale, which as its parent would
        // delete it too.
        delete Marker.data();
        delete Scale;
        // No event loop runs here, so deletions posted with deleteLater would stay queued. They
        // are carried out while the shared images and UI items still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeAppUIItems();
        SetCurrentMessageLoop(nullptr);
        FinalizeGlobalImages();
        DoneUnitTexts();
    }

    TManualMessageLoop Loop;
    testing::TFakeLineGraph Graph{gtTime, 60, 40};
    QWidget Parent;
    TCoupledScale *Scale = nullptr;
    QPointer<TTriggerSymbol> Marker;
    TComPtr<TFakeTrigger> Trigger{CreateObject<TFakeTrigger>()};
};

// Sends a mouse event with the left button to `widget` at its client position.
void SendMouse(QWidget &widget, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers keys = {})
{
    // A move names no changed button but reports the left one as held, so it counts as dragging; a
    // release names the left button with none held. A hover therefore needs an event built by
    // hand.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(widget.mapToGlobal(pos)), button, held, keys);
    QApplication::sendEvent(&widget, &event);
}

TEST_F(TriggerSymbolTest, AParentOtherThanACoupledScaleIsRefusedBeforeAnythingChanges)
{
    TTriggerSymbol lonely;
    QWidget other;
    try {
        lonely.SetParent(&other);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Parent of TTrigger must be TCoupledScale");
    }
    EXPECT_EQ(lonely.parentWidget(), nullptr);
    EXPECT_THROW(Marker->SetParent(&other), Exception);
    EXPECT_EQ(Marker->parentWidget(), Scale);
}

TEST_F(TriggerSymbolTest, FollowsTheUsedFlagAndTheLevel)
{
    EXPECT_TRUE(Marker->isVisibleTo(Scale));
    EXPECT_EQ(Marker->width(), 9);
    const TRangePixels range = Marker->RangePixels();
    // Row of a value on the scale. With B = 200 and E = 0, for example, 0.4 gives 120 and 0.5
    // gives 100, so the marker would start at 97 and be 28 high: three rows above the level and
    // four below the band's other edge.
    const auto row = [&](double r) {
        return static_cast<std::int32_t>(std::lround(range.B + r * (range.E - range.B)));
    };
    EXPECT_EQ(Marker->y(), row(0.5) - 3);
    EXPECT_EQ(Marker->height(), row(0.4) - row(0.5) + 8);
    Trigger->Next->SetLevel(0.7);
    EXPECT_EQ(Marker->y(), row(0.7) - 3);
    Trigger->Next->SetKind(TTriggerKind::tkPeriodFalling);
    EXPECT_EQ(Marker->width(), 21);
    Trigger->Next->SetUsed(false);
    EXPECT_FALSE(Marker->isVisibleTo(Scale));
    // A logarithmic scale keeps it hidden even when the trigger is used again.
    Marker->SetAllowShow(false);
    Trigger->Next->SetUsed(true);
    EXPECT_FALSE(Marker->isVisibleTo(Scale));
    Marker->SetAllowShow(true);
    EXPECT_TRUE(Marker->isVisibleTo(Scale));
}

TEST_F(TriggerSymbolTest, PaintsTheRisingEdgeStrokesOfThePainters)
{
    const QImage shown = Marker->Snapshot();
    // The same strokes drawn with the painters on the scale's colour.
    QImage expected(Marker->width(), Marker->height(), QImage::Format_RGB32);
    TCanvas canvas(expected);
    canvas.Brush.Color = Scale->Color();
    canvas.FillRect({0, 0, expected.width(), expected.height()});
    TShadowLines lines(&canvas);
    const TRangePixels range = Marker->RangePixels();
    const double p0 = range.B - Marker->y();
    // In the default rounding mode nearbyint takes an exact half to the even row, where lround
    // takes it away from zero. The strokes are compared pixel by pixel, so the rounding matters.
    const auto y = [&](double r) {
        return static_cast<std::int32_t>(std::nearbyint(p0 + r * (range.E - range.B)));
    };
    lines.MoveTo(1, y(0.4), true);
    lines.LineTo(4, y(0.4), false);
    lines.LineTo(4, y(0.5), false);
    lines.LineTo(7, y(0.5), true);
    TCanvas shownCanvas(const_cast<QImage &>(shown));
    std::int32_t symbolPixels = 0;
    for (int py = 0; py < expected.height(); ++py) {
        for (int px = 0; px < expected.width(); ++px) {
            ASSERT_EQ(shownCanvas.Pixel(px, py), canvas.Pixel(px, py)) << px << "," << py;
            symbolPixels += canvas.Pixel(px, py) != Scale->Color() ? 1 : 0;
        }
    }
    // Two blank images would also be equal, so a minimum of pixels unlike the background proves
    // that strokes were drawn.
    EXPECT_GT(symbolPixels, 20);
}

TEST_F(TriggerSymbolTest, ANegativeGainMirrorsAndTheTriggersEndEndsTheMarker)
{
    Marker->SetInverted(true);
    // Read after the mirroring, so the rows follow the scale as it now stands. The marker's top is
    // set by 0.4 instead of 0.5.
    const TRangePixels range = Marker->RangePixels();
    const auto row = [&](double r) {
        return static_cast<std::int32_t>(std::lround(range.B + r * (range.E - range.B)));
    };
    // The band now lies above the level on screen.
    EXPECT_EQ(Marker->y(), row(0.4) - 3);
    Trigger->Hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Marker.isNull());
}

TEST_F(TriggerSymbolTest, PrintsIntoItsRectangleInTheScalesTextColour)
{
    QImage image(100, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(image);
    TScaleSettings looks;
    looks.SetDefaultTextColor(ColorFromRGB(200, 0, 0));
    looks.SetAlwaysUseDefaultColor(true);
    // The first rectangle limits the drawing to columns 10 to 30, and the settings force one red,
    // so a pixel of that red elsewhere is a stroke that left its rectangle.
    Marker->PrintTo(canvas, {10, 0, 30, 300}, {0, 20, 100, 220}, &looks);
    std::int32_t inside = 0;
    std::int32_t outside = 0;
    for (int py = 0; py < image.height(); ++py) {
        for (int px = 0; px < image.width(); ++px) {
            if (canvas.Pixel(px, py) == ColorFromRGB(200, 0, 0)) {
                (px >= 10 && px <= 30 ? inside : outside) += 1;
            }
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(canvas.Pen.Width, 1);
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

TEST_F(TriggerSymbolTest, EscDuringADragRestoresThePressHoverSplitsAndCtrlClickFlipsKeepingTheBand)
{
    TChangeLog changes;
    Trigger->Next->AddChangeHandler(changes.Handler());
    // Worked out afresh at each call, because the marker's top moves with the level. Column 4 is
    // the middle of the nine-pixel-wide marker.
    const auto levelAt = [&] {
        const TRangePixels range = Marker->RangePixels();
        return QPoint(
            4, static_cast<int>(std::lround(range.B + 0.5 * (range.E - range.B))) - Marker->y());
    };
    const QPoint press = levelAt();
    SendMouse(*Marker, QEvent::MouseButtonPress, press);
    Loop.AdvanceTime(300);
    SendMouse(*Marker, QEvent::MouseMove, press - QPoint(0, 30));
    EXPECT_GT(Trigger->Next->GetLevel(), 0.55);
    // Forgets the drag's own writes, so the count below covers only Esc, which must restore level
    // and hysteresis in a single change.
    changes.Masks.clear();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Marker, &escape);
    EXPECT_EQ(changes.Masks.size(), 1U);
    EXPECT_NEAR(Trigger->Next->GetLevel(), 0.5, 1e-12);
    EXPECT_NEAR(Trigger->Next->GetHysteresis(), 0.1, 1e-12);
    // The release after Esc is no click and writes nothing.
    SendMouse(*Marker, QEvent::MouseButtonRelease, press - QPoint(0, 30));
    EXPECT_EQ(changes.Masks.size(), 1U);

    // Hovering: the split cursor on a value, the hand elsewhere.
    QMouseEvent hover(QEvent::MouseMove,
                      QPointF(levelAt()),
                      QPointF(Marker->mapToGlobal(levelAt())),
                      Qt::NoButton,
                      Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Marker, &hover);
    EXPECT_EQ(Marker->CursorShape(), TCursorShape::crVSplit);
    // A quarter of the height falls between the band's edges: with a height of 32 they are 24 rows
    // apart, and this point is 8 rows below the level.
    const QPoint between = levelAt() + QPoint(0, Marker->height() / 4);
    QMouseEvent away(QEvent::MouseMove,
                     QPointF(between),
                     QPointF(Marker->mapToGlobal(between)),
                     Qt::NoButton,
                     Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Marker, &away);
    EXPECT_EQ(Marker->CursorShape(), TCursorShape::crHandPoint);

    // The band from 0.4 to 0.5 stays, but the level of a falling edge is its lower end, so the
    // level goes from 0.5 to 0.4.
    SendMouse(*Marker, QEvent::MouseButtonPress, levelAt(), Qt::ControlModifier);
    SendMouse(*Marker, QEvent::MouseButtonRelease, levelAt(), Qt::ControlModifier);
    EXPECT_EQ(Trigger->Next->GetKind(), TTriggerKind::tkFallingEdge);
    EXPECT_NEAR(Trigger->Next->GetLevel(), 0.4, 1e-12);
    // The trigger outlives the local log, so the handler is taken off before the log goes.
    Trigger->Next->RemoveChangeHandler(changes.Handler());
}

} // namespace
} // namespace kelvara
