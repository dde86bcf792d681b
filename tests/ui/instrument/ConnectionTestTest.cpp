/*
 * Tests the actions, channel indicator and tiled window of the connection test. The first tests
 * bind actions to fakes: a test writes a raw device value, calls Changed with that setting's bit
 * so that the action hears of it, and reads the action back. The window tests use a validated
 * instrument and a presenter in place of the modal loop, so Execute runs the test's script while
 * the window counts as open and returns after it. The last tests use the demonstration scope,
 * where scripted dialogs answer and shell requests and traces are recorded.
 */
#include "DemoScopeActionsFixture.h"
#include "common/RangeVariant.h"
#include "instruments/SettingsFakes.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/settings/TConTestChan.h"
#include "instruments/settings/TConTestIns.h"
#include "instruments/valid/TValidHW.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/RecordingShellService.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/QtColors.h"
#include "ui/base/QtTexts.h"
#include "ui/base/ModalWindows.h"
#include "ui/instrument/TCTFormShower.h"
#include "ui/instrument/TConnectionTestForm.h"
#include "ui/instrument/TCustomActionConnectionTest.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

namespace cti = contest_index;

// Bit n stands for setting n, so Bits(2) names setting 1, Bits(4) setting 2 and Bits(8) setting 3,
// the same indexes the tests use in Device.Values.
constexpr TSettingMask Bits(std::uint64_t bits)
{
    return TSettingMask::FromBits(bits);
}

// An instrument or channel that publishes nothing but its connection-test settings `I`,
// kept over a fake device on which every setting can be read and written.
template <class Settings, class I>
class TConnectionTested : public TInterfacedObject<IScopeHW>
{
public:
    TConnectionTested()
    {
        // Settings 0 and 1 are masks with one bit per setting, and -1 sets every bit. Clearing a
        // bit in Values[1] makes that setting unwritable.
        Device.Values[0] = -1;
        Device.Values[1] = -1;
    }
    // The tested interface is answered by the settings object itself, other requests by the base.
    // An action bound to this object therefore talks to Test, on which the tests call Changed.
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == I::IID) {
            return Test->QueryInterface(iid, obj);
        }
        return TInterfacedObject::QueryInterface(iid, obj);
    }
    TComPtr<ISettings> GetCurrent() override { return nullptr; }
    TComPtr<ISettings> GetNext() override { return nullptr; }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return nullptr; }

    // Device must be declared before Test, because the initialiser of Test calls it; it then also
    // outlives Test on destruction.
    test::TFakeDevice Device;
    TOwned<Settings> Test = Device.template MakeSettings<Settings>();
};
using TTestedInstrument = TConnectionTested<TConTestIns, IInstrumentConnectionTest>;
using TTestedChannel = TConnectionTested<TConTestChan, IChannelConnectionTest>;

// An object with no connection test at all.
class TUntested : public TConnectionTested<TConTestIns, IInterface>
{
public:
    // Goes past the redirect in TConnectionTested straight to the base, so the settings in Test
    // exist but cannot be reached by asking for an interface.
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        return TInterfacedObject::QueryInterface(iid, obj);
    }
};

class ConnectionTestActionsTest : public test::TextTablesFixture
{
protected:
    TComPtr<TTestedInstrument> Instrument{new TTestedInstrument()};
    TComPtr<TTestedChannel> Channel{new TTestedChannel()};
};

