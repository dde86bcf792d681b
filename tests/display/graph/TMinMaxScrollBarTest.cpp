/*
 * Drives a scroll bar that shows a window, Min to Max, on the range 0 to 1, together with the
 * marker for an instrument's pre-samples ratio. Synthetic Qt events go in at client coordinates,
 * and the tests read back the bar's values, its painted pixels, its menus and the events it fired.
 * A fake instrument answers the trigger's reads and writes from an array and records each ratio
 * written. Time moves only when a test advances the manual loop, so key repeats and write limits
 * are exact. Menu builders belong to the bar's class and not to one bar, so a test that installs
 * them clears them again.
 */
#include "display/graph/TMinMaxScrollBar.h"

#include "display/graph/TPreTrigger.h"
#include "foundation/TInterfacedHideObject.h"
#include "foundation/TOwned.h"
#include "instruments/trigger/TInstrumentTrigger.h"
#include "platform/gui/SystemColors.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/ProgramClock.h"
#include "platform/messages/TManualMessageLoop.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// Scale of the stored ratio, 2 to the power 52: a ratio of 0.25 is kept as the integer 2 to the
// power 50.
constexpr double Two52 = 4503599627370496.0;

// An instrument with an instrument-wide trigger whose next settings it keeps itself: the
// test sets what can be written and the pre-samples ratio, counts the ratios written and
// reports changes as the instrument would.
class TFakeInstrument : public TInterfacedHideObject
{
public:
    // Indexed by setting number and zero at first. SetWritable and SetRatio change it directly,
    // without telling the trigger.
    std::array<std::int64_t, 64> Next{};
    std::vector<double> Written;

    // Must run before Report, which uses FTrigger without a check. Both put and get pairs lead to
    // the same two functions, so there is one store whichever group of settings the trigger asks
    // for.
    void Build()
    {
        FTrigger = CreateOwned<TInstrumentTrigger>(Self(),
                                                   TGetSupports(this, &TFakeInstrument::Native),
                                                   TGetSupports(this, &TFakeInstrument::Native),
                                                   TPutFunction(this, &TFakeInstrument::Put),
                                                   TGetFunction(this, &TFakeInstrument::Get),
                                                   TPutFunction(this, &TFakeInstrument::Put),
                                                   TGetFunction(this, &TFakeInstrument::Get));
    }
    // Stores the state only. A connected bar learns of it when the test calls Report with si1.
    void SetWritable(bool preSamples)
    {
        Next[1] = preSamples ? 0x8 : 0x4;
        Next[0] = 0xFF;
    }
    // Does not go through Put, so it leaves Written alone. That lets tests tell a ratio set by the
    // instrument from one written by the bar.
    void SetRatio(double ratio) { Next[3] = static_cast<std::int64_t>(ratio * Two52); }
    void Report(TSettingMask changes) { FTrigger->NextChanged(changes); }

    // The trigger's interfaces are handed out as if they were the instrument's own. Before Build,
    // and once the trigger has been released, such a request falls through to the base class.
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (FTrigger && (iid == ITrigger::IID || iid == IInstrumentTrigger::IID)) {
            return FTrigger->QueryInterface(iid, obj);
        }
        return TInterfacedHideObject::QueryInterface(iid, obj);
    }

protected:
    void BeforeDestruction() noexcept override
    {
        TInterfacedHideObject::BeforeDestruction();
        // The trigger's callbacks point into this object, so it is released here, while the
        // members they use still exist.
        FTrigger.reset();
    }

private:
    TSettingMask Native(std::uint32_t) { return TSettingMask::All(); }
    HRESULT Put(TSettingIndex setting, std::int64_t value)
    {
        Next[static_cast<std::size_t>(setting)] = value;
        // The next read sees the new value, as from a device that stores it at once.
        FTrigger->SettingsObject(TSettingsGroup::sgNext)->Invalidate(TSettingMask{setting});
        // Only writes of the ratio are recorded, turned back into a fraction so that tests can
        // compare them with pixels divided by the track length.
        if (setting == TSettingIndex::si3) {
            Written.push_back(static_cast<double>(value) / Two52);
        }
        return S_OK;
    }
    HRESULT Get(TSettingIndex setting, std::int64_t &value)
    {
        value = Next[static_cast<std::size_t>(setting)];
        return S_OK;
    }

    TOwned<TInstrumentTrigger> FTrigger;
};

