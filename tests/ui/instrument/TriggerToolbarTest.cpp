/*
 * Tests the toolbar commands and items of a trigger: what the factories create, what the commands
 * write, and how buttons, labels and the knob follow the settings. Commands and items can exist
 * without a trigger; once bound to one they read its next settings, write to them on use and
 * refresh on change notices. Channel commands run against the base fixture's demonstration scope
 * or a fake marker trigger, system commands mostly against TFakeTriggerSystem. The fakes keep
 * their settings in an array indexed by setting number, which the tests preset, alter and read
 * directly.
 */
#include "DemoScopeActionsFixture.h"
#include "common/ShortCutRoutines.h"
#include "common/StringRoutines.h"
#include "foundation/TCustomObjectAttachment.h"
#include "foundation/TInterfacedHideObject.h"
#include "instruments/SettingsFakes.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "ui/base/ActionImages.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TFormAttachement.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TTBOwnMenuItem.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/instrument/TCustomActionTrigger.h"
#include "ui/instrument/TSpinButton.h"
#include "ui/instrument/TriggerActionClasses.h"
#include "ui/instrument/TriggerKindImages.h"
#include "ui/instrument/TriggerPropertiesForms.h"
#include "ui/instrument/TriggerToolbarItems.h"
#include "ui/instrument/core/MarkerTriggerFake.h"
#include "ui/instrument/core/TTriggerTimeOutMemory.h"
#include "ui/instrument/core/TriggerToolbarRules.h"

#include <QApplication>
#include <QLabel>
#include <QWheelEvent>

#include <functional>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TFakeDevice;

constexpr std::int64_t Second = TimeOutSecond;

// Next instrument-trigger settings that report each write as a change, as a device does.
class TNotifyingSystemSettings : public TInstrumentTriggerSettings
{
public:
    using TInstrumentTriggerSettings::TInstrumentTriggerSettings;
    // Notifies after the base has written, so a listener that reads the setting back gets the new
    // value. The notice goes out whatever the result, even for a failed write.
    [[nodiscard]] HRESULT Put(TSettingIndex setting, std::int64_t value) override
    {
        const HRESULT result = TInstrumentTriggerSettings::Put(setting, value);
        Changed(TSettingMask{setting});
        return result;
    }
};

// An instrument's trigger system with hide points over a fake device: pre-trigger one
// half, time-out 1 s, channel 1 as source.
class TFakeTriggerSystem : public TInterfaced<TInterfacedHideObject, IInstrumentTrigger>
{
public:
    TFakeTriggerSystem()
    {
        // Sets every bit of settings 0 and 1. Setting 1 holds one bit for each writable setting,
        // so all are writable here; a test makes one read-only by clearing its bit.
        Device.Values[0] = Device.Values[1] = -1;
        Device.Values[3] = FullRatio / 2;
        Device.Values[5] = Second;
        Device.Values[6] = 1;
    }
    TFakeDevice Device;
    // Declared after Device and so destroyed before it, because the settings are made by the
    // device.
    TOwned<TNotifyingSystemSettings> Next;

    void MakeSettings() { Next = Device.MakeSettings<TNotifyingSystemSettings>(); }
    TComPtr<ISettings> GetCurrent() override { return nullptr; }
    // The settings are made at the first request and then kept, so each caller gets the same
    // object and a listener on it hears writes made through another caller. A test that changes
    // what the device supports does so before that first request.
    TComPtr<ISettings> GetNext() override
    {
        if (!Next) {
            MakeSettings();
        }
        return TComPtr<ISettings>(static_cast<IInstrumentTriggerSettings *>(Next.get()));
    }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return nullptr; }
    TComPtr<IInstrumentTriggerSettings> GetCurrentTriggerSettings() override { return nullptr; }
    TComPtr<IInstrumentTriggerSettings> GetNextTriggerSettings() override
    {
        return Query<IInstrumentTriggerSettings>(GetNext().Get());
    }
};

// Keeps the order of the list, so comparing the result checks the order of the items as well as
// their names.
std::vector<std::string> Names(const QList<QAction *> &actions)
{
    std::vector<std::string> names;
    for (const QAction *action : actions) {
        names.push_back(action->objectName().toStdString());
    }
    return names;
}