TEST_F(ConnectionTestActionsTest, EnableIsCheckedWhileTheIntervalIsNotZero)
{
    TActionInstrumentConnectionTestEnable enable;
    EXPECT_EQ(enable.ShortCut, ShortCutOf('C', scShift));
    EXPECT_EQ(enable.ImageIndex, 10);
    enable.SetScopeHW(Instrument.Get());
    EXPECT_TRUE(enable.isVisible());
    EXPECT_FALSE(enable.Checked());

    struct TCase
    {
        std::int64_t Interval;
        bool Checked;
        std::int64_t Written;
    };
    // Execute toggles between 0 and 1 and keeps no earlier interval: 0 becomes 1, 1 becomes 0, and
    // 7 also becomes 0.
    for (const TCase c : {TCase{0, false, 1}, TCase{1, true, 0}, TCase{7, true, 0}}) {
        SCOPED_TRACE(c.Interval);
        Instrument->Device.Values[2] = c.Interval;
        Instrument->Test->Changed(Bits(4));
        EXPECT_EQ(enable.Checked(), c.Checked);
        EXPECT_TRUE(enable.Execute());
        EXPECT_EQ(Instrument->Device.Values[2], c.Written);
    }

    // Enabled while the interval can be written; only a change of the mask decides.
    Instrument->Device.Values[1] = 0x10;
    // 0x10 has bit 2 clear, so the interval can no longer be written. The notice for the interval
    // does not make the action read the mask again; the notice for setting 1 does.
    Instrument->Test->Changed(Bits(4));
    EXPECT_TRUE(enable.isEnabled());
    Instrument->Test->Changed(Bits(2));
    EXPECT_FALSE(enable.isEnabled());
}

TEST_F(ConnectionTestActionsTest, ChannelIndicatorShowsTheState)
{
    TActionChannelConnection indicator;
    EXPECT_EQ(indicator.ShortCut, 0);
    struct TCase
    {
        std::int64_t Value;
        std::uint32_t Caption;
        bool Enabled;
        std::int32_t Image;
    };
    // An undefined state keeps the picture before it.
    const TCase cases[] = {
        {2, 0x1002A7, true, 12},
        {1, 0x1002A8, true, 9},
        {0, 0x100259, false, 9},
        {5, 0x100259, false, 9},
        {2, 0x1002A7, true, 12},
    };
    indicator.SetScopeHW(Channel.Get());
    // The rows run in order on one indicator. State 1 sets picture 9, then 0 and 5 disable the
    // action and keep 9; the closing 2 enables it and sets 12 again.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        Channel->Device.Values[3] = c.Value;
        Channel->Test->Changed(Bits(8));
        EXPECT_EQ(FromQString(indicator.text()), UITexts.GetItem(c.Caption));
        EXPECT_EQ(indicator.isEnabled(), c.Enabled);
        EXPECT_EQ(indicator.ImageIndex, c.Image);
    }
    // A failed read is undefined too.
    Channel->Device.RefuseGet.insert(3);
    // The last row left the indicator enabled with state 2 still in the device, so going disabled
    // here comes from the refused read.
    Channel->Test->Changed(Bits(8));
    EXPECT_FALSE(indicator.isEnabled());
}

TEST_F(ConnectionTestActionsTest, VisibleOnlyWithTheTestAndUnboundOnDestruction)
{
    const TComPtr<TUntested> untested(new TUntested());
    TActionInstrumentConnectionTestEnable enable;
    TActionInstrumentConnectionTestWindow window;
    TActionChannelConnection indicator;
    for (TCustomActionScope *action : {static_cast<TCustomActionScope *>(&enable),
                                       static_cast<TCustomActionScope *>(&window),
                                       static_cast<TCustomActionScope *>(&indicator)}) {
        SCOPED_TRACE(action->ClassName());
        action->SetScopeHW(untested.Get());
        EXPECT_FALSE(action->isVisible());
        (void)action->Execute();
        action->SetScopeHW(nullptr);
        EXPECT_TRUE(action->isVisible());
    }
    EXPECT_EQ(untested->Device.Log, std::vector<std::string>{});

    {
        TActionInstrumentConnectionTestWindow bound;
        bound.SetScopeHW(Instrument.Get());
        // Clearing the write mask first proves that the action was listening. The inner scope then
        // ends the action while the instrument lives on, so the later notice really tests the
        // unbinding.
        Instrument->Device.Values[1] = 0;
        Instrument->Test->Changed(Bits(2));
        EXPECT_FALSE(bound.isEnabled());
    }
    // The handler went with the action.
    Instrument->Test->Changed(TSettingMask::All());
}

