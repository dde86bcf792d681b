/*
 * Drives the toolbar actions of the instrument and its first channel against the demonstration
 * scope. A test executes an action or changes a setting, advances the manual loop so that the
 * scope can work, and then compares settings, the enabled state and picture of the buttons, and
 * the usage traces. The loop must be advanced before a check that depends on measured blocks or a
 * finished stop. One test uses a fake channel in place of the scope, and another sends key events
 * through the key filter.
 */
#include "DemoScopeActionsFixture.h"
#include "ScopeActionFakes.h"
#include "common/TUsageStatistics.h"
#include "display/meters/MeterClassIDs.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "instruments/valid/TAutoSetup.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/instrument/InstrumentUIRegistration.h"
#include "ui/instrument/ScopeActionClasses.h"
#include "ui/instrument/SettingIndexNames.h"
#include "ui/instrument/TActionScopeAutoSetup.h"
#include "ui/instrument/TActionScopeDisconnectAll.h"
#include "ui/instrument/TActionScopeMeasureMode.h"
#include "ui/instrument/TCustomActionScopeStart.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// A meter as the registry would make it: a sink that takes any source.
class TTestMeter : public TCustomSink
{
protected:
    bool Compatible(ISource *) override { return true; }
};

class MeasuringActionsTest : public test::DemoScopeActionsFixture
{};

TEST_F(MeasuringActionsTest, StartStartsAndTheStopPictureStops)
{
    ExpectLook(Start(), true, 32);
    ExpectLook(OneShot(), true, 23);
    EXPECT_TRUE(Start().Execute());
    EXPECT_EQ(Value(Instrument(), ins::MeasureCount), -1);
    // A count of -1 measures on until stopped; meanwhile Start shows 33 instead of 32 and the
    // one-shot button is locked.
    ExpectLook(Start(), true, 33);
    ExpectLook(OneShot(), false, 23);
    Loop.AdvanceTime(1000);
    EXPECT_NE(Current(ins::MeasureCount), 0);

    EXPECT_TRUE(Start().Execute());
    EXPECT_EQ(Current(ins::MeasureCount), 0);
    Loop.AdvanceTime(1000);
    ExpectLook(Start(), true, 32);
    ExpectLook(OneShot(), true, 23);
    EXPECT_EQ(Traces(), (std::vector<WideString>{Prefix + u"Start", Prefix + u"Stop"}));
}

TEST_F(MeasuringActionsTest, OneMeasurementDisablesStartUntilItEnds)
{
    test::TRecordingSink *sink = Connect(0);
    EXPECT_TRUE(OneShot().Execute());
    EXPECT_EQ(Current(ins::MeasureCount), 1);
    // Both buttons show 33 now, but the roles are reversed: the one-shot action stays enabled and
    // Start is locked.
    ExpectLook(Start(), false, 33);
    ExpectLook(OneShot(), true, 33);
    // Leaves time for further blocks, so that exactly one entry shows the count of 1 being kept.
    Loop.AdvanceTime(5000);
    EXPECT_EQ(sink->Entries.size(), 1u);
    ExpectLook(Start(), true, 32);
    ExpectLook(OneShot(), true, 23);
    EXPECT_EQ(Traces(), std::vector<WideString>{Prefix + u"OneShot.Start"});
}

TEST_F(MeasuringActionsTest, BindingToAMeasuringInstrumentShowsItMeasuring)
{
    Scope->SetMeasureCount(-1);
    Loop.AdvanceTime(1000);
    // The list is made after the measurement began, so its actions missed the start and have to
    // read the state when they are bound.
    TOwnActionManager list(nullptr, Managers);
    CreateScopeActions(list, ScopeHold.Get());
    ExpectLook(Action<TActionScopeStart>(list, "TActionScopeStart"), true, 33);
    ExpectLook(Action<TActionScopeOneShot>(list, "TActionScopeOneShot"), false, 23);
    // Ends the measurement, which would otherwise still run when the fixture is taken down.
    Scope->SetRemainingMeasureCount(0);
}