class TriggerToolbarTest : public test::DemoScopeActionsFixture
{
protected:
    TriggerToolbarTest() { InitializeGlobalImages(); }
    // Windows still open go before the attachments and images they may use. topLevelWidgets
    // returns a list of its own, so deleting a window does not disturb the loop. The base fixture
    // is taken down after this body.
    ~TriggerToolbarTest() override
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (dynamic_cast<TCustomTriggerForm *>(window) != nullptr) {
                delete window;
            }
        }
        FreeObjectAttachments();
        FreeTriggerKindImages();
        FinalizeGlobalImages();
    }

    // Looks an object up by type and object name; findChild also searches nested children. The
    // name goes into the failure message to tell which one was missing.
    template <class T>
    static T &Find(QObject &list, const char *name)
    {
        auto *found = list.findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    TOwnActionManager List{nullptr, Managers};
};

TEST_F(TriggerToolbarTest, TheFactoriesMakeEveryCommandNamedWithItsShortCut)
{
    CreateTriggerActions(List, nullptr);
    EXPECT_EQ(Names(List.findChildren<QAction *>()),
              (std::vector<std::string>{"TActionTriggerForce",
                                        "TActionTriggerPreSamplesDown",
                                        "TActionTriggerPreSamplesUp",
                                        "TActionTriggerTimeOut0",
                                        "TActionTriggerTimeOut1",
                                        "TActionTriggerTimeOutInf",
                                        "TActionTriggerProperties"}));
    for (const QAction *action : List.findChildren<QAction *>()) {
        EXPECT_TRUE(action->isVisible()) << action->objectName().toStdString();
    }
    const auto shortCut = [](QObject &list, const char *name) {
        return Find<TCustomActionTrigger>(list, name).ShortCut;
    };
    EXPECT_EQ(shortCut(List, "TActionTriggerForce"), TextToShortCut(u"Space"));
    EXPECT_EQ(shortCut(List, "TActionTriggerPreSamplesUp"), TextToShortCut(u"Shift+Right"));
    EXPECT_EQ(shortCut(List, "TActionTriggerTimeOutInf"), TextToShortCut(u"W"));

    struct Case
    {
        IInterface *Trigger;
        const char *Prefix;
        std::u16string Level;
        std::u16string Hysteresis;
        std::u16string Source;
    };
    const TComPtr<IChannel> first = Scope->GetChannel(0);
    const TComPtr<IChannel> second = Scope->GetChannel(1);
    // The first channel shares the level and hysteresis keys of commands without a channel, and
    // the second adds Ctrl. The source key ends in the channel number counted from one, so index 1
    // gives Ctrl+Alt+2, while the name prefix counts from zero.
    const std::vector<Case> cases{{nullptr, "", u"F7", u"[", u""},
                                  {first.Get(), "Ch0_", u"F7", u"[", u"Alt+1"},
                                  {second.Get(), "Ch1_", u"Ctrl+F7", u"Ctrl+[", u"Ctrl+Alt+2"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Prefix);
        // A new manager for each case, so the list of names holds only this case's commands.
        TOwnActionManager channel{nullptr, Managers};
        CreateChannelTriggerActions(channel, c.Trigger);
        const std::string p = c.Prefix;
        EXPECT_EQ(Names(channel.findChildren<QAction *>()),
                  (std::vector<std::string>{p + "TActionTriggerLevelDown",
                                            p + "TActionTriggerLevelUp",
                                            p + "TActionTriggerHysteresisDown",
                                            p + "TActionTriggerHysteresisUp",
                                            p + "TActionTriggerSource",
                                            p + "TActionTriggerProperties"}));
        EXPECT_EQ(shortCut(channel, (p + "TActionTriggerLevelDown").c_str()),
                  TextToShortCut(c.Level));
        EXPECT_EQ(shortCut(channel, (p + "TActionTriggerHysteresisDown").c_str()),
                  TextToShortCut(c.Hysteresis));
        EXPECT_EQ(shortCut(channel, (p + "TActionTriggerSource").c_str()),
                  TextToShortCut(c.Source));
        EXPECT_TRUE(Find<QAction>(channel, (p + "TActionTriggerSource").c_str()).isVisible());
    }
}