// The returned reference is what keeps the instrument alive: a connected bar does not hold it, and
// resetting the pointer ends the marker. `writable` concerns the pre-samples only.
TComPtr<TFakeInstrument> NewInstrument(bool writable, double ratio)
{
    TComPtr<TFakeInstrument> instrument = CreateObject<TFakeInstrument>();
    instrument->Build();
    instrument->SetWritable(writable);
    instrument->SetRatio(ratio);
    return instrument;
}

// Counts the events of a bar.
struct TBarEvents
{
    int Changed = 0;
    int Changed2 = 0;
    int Started = 0;
    int Ended = 0;
    std::vector<TWhichButton> Clicks;
    int Popups = 0;
    // Must point to the bar's menu before OnPopup can run. Assigning a fresh TBarEvents clears it,
    // so a test that does so sets it again.
    QMenu *Menu = nullptr;

    void OnChanged(TObject *) { ++Changed; }
    void OnChanged2(TObject *) { ++Changed2; }
    void OnStarted(TObject *) { ++Started; }
    void OnEnded(TObject *) { ++Ended; }
    void OnClick(TObject *, TWhichButton button, TShiftState) { Clicks.push_back(button); }
    void OnPopup(TObject *)
    {
        ++Popups;
        Menu->addAction(QStringLiteral("extra"));
    }
};

// The bar's parent, as the graph is: counts the context-menu requests that reach it.
class TScrollBarParent : public QWidget
{
public:
    int ContextMenus = 0;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        ++ContextMenus;
        // Accepting stops the request here, so it does not travel further up the widget tree.
        event->accept();
    }
};

// A bar whose client area is `clientWidth` × 14 pixels inside its 1-pixel frame, on a manual
// message loop that also is the program clock.
class TMinMaxScrollBarTest : public ::testing::Test
{
protected:
    TMinMaxScrollBarTest()
    {
        // The loop and the clock are in place before the bar is created, so its timers and time
        // checks use them from the start.
        SetCurrentMessageLoop(&Loop);
        SetProgramClock(&Loop);
        Parent.resize(400, 100);
        Bar = new TMinMaxScrollBar(&Parent);
        // Leaves a client width of 200. With a 14-pixel arrow button at each end the track runs
        // from 14 to 186, so a value v lies at 14 + v × 172. The positions in the tests below come
        // from this.
        Bar->resize(202, 16);
        Parent.show();
        Bar->OnChanged = TNotifyEvent(&Events, &TBarEvents::OnChanged);
        Bar->OnChanged2 = TNotifyEvent(&Events, &TBarEvents::OnChanged2);
        Bar->OnStartChanged = TNotifyEvent(&Events, &TBarEvents::OnStarted);
        Bar->OnEndChanged = TNotifyEvent(&Events, &TBarEvents::OnEnded);
        Bar->OnButtonClick = TMinMaxScrollBarButtonClick(&Events, &TBarEvents::OnClick);
        Events.Menu = Bar->PopupMenu();
    }
    ~TMinMaxScrollBarTest() override
    {
        // The bar goes first, while the loop, the clock and Events still exist. Deleting it also
        // takes it off its Qt parent, which therefore does not delete it a second time.
        delete Bar;
        SetProgramClock(nullptr);
        SetCurrentMessageLoop(nullptr);
    }