TEST_F(MeasuringActionsTest, WithoutInstrumentEveryActionShows)
{
    TOwnActionManager scopeList(nullptr, Managers);
    TOwnActionManager channelList(nullptr, Managers);
    CreateScopeActions(scopeList, nullptr);
    CreateChannelActions(channelList, nullptr);
    std::vector<QString> names;
    for (TOwnActionManager *list : {&scopeList, &channelList}) {
        for (QObject *child : list->children()) {
            auto *action = dynamic_cast<TCustomActionScope *>(child);
            ASSERT_NE(action, nullptr);
            EXPECT_TRUE(action->isVisible()) << action->ClassName();
            names.push_back(action->objectName());
        }
    }
    // The children come in the order of creation, so this list fixes the order as well as the
    // names and has to be updated when an action is added or moved. Channel names carry Ch0_ even
    // without a channel.
    EXPECT_EQ(names,
              (std::vector<QString>{"TActionScopeStart",
                                    "TActionScopeOneShot",
                                    "TActionScopeAutoSetup",
                                    "TActionScopeMeasureMode",
                                    "TActionScopeSampleFrequencyDown",
                                    "TActionScopeSampleFrequencyUp",
                                    "TActionScopeDataSizeDown",
                                    "TActionScopeDataSizeUp",
                                    "TActionScopeTimeResolutionDown",
                                    "TActionScopeTimeResolutionUp",
                                    "TActionScopeTimePerDivDown",
                                    "TActionScopeTimePerDivUp",
                                    "TActionScopeResolutionDown",
                                    "TActionScopeResolutionUp",
                                    "TActionInstrumentConnectionTestEnable",
                                    "TActionInstrumentConnectionTestWindow",
                                    "Ch0_TActionScopeRangeDown",
                                    "Ch0_TActionScopeRangeUp",
                                    "Ch0_TActionScopeAutoRangingToggle",
                                    "Ch0_TActionScopeSafeGroundEnabledToggle",
                                    "Ch0_TActionScopeCouplingDC",
                                    "Ch0_TActionScopeCouplingAC",
                                    "Ch0_TActionScopeCouplingDCACToggle",
                                    "Ch0_TActionScopeDisconnectAll",
                                    "Ch0_TActionScopeCreateMeter",
                                    "Ch0_TActionChannelConnection",
                                    "Ch0_TActionScopeProbeGainInvert"}));
}

TEST_F(MeasuringActionsTest, AutoSetupWithCtrlKeepsFollowingTheSignal)
{
    auto &autoSetup = Action<TActionScopeAutoSetup>(ScopeList, "TActionScopeAutoSetup");
    // The set-up is tried in block mode, 2, with the channel switched on through setting 6; stream
    // mode, 1, disables it at the end of the test.
    ASSERT_EQ(Instrument().Put(ins::Mode, 2), S_OK);
    ASSERT_EQ(ChannelSettings(0).Put(TSettingIndex::si6, 1), S_OK);
    EXPECT_TRUE(autoSetup.isEnabled());
    EXPECT_EQ(autoSetup.ImageIndex, 2);
    EXPECT_EQ(autoSetup.AutoSetup().GetInstrument().Get(), Query<IInstrument>(ScopeHold).Get());
    // Replaces the query of the keyboard, so the result does not depend on a key held during the
    // run. Ctrl down gives Start(False) in the traces, Ctrl up gives Start(True) in the next test.
    autoSetup.CtrlDown = [] { return true; };
    int handlerRuns = 0;
    autoSetup.SetOnExecute([&handlerRuns](TJXAction &) { ++handlerRuns; });

    EXPECT_TRUE(autoSetup.Execute());
    EXPECT_EQ(handlerRuns, 1);
    EXPECT_TRUE(autoSetup.AutoSetup().Busy());
    EXPECT_TRUE(autoSetup.Checked());
    EXPECT_TRUE(autoSetup.isChecked());
    Loop.AdvanceTime(2000);
    // Without AutoStop the set-up keeps running.
    EXPECT_TRUE(autoSetup.AutoSetup().Busy());

    EXPECT_TRUE(autoSetup.Execute());
    EXPECT_FALSE(autoSetup.AutoSetup().Busy());
    EXPECT_FALSE(autoSetup.isChecked());
    EXPECT_EQ(
        Traces(),
        (std::vector<WideString>{Prefix + u"AutoSetup.Start(False)", Prefix + u"AutoSetup.Stop"}));
    Loop.AdvanceTime(1000);

    // Stream measuring leaves nothing to set up.
    ASSERT_EQ(Instrument().Put(ins::Mode, 1), S_OK);
    EXPECT_FALSE(autoSetup.isEnabled());
}