TEST_F(TriggerToolbarTest, LevelStepsWriteWholeStepsAndStopAtTheEnds)
{
    const TComPtr<test::TFakeMarkerTrigger> trigger{CreateObject<test::TFakeMarkerTrigger>()};
    TActionTriggerLevelDown down;
    TActionTriggerLevelUp up;
    // Setting 11 is the level. It is put at the lower end before binding, so Down must be disabled
    // as soon as it has its trigger.
    trigger->Device.Values[11] = 0;
    down.SetTrigger(trigger.Get());
    up.SetTrigger(trigger.Get());
    EXPECT_FALSE(down.isEnabled());
    EXPECT_TRUE(up.isEnabled());

    (void)trigger->Next->Put(channel_trigger_index::Level,
                             static_cast<std::int64_t>(0.99 * test::Fine));
    // The last whole step lies 16 units below FullRatio. The first press lands there and leaves Up
    // enabled; the second covers the remainder to FullRatio, and only then is Up disabled.
    up.Execute();
    EXPECT_EQ(trigger->Device.Values[11], FullRatio - 16);
    EXPECT_TRUE(up.isEnabled());
    up.Execute();
    EXPECT_EQ(trigger->Device.Values[11], FullRatio);
    EXPECT_FALSE(up.isEnabled());

    (void)trigger->Next->Put(channel_trigger_index::Level, FullRatio / 2 + 50);
    // The level goes to a whole multiple of the step, not down by one step from where it was: from
    // 50 units above the half it lands on exactly 19 steps, and the odd units are gone.
    down.Execute();
    EXPECT_EQ(trigger->Device.Values[11], 19 * LevelStep);
    EXPECT_TRUE(down.isEnabled());
}

TEST_F(TriggerToolbarTest, ChannelCommandsActOnTheDemonstrationChannelAndTrace)
{
    TOwnActionManager channel{nullptr, Managers};
    CreateChannelTriggerActions(channel, Scope->GetChannel(0).Get());
    const TComPtr<IChannelTrigger> trigger = Query<IChannelTrigger>(Scope->GetChannel(0).Get());
    const TComPtr<IChannelTriggerSettings> next = trigger->GetNextTriggerSettings();
    std::int64_t before = 0;
    ASSERT_GE(next->Get(channel_trigger_index::Level, before), 0);
    auto &down = Find<TActionTriggerLevelDown>(channel, "Ch0_TActionTriggerLevelDown");
    down.Execute();
    std::int64_t after = 0;
    ASSERT_GE(next->Get(channel_trigger_index::Level, after), 0);
    EXPECT_EQ(after, PercentageStep(before, LevelStep, false));
    ASSERT_FALSE(Traces().empty());
    EXPECT_TRUE(Traces().back().starts_with(u"InstrumentToolbar."));
    EXPECT_TRUE(Traces().back().ends_with(u".Trigger.Level1Down"));

    auto &source = Find<TActionTriggerSource>(channel, "Ch0_TActionTriggerSource");
    // The channel's starting state is not assumed. The command must turn over whatever it finds,
    // and the trace names the new state, so a channel that was in use gives Used = False.
    const bool used = next->GetUsed();
    EXPECT_EQ(source.Checked(), used);
    source.Execute();
    EXPECT_EQ(next->GetUsed(), !used);
    EXPECT_EQ(source.Checked(), !used);
    EXPECT_TRUE(Traces().back().ends_with(used ? u"Trigger.Used = False" : u"Trigger.Used = True"));
}