// Counts the paint events of one widget.
class TPaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        Paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int Paints = 0;
};

TEST(ConnectionTestChannelFrameTest, RepaintsOnlyOnARealChange)
{
    TConnectionTestChannelFrame frame(nullptr);
    frame.show();
    // Lets the first paint of the shown frame happen before the counter is installed, or it would
    // be added to the first count.
    QApplication::processEvents();
    TPaintCounter counter;
    frame.installEventFilter(&counter);
    // Runs one change from a zeroed count and handles the pending events, because a requested
    // repaint waits in the event queue until then.
    const auto paintsAfter = [&](const std::function<void()> &change) {
        counter.Paints = 0;
        change();
        QApplication::processEvents();
        return counter.Paints;
    };
    EXPECT_EQ(paintsAfter([&] { frame.SetConnected(TTriState::tsTrue); }), 1);
    EXPECT_EQ(paintsAfter([&] { frame.SetConnected(TTriState::tsTrue); }), 0);
    EXPECT_EQ(paintsAfter([&] { frame.SetCaption(u"Ch1"); }), 1);
    EXPECT_EQ(paintsAfter([&] { frame.SetCaption(u"Ch1"); }), 0);
    frame.setEnabled(false);
    // Disabling a widget makes Qt repaint it, which is handled here so that the next count covers
    // SetConnected alone. A disabled frame stores the new state without painting.
    QApplication::processEvents();
    EXPECT_EQ(paintsAfter([&] { frame.SetConnected(TTriState::tsFalse); }), 0);
    EXPECT_EQ(frame.Connected(), TTriState::tsFalse);
    // The bold caption is a quarter of the painted width high.
    frame.resize(108, 100);
    QApplication::processEvents();
    // A quarter of the full 108 would be 27; the expected 25 comes from a painted width near 100,
    // narrower than the frame.
    EXPECT_EQ(frame.font().pixelSize(), 25);
    EXPECT_TRUE(frame.font().bold());
}

// A presenter that runs the test's script on the connection-test window instead of a modal
// loop and records the window's result.
class TScriptedConnectionTestWindows final : public TModalWindowPresenter
{
public:
    // Installs itself and keeps the presenter it replaced, which the destructor puts back. Such
    // objects must therefore be destroyed in the reverse order of their creation.
    TScriptedConnectionTestWindows()
        : FPrevious(SetModalWindowPresenter(this))
    {}
    ~TScriptedConnectionTestWindows() override { SetModalWindowPresenter(FPrevious); }
    TScriptedConnectionTestWindows(const TScriptedConnectionTestWindows &) = delete;
    TScriptedConnectionTestWindows &operator=(const TScriptedConnectionTestWindows &) = delete;

    // The script runs to its end before the result is read, since keys or done calls in it set
    // that result. A form of another type fails the test and skips the script.
    TModalResult ShowModal(QDialog &form) override
    {
        ++Shown;
        auto *window = dynamic_cast<TConnectionTestForm *>(&form);
        EXPECT_NE(window, nullptr);
        if (window && OnForm) {
            OnForm(*window);
        }
        Results.push_back(form.result());
        return form.result();
    }

    std::function<void(TConnectionTestForm &)> OnForm;
    int Shown = 0;
    std::vector<int> Results;

private:
    TModalWindowPresenter *FPrevious;
};

void Press(QWidget &target, int key, const QString &text)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &event);
}