TEST_F(MeasuringActionsTest, AutoSetupFollowsItsSetUpWhenItEnds)
{
    auto &autoSetup = Action<TActionScopeAutoSetup>(ScopeList, "TActionScopeAutoSetup");
    autoSetup.CtrlDown = [] { return false; };
    ASSERT_EQ(ChannelSettings(0).Put(TSettingIndex::si6, 1), S_OK);
    // Without execute event the inherited execution answers false.
    EXPECT_FALSE(autoSetup.Execute());
    EXPECT_TRUE(autoSetup.isChecked());
    // Stopped through the set-up object and not the button, as when it ends by itself. The button
    // follows, and the traces hold no stop line because the action was not executed for it.
    autoSetup.AutoSetup().Stop();
    EXPECT_FALSE(autoSetup.isChecked());
    EXPECT_EQ(Traces(), std::vector<WideString>{Prefix + u"AutoSetup.Start(True)"});
}

TEST_F(MeasuringActionsTest, AutoSetupThatCannotStartLeavesTheButtonUp)
{
    auto &autoSetup = Action<TActionScopeAutoSetup>(ScopeList, "TActionScopeAutoSetup");
    autoSetup.CtrlDown = [] { return false; };
    for (std::int32_t c = 0; c < Scope->GetChannelCount(); ++c) {
        // With every channel off there is nothing to set up, so the start fails. The trace is
        // written all the same, which is why two presses leave two Start(True) lines.
        ASSERT_EQ(ChannelSettings(c).Put(TSettingIndex::si6, 0), S_OK);
    }
    autoSetup.Execute();
    EXPECT_FALSE(autoSetup.AutoSetup().Busy());
    EXPECT_FALSE(autoSetup.isChecked());
    // The next press tries again rather than stopping what does not run.
    autoSetup.Execute();
    EXPECT_EQ(Traces(),
              (std::vector<WideString>{Prefix + u"AutoSetup.Start(True)",
                                       Prefix + u"AutoSetup.Start(True)"}));
}

TEST_F(MeasuringActionsTest, MeasureModeSwitchesBetweenStreamAndBlock)
{
    auto &mode = Action<TActionScopeMeasureMode>(ScopeList, "TActionScopeMeasureMode");
    EXPECT_TRUE(mode.isVisible());
    ASSERT_EQ(Instrument().Put(ins::Mode, 1), S_OK);
    // Mode 1 is stream with picture 22 and mode 2 is block with picture 21. The picture shows the
    // present mode, and Execute switches to the other.
    EXPECT_EQ(mode.ImageIndex, 22);
    EXPECT_TRUE(mode.Execute());
    EXPECT_EQ(Value(Instrument(), ins::Mode), 2);
    EXPECT_EQ(mode.ImageIndex, 21);
    EXPECT_TRUE(mode.Execute());
    EXPECT_EQ(Value(Instrument(), ins::Mode), 1);
    EXPECT_EQ(Traces(),
              (std::vector<WideString>{Prefix + u"MeasureMode = Block",
                                       Prefix + u"MeasureMode = Stream"}));
}