TEST_F(TriggerToolbarTest, TheTimeOutButtonsShareTheRememberedTimeOut)
{
    const TComPtr<TFakeTriggerSystem> system{CreateObject<TFakeTriggerSystem>()};
    TActionTriggerTimeOut0 zero;
    TActionTriggerTimeOut1 one;
    TActionTriggerTimeOutInf infinite;
    for (TCustomActionTrigger *action :
         std::initializer_list<TCustomActionTrigger *>{&zero, &one, &infinite}) {
        action->SetTrigger(system.Get());
    }
    EXPECT_TRUE(one.Checked());
    EXPECT_FALSE(zero.Checked());

    // Setting 5 is the time-out and starts at one second, so this button is checked. Pressing it
    // while checked stores that second as the backup and writes 0; pressing it again brings the
    // second back.
    one.Execute();
    EXPECT_EQ(system->Device.Values[5], 0);
    EXPECT_EQ(TriggerTimeOutMemoryFor(system.Get()).BackupTimeOut, Second);
    EXPECT_TRUE(zero.Checked());
    one.Execute();
    EXPECT_EQ(system->Device.Values[5], Second);
    // An infinite time-out is stored as a negative value whose size is still the remembered time:
    // this press gives -Second, and the next one turns it back into Second.
    infinite.Execute();
    EXPECT_EQ(system->Device.Values[5], -Second);
    EXPECT_TRUE(infinite.Checked());
    infinite.Execute();
    EXPECT_EQ(system->Device.Values[5], Second);

    // The memory goes with its trigger; the buttons find a new one.
    ASSERT_NE(FindTriggerTimeOutMemory(system.Get()), nullptr);
    // Hiding drops the memory although `system` still holds a reference to the trigger. The
    // time-out is one second again by now, so the next press writes 0 just as the first one did.
    system->Hide();
    EXPECT_EQ(FindTriggerTimeOutMemory(system.Get()), nullptr);
    one.Execute();
    EXPECT_EQ(system->Device.Values[5], 0);
}

TEST_F(TriggerToolbarTest, TheForceAndPreTriggerCommandsWriteTheirSettings)
{
    const TComPtr<TFakeTriggerSystem> system{CreateObject<TFakeTriggerSystem>()};
    TActionTriggerForce force;
    TActionTriggerPreSamplesUp up;
    force.SetTrigger(system.Get());
    up.SetTrigger(system.Get());
    // The comparison below takes in the whole log, so accesses made while binding have to be
    // cleared first.
    system->Device.Log.clear();
    force.Execute();
    EXPECT_EQ(system->Device.Log, std::vector<std::string>{"put 13=0"});
    // The fake starts at one half, which counts as the tenth step, so one press gives the
    // eleventh.
    up.Execute();
    EXPECT_EQ(system->Device.Values[3], 11 * PreSamplesStep);

    // A trigger that cannot force hides the button.
    const TComPtr<TFakeTriggerSystem> other{CreateObject<TFakeTriggerSystem>()};
    // Takes bit 13, the force setting, out of the set the device supports. This happens before the
    // settings are first requested, as the fake makes them only once.
    other->Device.NativeSet = TSettingMask::FromBits(~SettingBit(13));
    TActionTriggerForce hidden;
    hidden.SetTrigger(other.Get());
    EXPECT_FALSE(hidden.isVisible());
}