    // A mouse event at client point (x, y).
    void Send(QEvent::Type type,
              std::int32_t x,
              std::int32_t y,
              Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        // The added 1 skips the frame, since Qt counts from the widget's corner and the tests from
        // the client area.
        const QPointF local(x + 1, y + 1);
        // Qt reports the button that changed apart from those held down. A press or double click
        // carries the button in both, a move only as held, and a release only as changed.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                ? Qt::MouseButtons(type == QEvent::MouseMove ? button : Qt::NoButton)
                : Qt::MouseButtons(button);
        QMouseEvent event(type,
                          local,
                          Bar->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : button,
                          held,
                          keys);
        QCoreApplication::sendEvent(Bar, &event);
    }
    // A right click at client point (x, y) as the window system reports it: the press, then
    // the context-menu request, which goes on to the parent unless the bar takes it.
    void RightClick(std::int32_t x, std::int32_t y)
    {
        Send(QEvent::MouseButtonPress, x, y, Qt::RightButton);
        const QPoint local(x + 1, y + 1);
        QContextMenuEvent request(QContextMenuEvent::Mouse, local, Bar->mapToGlobal(local));
        QApplication::sendEvent(Bar, &request);
        Send(QEvent::MouseButtonRelease, x, y, Qt::RightButton);
    }
    void Wheel(std::int32_t delta, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        // The position is fixed, even for a bar narrower than 100 pixels, because the event is
        // sent straight to the bar. A delta of 120 is one notch of an ordinary wheel.
        const QPointF local(100, 8);
        QWheelEvent event(local,
                          Bar->mapToGlobal(local),
                          QPoint(),
                          QPoint(0, delta),
                          Qt::NoButton,
                          keys,
                          Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(Bar, &event);
    }

    TManualMessageLoop Loop;
    TScrollBarParent Parent;
    TMinMaxScrollBar *Bar;
    TBarEvents Events;
};

TEST_F(TMinMaxScrollBarTest, PaintsTrackSliderAndCursorMarks)
{
    Bar->SetMinMax(0.25, 0.75);
    Bar->SetCursorPosition(0, 0.1);
    Bar->SetCursorPosition(1, 0.9);
    Bar->ShowCursorMarks(true);
    const QImage image = Bar->Snapshot();
    // Takes client coordinates and adds the frame, as Send does.
    const auto at = [&](int x, int y) { return PixelToColor(image.pixel(x + 1, y + 1)); };
    const TColor shadow = ColorToRGB(clBtnShadow);
    for (int y = 0; y < 14; ++y) {
        for (int x = 14; x < 186; ++x) {
            // Columns 57 to 142 belong to the slider: 14 + 0.25 × 172 = 57 and 14 + 0.75 × 172 =
            // 143, the right end being excluded. They are checked separately below.
            if (x >= 57 && x < 143) {
                continue;
            }
            // The marks lie at 14 + 17.2 and 14 + 154.8, and the fraction is dropped: columns 31
            // and 168. They stop short of the top and bottom rows.
            const bool mark = (x == 31 || x == 168) && y >= 2 && y <= 10;
            ASSERT_EQ(mark ? 0x0000FFu : shadow, at(x, y)) << x << "," << y;
        }
    }
    for (int y = 1; y < 12; ++y) {
        for (int x = 58; x < 141; ++x) {
            ASSERT_EQ(ColorToRGB(clBtnFace), at(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(ColorToRGB(clBtnHighlight), at(57, 5));
    EXPECT_EQ(clBlack, at(142, 5));
    EXPECT_EQ(ColorToRGB(clBtnShadow), at(141, 5));

    // A mark that is no number draws nothing.
    Bar->SetCursorPosition(0, std::nan(""));
    // Image pixel (32, 6) is client point (31, 5), where the first mark stood before.
    EXPECT_EQ(shadow, PixelToColor(Bar->Snapshot().pixel(32, 6)));
}

TEST_F(TMinMaxScrollBarTest, AHeldArrowRepeatsFromTheSixthTickUntilTheEnd)
{
    Bar->SetMinMax(0, 0.5);
    // Client x 190 is beyond the track's end at 186, so this presses the right arrow. The first
    // step comes with the press itself.
    Send(QEvent::MouseButtonPress, 190, 5);
    EXPECT_DOUBLE_EQ(0.025, Bar->Min());
    Loop.AdvanceTime(500);
    EXPECT_DOUBLE_EQ(0.025, Bar->Min());
    // Now 600 ms have passed since the press, and the first repeat arrives. After that a step
    // follows every 100 ms.
    Loop.AdvanceTime(100);
    EXPECT_DOUBLE_EQ(0.05, Bar->Min());
    Loop.AdvanceTime(100);
    EXPECT_DOUBLE_EQ(0.075, Bar->Min());
    EXPECT_TRUE(Bar->IsUserManipulating());
    // From 0.075 the window needs 17 more steps of 0.025, or 1.7 seconds, so this reaches the end
    // with time to spare. The repeat timer then stops although the button is still down.
    Loop.AdvanceTime(3000);
    EXPECT_DOUBLE_EQ(1, Bar->Max());
    // Min is compared with a tolerance because it is the sum of many small steps, while Max must
    // be exactly 1.
    EXPECT_NEAR(0.5, Bar->Min(), 1e-12);
    EXPECT_FALSE(Bar->RepeatTimerRunning());
    Send(QEvent::MouseButtonRelease, 190, 5);
    EXPECT_FALSE(Bar->IsUserManipulating());
    // The whole hold counts as one change: one start and one end, however many steps it made.
    EXPECT_EQ(1, Events.Started);
    EXPECT_EQ(1, Events.Ended);
}

TEST_F(TMinMaxScrollBarTest, WheelScrollsAndWithShiftMovesTheRightEdge)
{
    // L = 161.
    Bar->resize(191, 16);
    ASSERT_EQ(161, Bar->Geometry().TrackLength());
    Bar->SetMinMax(0.2, 0.4);
    // One notch moves the window by 0.01, a twentieth of its width of 0.2, just as the arrow's
    // step of 0.025 is a twentieth of 0.5.
    Wheel(120);
    EXPECT_NEAR(0.21, Bar->Min(), 1e-12);
    EXPECT_NEAR(0.41, Bar->Max(), 1e-12);
    Wheel(120, Qt::ShiftModifier);
    EXPECT_NEAR(0.21, Bar->Min(), 1e-12);
    EXPECT_NEAR(0.42, Bar->Max(), 1e-12);

    // End buttons on a bar this narrow leave no track: the wheel is ignored.
    Bar->resize(32, 16);
    Bar->SetEndButtons(true);
    ASSERT_LE(Bar->Geometry().TrackLength(), 1);
    Wheel(120);
    EXPECT_NEAR(0.21, Bar->Min(), 1e-12);
}

TEST_F(TMinMaxScrollBarTest, DraggingAnEdgeOrTheSliderFiresOnlyOnChanged)
{
    Bar->SetMinMax(0.25, 0.75);
    // Drops whatever SetMinMax reported, so the counts below come from the mouse alone.
    Events = {};
    Events.Menu = Bar->PopupMenu();
    Send(QEvent::MouseButtonPress, 60, 5);
    // Kept as the system does it: a grabbed element reports its press twice.
    EXPECT_EQ(
        (std::vector<TWhichButton>{TWhichButton::wbSliderLeftEdge, TWhichButton::wbSliderLeftEdge}),
        Events.Clicks);
    Send(QEvent::MouseMove, 20, 5);
    Send(QEvent::MouseButtonRelease, 20, 5);
    // The edge goes to the pointer itself: (20 - 14) / 172. The 3 pixels between the press at 60
    // and the edge at 57 are not kept.
    EXPECT_DOUBLE_EQ(6 / 172.0, Bar->Min());
    EXPECT_DOUBLE_EQ(0.75, Bar->Max());
    EXPECT_EQ(1, Events.Changed);
    EXPECT_EQ(0, Events.Changed2);

    Send(QEvent::MouseButtonPress, 100, 5);
    // Far beyond the track, so the slider stops with Max at 1.
    Send(QEvent::MouseMove, 300, 5);
    Send(QEvent::MouseButtonRelease, 300, 5);
    EXPECT_DOUBLE_EQ(1, Bar->Max());
    EXPECT_EQ(2, Events.Changed);
    EXPECT_EQ(0, Events.Changed2);

    // A double click on the slider opens the window to the full range and, unlike the drags, fires
    // OnChanged2.
    Send(QEvent::MouseButtonDblClick, 100, 5);
    EXPECT_DOUBLE_EQ(0, Bar->Min());
    EXPECT_DOUBLE_EQ(1, Bar->Max());
    EXPECT_EQ(1, Events.Changed2);
}

TEST_F(TMinMaxScrollBarTest, MarkerOnlyWhenPreSamplesCanBeWritten)
{
    // The ratio can be read here but not written, and that is not enough for a marker.
    TComPtr<TFakeInstrument> readOnly = NewInstrument(/*writable=*/false, 0.25);
    Bar->ConnectPreTrigger(readOnly->Self());
    EXPECT_EQ(nullptr, Bar->PreTrigger());

    TComPtr<TFakeInstrument> instrument = NewInstrument(/*writable=*/true, 0.25);
    Bar->ConnectPreTrigger(instrument->Self());
    ASSERT_NE(nullptr, Bar->PreTrigger());
    // 14 + 0.25 × 172 = 57. The bounds reach 6 pixels to the left of the centre and, with the
    // right end excluded, 7 to the right.
    EXPECT_EQ(57, Bar->PreTrigger()->CenterX());
    EXPECT_EQ((TRect{51, 0, 64, 9}), Bar->PreTrigger()->MarkerBounds());
    EXPECT_TRUE(instrument->Written.empty());

    // The instrument's reply moves the marker.
    instrument->SetRatio(0.5);
    instrument->Report(TSettingMask{TSettingIndex::si3});
    EXPECT_EQ(100, Bar->PreTrigger()->CenterX());
    EXPECT_TRUE(instrument->Written.empty());

    // Pre-samples no longer writable: the marker ends.
    instrument->SetWritable(false);
    // The bar looks again at what can be written only when the change is reported, so SetWritable
    // alone would leave the marker in place.
    instrument->Report(TSettingMask{TSettingIndex::si1});
    EXPECT_EQ(nullptr, Bar->PreTrigger());

    // A marker ends with its instrument.
    instrument->SetWritable(true);
    instrument->Report(TSettingMask{TSettingIndex::si1});
    // The marker has ended, so the test connects again to have one whose instrument it can take
    // away.
    Bar->ConnectPreTrigger(instrument->Self());
    ASSERT_NE(nullptr, Bar->PreTrigger());
    instrument.Reset();
    EXPECT_EQ(nullptr, Bar->PreTrigger());
}

TEST_F(TMinMaxScrollBarTest, DraggingTheMarkerWritesAtMostEveryFifthOfASecond)
{
    TComPtr<TFakeInstrument> instrument = NewInstrument(/*writable=*/true, 0.25);
    Bar->ConnectPreTrigger(instrument->Self());
    ASSERT_NE(nullptr, Bar->PreTrigger());
    const double l = 172;
    // The marker's centre is at 57, so it is caught one pixel off centre. That pixel is kept
    // during the drag: a move to 81 puts the centre at 80.
    Send(QEvent::MouseButtonPress, 58, 3);
    EXPECT_EQ(TWhichButton::wbPreTrigger, Bar->ButtonPressed());
    EXPECT_FALSE(Bar->IsUserManipulating());
    Send(QEvent::MouseMove, 81, 3);
    EXPECT_EQ(80, Bar->PreTrigger()->CenterX());
    // The first move wrote at time 0. The move at 150 ms comes too early to write, the one at 250
    // ms writes again, and the one at 300 ms has to wait for the release.
    Loop.AdvanceTime(150);
    Send(QEvent::MouseMove, 91, 3);
    Loop.AdvanceTime(100);
    Send(QEvent::MouseMove, 101, 3);
    Loop.AdvanceTime(50);
    Send(QEvent::MouseMove, 111, 3);
    Send(QEvent::MouseButtonRelease, 111, 3);
    ASSERT_EQ(3u, instrument->Written.size());
    // Centres 80, 100 and 110 less the track's start at 14. The centre at 90, which would be 76 /
    // 172, was never sent.
    EXPECT_NEAR(66 / l, instrument->Written[0], 1e-12);
    EXPECT_NEAR(86 / l, instrument->Written[1], 1e-12);
    EXPECT_NEAR(96 / l, instrument->Written[2], 1e-12);
    EXPECT_FALSE(Bar->PreTrigger()->Dragging());

    // Dropped where the instrument already stands: nothing more to write.
    Send(QEvent::MouseButtonPress, 111, 3);
    Send(QEvent::MouseButtonRelease, 111, 3);
    EXPECT_EQ(3u, instrument->Written.size());
}

TEST_F(TMinMaxScrollBarTest, RightClickMenusComeFromTheInstalledBuilders)
{
    // Without a marker no menu opens.
    RightClick(100, 5);
    EXPECT_FALSE(Bar->PopupMenu()->isVisible());

    TComPtr<TFakeInstrument> instrument = NewInstrument(/*writable=*/true, 0.25);
    Bar->ConnectPreTrigger(instrument->Self());
    // Shows that the menu is emptied before each opening: this entry must be gone afterwards.
    Bar->PopupMenu()->addAction(QStringLiteral("old"));
    Bar->OnPreTriggerPopup = TNotifyEvent(&Events, &TBarEvents::OnPopup);
    // Without builders: the marker's menu holds what the event adds, the track's stays shut.
    RightClick(57, 3);
    EXPECT_EQ(1, Events.Popups);
    ASSERT_EQ(1, Bar->PopupMenu()->actions().size());
    EXPECT_EQ(QStringLiteral("extra"), Bar->PopupMenu()->actions()[0]->text());
    // The menu opens without blocking, so it is still visible when RightClick returns and must be
    // hidden before the next click.
    Bar->PopupMenu()->hide();
    RightClick(150, 5);
    EXPECT_TRUE(Bar->PopupMenu()->actions().isEmpty());
    EXPECT_FALSE(Bar->PopupMenu()->isVisible());

    std::vector<std::pair<char, std::int32_t>> calls;
    // The letter records which builder ran, with a capital T for a trigger submenu. These builders
    // capture `calls`, a local of this test, by reference.
    TMinMaxScrollBar::SetMenuBuilders({[&](QMenu &menu, IInterface *, std::int32_t kind, bool sub) {
                                           EXPECT_TRUE(sub);
                                           calls.emplace_back('i', kind);
                                           menu.addAction(QStringLiteral("instrument"));
                                       },
                                       [&](QMenu &menu, ITrigger *, std::int32_t kind, bool sub) {
                                           calls.emplace_back(sub ? 'T' : 't', kind);
                                           menu.addAction(QStringLiteral("trigger"));
                                       }});
    RightClick(150, 5);
    // Over the track the instrument builder runs twice and the trigger builder once as a submenu.
    // Over the marker only the trigger builder runs, directly into the menu, and the popup event
    // adds the second entry.
    EXPECT_EQ((std::vector<std::pair<char, std::int32_t>>{{'i', 3}, {'i', 4}, {'T', 1}}), calls);
    EXPECT_EQ(3, Bar->PopupMenu()->actions().size());
    Bar->PopupMenu()->hide();
    calls.clear();
    RightClick(57, 3);
    EXPECT_EQ((std::vector<std::pair<char, std::int32_t>>{{'t', 1}}), calls);
    EXPECT_EQ(2, Bar->PopupMenu()->actions().size());
    Bar->PopupMenu()->hide();
    // The builders would otherwise outlive `calls` and be run by the next bar that opens a menu.
    TMinMaxScrollBar::SetMenuBuilders({});
}

TEST_F(TMinMaxScrollBarTest, ARightClickOpensOneMenuTheBarsOverItsMarkerAndTrack)
{
    TMinMaxScrollBar::SetMenuBuilders({[](QMenu &menu, IInterface *, std::int32_t, bool) {
                                           menu.addAction(QStringLiteral("instrument"));
                                       },
                                       [](QMenu &menu, ITrigger *, std::int32_t, bool) {
                                           menu.addAction(QStringLiteral("trigger"));
                                       }});
    struct TCase
    {
        const char *Name;
        bool Marker;
        std::int32_t X;
        std::int32_t Y;
        bool BarsMenu;
    };
    // The case without a marker has to come first, because nothing disconnects the instrument once
    // a case has connected it.
    const TCase cases[] = {
        {"the track without a marker", false, 150, 5, false},
        {"the marker", true, 57, 3, true},
        {"the track", true, 150, 5, true},
        {"the left arrow button", true, 3, 5, false},
    };
    TComPtr<TFakeInstrument> instrument = NewInstrument(/*writable=*/true, 0.25);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Marker) {
            Bar->ConnectPreTrigger(instrument->Self());
        }
        // Counted afresh for each case, so the check below sees this click alone.
        Parent.ContextMenus = 0;
        RightClick(c.X, c.Y);
        EXPECT_EQ(Bar->PopupMenu()->isVisible(), c.BarsMenu);
        EXPECT_EQ(Parent.ContextMenus, c.BarsMenu ? 0 : 1)
            << "the parent's menu opens where the bar has none, and only there";
        Bar->PopupMenu()->hide();
    }
    TMinMaxScrollBar::SetMenuBuilders({});
}

TEST_F(TMinMaxScrollBarTest, PrintsTheBarWithItsMarker)
{
    TComPtr<TFakeInstrument> instrument = NewInstrument(/*writable=*/true, 0.5);
    Bar->ConnectPreTrigger(instrument->Self());
    Bar->SetMinMax(0.25, 0.75);
    QImage image(120, 20, QImage::Format_RGB32);
    TCanvas canvas(image);
    // The pixels below show the use of the colours: white for the background, black for outlines
    // and grey for the fill. Positions follow 8 + v × 104, which puts the slider's left side at 34
    // and the marker at 60.
    Bar->PrintTo(canvas, {0, 0, 120, 20}, clWhite, clBlack, 0x808080);
    // Rows 2 .. 17 hold the bar; buttons of 8 pixels, track 8 .. 112 (l = 104).
    const auto at = [&](int x, int y) { return PixelToColor(image.pixel(x, y)); };
    EXPECT_EQ(clWhite, at(60, 0));
    EXPECT_EQ(clBlack, at(0, 5));     // the left button's outline
    EXPECT_EQ(clBlack, at(34, 12));   // the slider's left side at 8 + 26
    EXPECT_EQ(clWhite, at(60, 4));    // inside the marker's triangle at 8 + 52
    EXPECT_EQ(0x808080u, at(40, 14)); // the fill below
}

} // namespace
} // namespace kelvara