// A validated instrument with two channels, the first of them with a connection test, and
// its window action.
class ConnectionTestWindowTest : public test::TextTablesFixture
{
protected:
    ConnectionTestWindowTest()
    {
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&Loop);
        // The test is present on the instrument and on Ch1, which is index 0 in ChannelObject.
        // Index 1 has none, so its tile is disabled and keeps the plain button colour.
        HW = CreateObject<TValidHW>(WideString(
            u"[Scope]\nChannelCount=2\nHasConnectionTest=1\n[Ch1]\nHasConnectionTest=1\n"));
        // Hold keeps the instrument alive; HW is a plain pointer that relies on this reference.
        Hold = HW->Self();
        Test = Query<IInstrumentConnectionTest>(Hold);
        Window = std::make_unique<TActionInstrumentConnectionTestWindow>();
        Window->SetScopeHW(Query<IScopeHW>(Hold).Get());
    }
    ~ConnectionTestWindowTest() override
    {
        // The action goes first, while the instrument it is bound to still exists, then the
        // interface references, and the loop is detached last.
        Window.reset();
        Test = nullptr;
        Hold = nullptr;
        SetCurrentMessageLoop(nullptr);
    }
    TConTestChanIndependent &ChannelTest(int c)
    {
        // Meant for index 0, the channel created with a connection test.
        return *static_cast<TValidChannel *>(HW->ChannelObject(c))->ConnectionTest();
    }
    static QColor PixelOf(TConnectionTestChannelFrame &frame)
    {
        const QRect box = frame.PaintBox();
        return frame.grab().toImage().pixelColor(box.left() + 8, box.top() + 8);
    }
    static bool HasPixel(TConnectionTestChannelFrame &frame, const QColor &colour)
    {
        const QImage image = frame.grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    }

    TManualMessageLoop Loop;
    TValidHW *HW = nullptr;
    TComPtr<IInterface> Hold;
    TComPtr<IInstrumentConnectionTest> Test;
    std::unique_ptr<TActionInstrumentConnectionTestWindow> Window;
    TScriptedConnectionTestWindows Presenter;
};

TEST_F(ConnectionTestWindowTest, TheTestRunsForTheWindowsTimeWhenItWasOff)
{
    struct TCase
    {
        std::int64_t Interval;
        bool AllChannels;
        int Key;
        QString Text;
    };
    const TCase cases[] = {
        {0, false, Qt::Key_C, "C"},
        {0, true, Qt::Key_C, "c"},
        {4, false, Qt::Key_Escape, "\x1b"},
    };
    // An interval of 0 is raised to 1 for as long as the window is open, while 4 stays 4 because
    // the test was already running. The all-channels setting is on meanwhile in each case, and
    // both settings have their old values afterwards.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString() + std::to_string(c.Interval));
        ASSERT_EQ(Test->Put(cti::Interval, c.Interval), S_OK);
        ASSERT_EQ(Test->Put(cti::AllChannels, c.AllChannels ? -1 : 0), S_OK);
        Presenter.OnForm = [&](TConnectionTestForm &form) {
            EXPECT_EQ(Test->GetTestInterval(), c.Interval == 0 ? 1 : c.Interval);
            EXPECT_TRUE(Test->GetTestAllChannels());
            EXPECT_TRUE(Window->Checked());
            Press(form, Qt::Key_X, "x");
            EXPECT_EQ(form.result(), 0) << "other keys leave the window open";
            Press(form, c.Key, c.Text);
        };
        EXPECT_TRUE(Window->Execute());
        EXPECT_EQ(Presenter.Results.back(), mrCancel);
        EXPECT_EQ(Test->GetTestInterval(), c.Interval);
        EXPECT_EQ(Test->GetTestAllChannels(), c.AllChannels);
        // In the third case the interval is still 4 here, so the check mark follows the window and
        // not the interval.
        EXPECT_FALSE(Window->Checked());
    }
    EXPECT_EQ(Presenter.Shown, 3);
}