TEST_F(TriggerToolbarTest, TheTriggerWindowCommandTogglesTheWindowAndIsCheckedWhileItIsOpen)
{
    TOwnActionManager channel{nullptr, Managers};
    CreateChannelTriggerActions(channel, Scope->GetChannel(0).Get());
    auto &window = Find<TActionTriggerProperties>(channel, "Ch0_TActionTriggerProperties");
    CreateTriggerActions(List, ScopeHold.Get());
    auto &system = Find<TActionTriggerProperties>(List, "TActionTriggerProperties");
    EXPECT_FALSE(window.Checked());
    const TComPtr<IChannelTrigger> trigger = Query<IChannelTrigger>(Scope->GetChannel(0).Get());

    // Pressed as its button, its menu entries and its short cut press it, which turn the
    // check mark over before the command runs: each press opens a closed window and closes
    // an open one, and the check mark shows the window.
    TTBOwnMenuItem menu;
    QAction *entry = menu.AddSubAction(&window);
    const std::function<void()> presses[] = {[&] { window.trigger(); }, [&] { entry->trigger(); }};
    for (const std::function<void()> &press : presses) {
        press();
        QWidget *opened = FindTriggerPropertiesForm(trigger.Get());
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(window.Checked());
        EXPECT_TRUE(entry->isChecked());
        // Windows are kept per trigger, so the channel's window must not check the command bound
        // to the whole scope.
        EXPECT_FALSE(system.Checked());
        press();
        EXPECT_EQ(FindTriggerPropertiesForm(trigger.Get()), nullptr)
            << "the second press did not close the window";
        EXPECT_FALSE(window.Checked());
        EXPECT_FALSE(entry->isChecked());
        // Closing takes the window out of the lookup at once but leaves the widget to a queued
        // deletion, so `opened` can still be used here. The deletion itself must not change the
        // check mark either.
        QCoreApplication::sendPostedEvents(opened, QEvent::DeferredDelete);
        EXPECT_FALSE(window.Checked());
    }

    // Closed by other means.
    EXPECT_TRUE(window.Execute());
    QWidget *open = FindTriggerPropertiesForm(trigger.Get());
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(window.Checked());
    EXPECT_TRUE(CloseTriggerPropertiesForm(trigger.Get()));
    QCoreApplication::sendPostedEvents(open, QEvent::DeferredDelete);
    EXPECT_FALSE(window.Checked());

    EXPECT_TRUE(system.Execute());
    EXPECT_TRUE(system.Checked());
    QWidget *systemWindow = FindTriggerPropertiesForm(ScopeHold.Get());
    EXPECT_TRUE(system.Execute());
    QCoreApplication::sendPostedEvents(systemWindow, QEvent::DeferredDelete);
    EXPECT_FALSE(system.Checked());
    EXPECT_EQ(FindTriggerPropertiesForm(ScopeHold.Get()), nullptr);

    TActionTriggerProperties unbound;
    EXPECT_FALSE(unbound.Execute());
}

TEST_F(TriggerToolbarTest, TheItemsShowTheirPlaceholdersAndThenTheTrigger)
{
    TToolbarItemStore holder;
    CreateTriggerUIItems(holder, nullptr);
    EXPECT_EQ(Names(holder.actions()),
              (std::vector<std::string>{"TItemTriggerPanelTimeOutSrc",
                                        "TItemTriggerLabelPresamplesValueOnly",
                                        "TItemTriggerLabelPresamples",
                                        "TItemTriggerLabelTimeOut",
                                        "TItemTriggerLabelSource",
                                        "TItemTriggerPreSamplesKnob"}));
    for (const QAction *item : holder.actions()) {
        EXPECT_TRUE(item->isVisible()) << item->objectName().toStdString();
    }
    const auto caption = [&](const char *name) {
        return Find<TCustomLabelItemScopeBase>(holder, name).Caption();
    };
    EXPECT_EQ(caption("TItemTriggerLabelPresamplesValueOnly"), u"50 %");
    EXPECT_EQ(caption("TItemTriggerLabelTimeOut"), u"100 ms");
    EXPECT_EQ(caption("TItemTriggerLabelSource"), u"Trigger:\n\rCh1");
    auto &panel = Find<TItemTriggerPanelTimeOutSrc>(holder, "TItemTriggerPanelTimeOutSrc");
    EXPECT_EQ(panel.Label(0).text(), QStringLiteral("Time-out: 100ms"));
    // For a channel the factory makes no items, so the store stays empty.
    TToolbarItemStore none;
    CreateChannelTriggerUIItems(none, Scope->GetChannel(0).Get());
    EXPECT_TRUE(none.actions().isEmpty());

    const TComPtr<TFakeTriggerSystem> system{CreateObject<TFakeTriggerSystem>()};
    // Both values are set before binding, so the items must read them at that moment: an eighth
    // shows as 12.5 % and a negative time-out as Infinite.
    system->Device.Values[3] = FullRatio / 8;
    system->Device.Values[5] = -Second;
    for (QAction *item : holder.actions()) {
        BindTriggerItem(*item, system.Get());
    }
    EXPECT_EQ(caption("TItemTriggerLabelPresamplesValueOnly"), u"12.5 %");
    EXPECT_EQ(caption("TItemTriggerLabelPresamples"), u"Pre-trigger:\n\r12.5 %");
    EXPECT_EQ(caption("TItemTriggerLabelTimeOut"), u"Infinite");
    EXPECT_EQ(Find<TCustomLabelItemScopeBase>(holder, "TItemTriggerLabelTimeOut").Hint(),
              u"Time-out: Infinite");
    EXPECT_EQ(panel.Label(0).text(), QStringLiteral("Time-out: Infinite"));
    auto &knob = Find<TItemTriggerPreSamplesKnob>(holder, "TItemTriggerPreSamplesKnob");
    EXPECT_EQ(knob.Knob().Value(), 0.125);

    // The knob writes the nearest whole unit; the settings' change moves it back.
    system->Device.Log.clear();
    knob.Knob().SetValue(0.3);
    EXPECT_EQ(system->Device.Values[3],
              static_cast<std::int64_t>(std::nearbyint(0.3 * static_cast<double>(FullRatio))));
    EXPECT_EQ(caption("TItemTriggerLabelPresamplesValueOnly"), u"30 %");
    // A read-only pre-trigger disables the knob and the labels.
    system->Device.Values[1] = static_cast<std::int64_t>(~SettingBit(3));
    // Writing to the device's array raises no notice, so the change of setting 1, the writable
    // mask, is announced by hand. The items then look again and find bit 3 cleared.
    system->Next->Changed(TSettingMask::FromBits(SettingBit(1)));
    EXPECT_FALSE(knob.Knob().isEnabled());
    EXPECT_FALSE(Find<QAction>(holder, "TItemTriggerLabelPresamples").isEnabled());
}