TEST_F(MeasuringActionsTest, DisconnectAllLeavesTheChannelWithoutSinks)
{
    test::TRecordingSink *sink = Connect(0);
    MakeChannelActions();
    auto &disconnect =
        Action<TActionScopeDisconnectAll>(*ChannelList, "Ch0_TActionScopeDisconnectAll");
    EXPECT_TRUE(disconnect.isVisible());
    EXPECT_TRUE(disconnect.isEnabled());
    EXPECT_TRUE(disconnect.Execute());
    EXPECT_EQ(sink->GetSourceCount(), 0);
    // Trace texts count channels from 1 and object names from 0, so Ch1 here and Ch0_ above are
    // the same channel.
    EXPECT_EQ(Traces(), std::vector<WideString>{Prefix + u"Ch1.DisconnectAll"});
    // A switched-off channel has nothing to disconnect.
    ASSERT_EQ(ChannelSettings(0).Put(TSettingIndex::si6, 0), S_OK);
    EXPECT_FALSE(disconnect.isEnabled());
}

TEST_F(MeasuringActionsTest, CreateMeterConnectsANewMeterOfTheRegistry)
{
    // The registry has to know the meter class: with this entry the command is enabled, without it
    // the next test finds it disabled. The function builds a fresh meter on each call.
    GetAvailableSignals().AddLocalSignal(
        {CLSID_TSinkMeter,
         [] { return TComPtr<ISignal>(static_cast<TCustomSignal *>(CreateObject<TTestMeter>())); }},
        u"Meter",
        SignalTypeSink,
        -1);
    MakeChannelActions();
    auto &meter = Action<TActionScopeCreateMeter>(*ChannelList, "Ch0_TActionScopeCreateMeter");
    EXPECT_TRUE(meter.isVisible());
    ASSERT_TRUE(meter.isEnabled());
    EXPECT_TRUE(meter.Execute());
    ASSERT_EQ(GetActiveSignals().GetCount(), 1);
    const TComPtr<ISink> sink = Query<ISink>(GetActiveSignals().GetSignal(0));
    ASSERT_TRUE(sink);
    Sinks.push_back(sink);
    EXPECT_EQ(sink->GetSourceCount(), 1);
    // Two interface pointers to one object may differ, so the objects are compared by identity.
    EXPECT_EQ(Identity(sink->GetSource(0).Get()), Identity(Scope->GetChannel(0).Get()));
    EXPECT_EQ(Traces(), std::vector<WideString>{Prefix + u"Ch1.CreateMeter"});
}

TEST_F(MeasuringActionsTest, CreateMeterWithoutMeterClassIsDisabled)
{
    MakeChannelActions();
    auto &meter = Action<TActionScopeCreateMeter>(*ChannelList, "Ch0_TActionScopeCreateMeter");
    EXPECT_FALSE(meter.isEnabled());
}

TEST(CreateMeterRule, SwitchedOffChannelThatCannotBeSwitchedOnDisablesIt)
{
    // The function may return null here because the test asks about the command's state and
    // creates no meter.
    GetAvailableSignals().AddLocalSignal(
        {CLSID_TSinkMeter, [] { return TComPtr<ISignal>(); }}, u"Meter", SignalTypeSink, -1);
    TComPtr<test::TFakeChannel> channel(new test::TFakeChannel);
    // Setting 6 is the on switch and setting 1 the write mask, so the channel is off and nothing
    // can be written. Bit 6 set in the mask later makes the switch writable, and the command is
    // wanted although the channel is still off.
    channel->NextDevice.Values[6] = 0;
    channel->NextDevice.Values[1] = 0;
    TActionScopeCreateMeter meter;
    meter.SetScopeHW(channel.Get());
    // A channel that is no data source shows no meter command (and Qt disables what it
    // hides); the state asked for still follows the channel.
    EXPECT_FALSE(meter.isVisible());
    EXPECT_FALSE(meter.EnabledWanted());
    channel->NextDevice.Values[1] = static_cast<std::int64_t>(SettingBit(6));
    channel->Next->Changed(TSettingMask{TSettingIndex::si1});
    EXPECT_TRUE(meter.EnabledWanted());
    // No fixture cleans up after this test, so it removes its registry entry itself.
    FreeAvailableSignals();
}