TEST_F(ConnectionTestWindowTest, TilesShowEachChannelAndFollowItsState)
{
    ChannelTest(0).SetConnectionState(TTriState::tsTrue);
    Presenter.OnForm = [&](TConnectionTestForm &form) {
        EXPECT_EQ(form.windowTitle(),
                  ToQString(u"Connection test - " + HW->GetName(0, TNameFlags::FromBits(3))));
        ASSERT_EQ(form.GetChannelCount(), 2);
        EXPECT_EQ(form.width(), 2 * form.height()) << "square tiles";
        for (int i = 0; i < 2; ++i) {
            TConnectionTestChannelFrame &frame = *form.Frame(i);
            EXPECT_EQ(frame.objectName(), QString("Frame%1").arg(i));
            EXPECT_EQ(frame.geometry(), QRect(i * form.height(), 0, form.height(), form.height()));
            EXPECT_EQ(form.GetCaptions(i),
                      HW->ChannelObject(i)->GetName(0, TNameFlags::FromBits(11)));
        }
        TConnectionTestChannelFrame &first = *form.Frame(0);
        EXPECT_TRUE(form.GetChannelEnabled(0));
        EXPECT_FALSE(form.GetChannelEnabled(1));
        EXPECT_EQ(PixelOf(first), QColor(0, 255, 0));
        EXPECT_TRUE(HasPixel(first, QColor(0, 128, 0))) << "green caption";
        ChannelTest(0).SetConnectionState(TTriState::tsFalse);
        EXPECT_EQ(form.GetConnected(0), TTriState::tsFalse);
        EXPECT_EQ(PixelOf(first), QColor(255, 0, 0));
        EXPECT_TRUE(HasPixel(first, QColor(128, 0, 0))) << "maroon caption";
        EXPECT_EQ(PixelOf(*form.Frame(1)), ToQColor(clBtnFace));

        // A shown window shares its width among the tiles.
        form.show();
        // 300 pixels over two tiles give 150 each, with the second starting at x 150, so at a
        // height of 100 the tiles are no longer square.
        form.resize(300, 100);
        QApplication::processEvents();
        EXPECT_EQ(first.width(), 150);
        EXPECT_EQ(form.Frame(1)->x(), 150);
        form.done(mrCancel);
    };
    EXPECT_TRUE(Window->Execute());
    EXPECT_EQ(Presenter.Shown, 1);
}

TEST_F(ConnectionTestWindowTest, TheInstrumentGoingAwayEndsTheRunAndTouchesNothing)
{
    test::TChangeLog changes;
    Test->AddChangeHandler(changes.Handler());
    Presenter.OnForm = [&](TConnectionTestForm &) {
        // Opening the window has already changed settings, so the masks up to here are dropped and
        // the list covers the time from Hide on.
        changes.Masks.clear();
        Query<IHide>(Hold)->Hide();
    };
    EXPECT_TRUE(Window->Execute());
    // The script does not close the form, so the result 3 comes from the window's own reaction to
    // Hide.
    EXPECT_EQ(Presenter.Results, std::vector<int>{3});
    // Only the all-channels setting went back; the interval stays as the window set it.
    for (const std::uint64_t mask : changes.Masks) {
        EXPECT_EQ(mask & 4, 0u);
    }
    EXPECT_EQ(Test->GetTestInterval(), 1);
    EXPECT_FALSE(Test->GetTestAllChannels());
    EXPECT_TRUE(Window->Checked());
    // The log is a local while Test lives in the fixture, so the handler has to be taken off
    // before the log goes.
    Test->RemoveChangeHandler(changes.Handler());
    ChannelTest(0).SetConnectionState(TTriState::tsTrue);
}

// The dock bar goes with its instrument while the window is open: the action that opened
// the window is freed under its own run, which then touches nothing of it.
TEST_F(ConnectionTestWindowTest, TheActionMayGoWithTheInstrumentWhileItsWindowIsOpen)
{
    Presenter.OnForm = [&](TConnectionTestForm &) {
        Query<IHide>(Hold)->Hide();
        Window.reset();
    };
    // Called through trigger, so the action is deleted beneath Qt's own call as well as beneath
    // its own run. The checks below read Test and Presenter, which belong to the fixture and
    // outlive the action.
    Window->trigger();
    EXPECT_EQ(Presenter.Results, std::vector<int>{3});
    EXPECT_EQ(Window, nullptr);
    EXPECT_EQ(Test->GetTestInterval(), 1);
    EXPECT_FALSE(Test->GetTestAllChannels());
}