TEST_F(TriggerToolbarTest, TheSourceItemsNameTheDemonstrationChannelsInUse)
{
    TToolbarItemStore holder;
    CreateTriggerUIItems(holder, ScopeHold.Get());
    const WideString used = UsedTriggerSourcesText(ScopeHold.Get());
    EXPECT_TRUE(used.starts_with(u"(") && used.ends_with(u")"));
    auto &label = Find<TCustomLabelItemScopeBase>(holder, "TItemTriggerLabelSource");
    // The hint carries the whole list of sources, while the caption gets it shortened by
    // TruncateWithEllipsis with a limit of 20.
    EXPECT_EQ(label.Hint(), u"Trigger inputs: " + used);
    EXPECT_EQ(label.Caption(),
              TitledCaption(0x10025E, SourceLabelValue(TruncateWithEllipsis(used, 20))));
}

TEST_F(TriggerToolbarTest, TheKnobTurnsWithTheWheelShowsItsHintAndAClickAsksForTheMenu)
{
    TItemTriggerPreSamplesKnob item;
    int popups = 0;
    item.OnPopup = [&popups](TItemTriggerPreSamplesKnob &) { ++popups; };
    TSpinButton &knob = item.Knob();
    knob.show();
    EXPECT_EQ(knob.size(), QSize(24, 24));
    EXPECT_EQ(knob.Geometry().Radius, 10);

    // One wheel notch is 120 in Qt's eighths of a degree. It takes the knob to 0.52, which the
    // hint shows as 52.00%.
    QWheelEvent wheel(QPointF(12, 12),
                      knob.mapToGlobal(QPointF(12, 12)),
                      QPoint(),
                      QPoint(0, 120),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&knob, &wheel);
    EXPECT_DOUBLE_EQ(knob.Value(), 0.52);
    ASSERT_NE(knob.HintWindow(), nullptr);
    EXPECT_TRUE(knob.HintWindow()->isVisible());
    EXPECT_EQ(knob.HintWindow()->text(), QStringLiteral("Pre-trigger 52.00%"));
    // The hint goes when its time is up.
    Loop.AdvanceTime(2500);
    EXPECT_FALSE(knob.HintWindow()->isVisible());

    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button) {
        QMouseEvent event(type,
                          QPointF(at),
                          knob.mapToGlobal(QPointF(at)),
                          button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                          Qt::NoModifier);
        QApplication::sendEvent(&knob, &event);
    };
    mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
    EXPECT_EQ(popups, 1);
    // A release even one pixel away from the press is no click, so the count of popups stays at 1.
    mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(5, 6), Qt::LeftButton);
    EXPECT_EQ(popups, 1);

    // Painted in both looks without trouble.
    knob.setEnabled(false);
    // grab renders the widget into a pixmap, which runs the painting code in the disabled look;
    // the hint and mouse steps above used the enabled one.
    EXPECT_FALSE(knob.grab().isNull());
}

} // namespace
} // namespace kelvara