// The letter short cuts run through the program's key route, but not out of a text field.
TEST_F(MeasuringActionsTest, LetterShortCutsLeaveTextFieldsAlone)
{
    test::TRecordingSink *sink = Connect(0);
    QWidget window;
    auto *field = new QLineEdit(&window);
    TOwnActionManagersKeyFilter filter(Managers);
    filter.SetMainWindow(&window);
    qApp->installEventFilter(&filter);
    // A key code such as Key_S is the capital letter, which becomes the text s. The override event
    // is sent first and starts as ignored, so that a receiver can claim the key before the
    // KeyPress follows.
    const auto press = [](QWidget &target, int key) {
        const QString text = QString(QChar(key)).toLower();
        QKeyEvent query(QEvent::ShortcutOverride, key, Qt::NoModifier, text);
        query.ignore();
        QApplication::sendEvent(&target, &query);
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&target, &event);
    };
    // QLineEdit accepts the override for printable keys, and the filter leaves the key to it: the
    // letter lands in the field and no command is traced.
    press(*field, Qt::Key_S);
    EXPECT_EQ(field->text(), "s");
    EXPECT_TRUE(Traces().empty());

    press(window, Qt::Key_S);
    EXPECT_EQ(Start().ImageIndex, 33);
    Loop.AdvanceTime(2000);
    press(window, Qt::Key_S);
    Loop.AdvanceTime(1000);
    EXPECT_EQ(Start().ImageIndex, 32);
    // Taken after the stop has run out, as the base for both later checks: no growth while
    // stopped, then exactly one more block from O.
    const std::size_t blocks = sink->Entries.size();
    EXPECT_GT(blocks, 0u);
    Loop.AdvanceTime(2000);
    EXPECT_EQ(sink->Entries.size(), blocks);

    // O while stopped: exactly one more block, then one shot is ready again.
    press(window, Qt::Key_O);
    Loop.AdvanceTime(5000);
    qApp->removeEventFilter(&filter);
    EXPECT_EQ(sink->Entries.size(), blocks + 1);
    ExpectLook(OneShot(), true, 23);
    EXPECT_EQ(
        Traces(),
        (std::vector<WideString>{Prefix + u"Start", Prefix + u"Stop", Prefix + u"OneShot.Start"}));
}

TEST_F(MeasuringActionsTest, PicturesAndShortCutsReachTheViews)
{
    EXPECT_EQ(Start().shortcut().toString(), "S");
    EXPECT_EQ(OneShot().shortcut().toString(), "O");
    // Q and Ctrl+Q both reach the automatic set-up while it is enabled.
    ASSERT_EQ(Instrument().Put(ins::Mode, 2), S_OK);
    EXPECT_TRUE(Managers.HasShortCut('Q'));
    EXPECT_TRUE(Managers.HasShortCut(ShortCutOf('Q', scCtrl)));
    // Stream mode disables the automatic set-up, and a disabled action gives up its letter, so Q
    // is no longer found.
    ASSERT_EQ(Instrument().Put(ins::Mode, 1), S_OK);
    EXPECT_FALSE(Managers.HasShortCut('Q'));

    int changes = 0;
    QObject::connect(&Start(), &QAction::changed, [&changes] { ++changes; });
    Start().Execute();
    // Qt views redraw a button on the changed signal, so without it they would go on showing the
    // old picture.
    EXPECT_GT(changes, 0);
    // The second press stops the measurement that the first one started.
    Start().Execute();
}

} // namespace
} // namespace kelvara