// The demonstration oscilloscope, whose connection-test commands ask instead of testing.
class DemoConnectionTestTest : public test::DemoScopeActionsFixture
{
protected:
    TCustomActionScope &Command(const char *name)
    {
        return Action<TCustomActionScope>(ScopeList, name);
    }

    testing::TScriptedDialogs Dialogs;
    testing::TShellServiceScope Shell;
};

TEST_F(DemoConnectionTestTest, BothCommandsAskWhetherToReadAboutTheTest)
{
    TCustomActionScope &enable = Command("TActionInstrumentConnectionTestEnable");
    TCustomActionScope &window = Command("TActionInstrumentConnectionTestWindow");
    for (TCustomActionScope *action : {&enable, &window}) {
        EXPECT_TRUE(action->isVisible());
        EXPECT_TRUE(action->isEnabled());
    }
    const TComPtr<IInstrumentConnectionTest> test = Query<IInstrumentConnectionTest>(ScopeHold);
    const std::int32_t interval = test->GetTestInterval();

    // Answers are used in the order of the questions: No for the enable action, Yes for the window
    // action. The traces record them as False and True, and the single shell request belongs to
    // the Yes.
    Dialogs.Answers = {{mrNo}, {mrYes}};
    EXPECT_TRUE(enable.Execute());
    EXPECT_TRUE(window.Execute());
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    for (const TMessageBoxRequest &message : Dialogs.Messages) {
        EXPECT_EQ(message.Text, UITexts.GetItem(0x100403));
        EXPECT_EQ(message.DlgType, TMsgDlgType::mtInformation);
        EXPECT_EQ(message.Buttons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
    }
    EXPECT_FALSE(enable.Checked());
    EXPECT_FALSE(window.Checked());
    EXPECT_EQ(test->GetTestInterval(), interval);
    const std::vector<WideString> traces = Traces();
    ASSERT_EQ(traces.size(), 3u);
    EXPECT_EQ(traces[0], u"ShowViewConnectionTestVideo(False)");
    EXPECT_EQ(traces[1], u"ShowViewConnectionTestVideo(True)");
    ASSERT_EQ(Shell.Service().Requests.size(), 1u);
    const std::string &request = Shell.Service().Requests[0];
    EXPECT_EQ(request.rfind("open file:///", 0), 0u) << request;
    EXPECT_TRUE(request.ends_with("/help/connection-test.html")) << request;
}

TEST_F(DemoConnectionTestTest, CThroughTheKeyRouteAsksAndTheDemoGoesOnMeasuring)
{
    Scope->SetMeasureCount(-1);
    Loop.AdvanceTime(1000);
    QWidget mainWindow;
    TOwnActionManagersKeyFilter filter(Managers);
    filter.SetMainWindow(&mainWindow);
    qApp->installEventFilter(&filter);
    // Mimics Qt, which offers a key as ShortcutOverride before it sends the KeyPress. A new key
    // event starts out accepted, so it is set to ignored first and an acceptance then comes from a
    // receiver.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString &text) {
        QKeyEvent query(QEvent::ShortcutOverride, key, modifiers, text);
        query.ignore();
        QApplication::sendEvent(&mainWindow, &query);
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&mainWindow, &event);
    };
    Dialogs.Answers = {{mrNo}, {mrNo}};
    press(Qt::Key_C, Qt::NoModifier, "c");
    press(Qt::Key_C, Qt::ShiftModifier, "C");
    qApp->removeEventFilter(&filter);
    EXPECT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_TRUE(Shell.Service().Requests.empty());
    EXPECT_FALSE(Command("TActionInstrumentConnectionTestWindow").Checked());
    Loop.AdvanceTime(1000);
    EXPECT_NE(Current(instrument_index::MeasureCount), 0);
}

} // namespace
} // namespace kelvara
