/*
 * Drives the trigger input diagram, the trigger system frame and the trigger property windows
 * through their Qt widgets and compares the result with the trigger settings underneath. The first
 * two tests use a bare input frame with no instrument; the others run on a demo scope built by the
 * fixture, whose handler logs windows opening and closing. Input goes in as clicks, typed text and
 * key events, and effects are read back from the next settings, which are queried anew each time.
 * Closed windows are deleted later through the event queue, so tests that depend on the deletion
 * run the pending deletes themselves. Trigger pictures are global: they are set up before any
 * frame exists and freed after the last one is gone.
 */
#include "foundation/TCustomObjectAttachment.h"
#include "instruments/SettingsFakes.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "support/MainWindowStandIn.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TriggerWindowHook.h"
#include "ui/instrument/TTriggerInputConnectedFrame.h"
#include "ui/instrument/TTriggerInputFrame.h"
#include "ui/instrument/TTriggerPropertiesFrameConnected.h"
#include "ui/instrument/TTriggerSystemConnectedFrame.h"
#include "ui/instrument/TriggerKindImages.h"
#include "ui/instrument/TriggerPropertiesForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Delivers the key straight to the widget, which needs no focus for it. sendEvent returns after
// the handlers have run, so the caller can check the result on the next line, and the event may
// live on the stack.
void PressReturn(QWidget *widget)
{
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Runs the pending deleteLater calls of all objects, which the null receiver stands for. No event
// loop runs in a test, and processEvents alone does not carry out such deletes there, so without
// this call closed windows would stay alive.
void DeleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TriggerInputFrameTest, TimeOutBoxShowsAndReadsTheTimeOut)
{
    TTriggerInputFrame frame;
    int changes = 0;
    // Counts each announced change, so that the checks below can tell a refused or repeated value
    // from an accepted one.
    frame.OnTimeOutChanged = [&changes] { ++changes; };
    QComboBox *box = frame.TimeOutBox();
    frame.SetTimeOut(0.1);
    EXPECT_EQ(box->currentText(), QStringLiteral("100 ms"));
    EXPECT_EQ(box->currentIndex(), 2);
    // A value missing from the list leaves no item selected, yet the box still shows it as text:
    // 0.25 s becomes "250 ms".
    frame.SetTimeOut(0.25);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->currentText(), QStringLiteral("250 ms"));
    // A negative time-out selects the last item, the endless wait; 0 selects the first.
    frame.SetTimeOut(-5);
    EXPECT_EQ(box->currentIndex(), box->count() - 1);
    frame.SetTimeOut(0);
    EXPECT_EQ(box->currentIndex(), 0);
    // One change for each of the four values so far: 0.1, 0.25, -5 and 0.
    EXPECT_EQ(changes, 4);
    // The same value again changes nothing; a NaN always does.
    frame.SetTimeOut(0);
    EXPECT_EQ(changes, 4);

    // Typed text counts from zero again. setEditText alone does not commit the value; the Return
    // key does.
    changes = 0;
    box->setEditText(QStringLiteral("2 ms"));
    PressReturn(box->lineEdit());
    EXPECT_DOUBLE_EQ(frame.TimeOut(), 0.002);
    EXPECT_EQ(changes, 1);
    // Neither entry is accepted: "abc" is no number, and 1e400 lies beyond the largest double,
    // about 1.8e308. The value stays at 0.002 s and no change is announced.
    box->setEditText(QStringLiteral("abc"));
    PressReturn(box->lineEdit());
    box->setEditText(QStringLiteral("1e400 s"));
    PressReturn(box->lineEdit());
    EXPECT_DOUBLE_EQ(frame.TimeOut(), 0.002);
    EXPECT_EQ(changes, 1);
    // The last item waits for ever.
    box->setEditText(box->itemText(box->count() - 1));
    PressReturn(box->lineEdit());
    // Choosing the endless item by its text gives exactly -1, so an exact comparison is right
    // here.
    EXPECT_EQ(frame.TimeOut(), -1);

    int delays = 0;
    frame.OnDelayChanged = [&delays] { ++delays; };
    frame.DelayBox()->setEditText(QStringLiteral("20 µs"));
    PressReturn(frame.DelayBox()->lineEdit());
    // The tolerance leaves room for rounding when 20 is scaled by a millionth, while being far
    // below any delay that matters.
    EXPECT_NEAR(frame.Delay(), 20e-6, 1e-18);
    EXPECT_EQ(delays, 1);
}

TEST(TriggerInputFrameTest, RowsFollowTheirItems)
{
    using enum TTriggerKind;
    // The kind buttons take their icons from global pictures, so these have to exist before the
    // frame is made.
    InitializeGlobalImages();
    {
        // The inner block ends the frame's life before the pictures are freed at the end of the
        // test.
        TTriggerInputFrame frame;
        TInputCollection &inputs = frame.Inputs();
        std::vector<int> updates;
        inputs.OnUpdate = [&updates](TInputCollection &, TInputItem &item) {
            updates.push_back(item.Index());
        };
        // Between BeginUpdate and EndUpdate the rows can be filled item by item without an
        // OnUpdate for each of them.
        inputs.BeginUpdate();
        for (const char16_t *name : {u"Ch1", u"Ch2", u"EXT 1"}) {
            TInputItem &item = inputs.Add();
            item.Name = name;
            item.SetAvailable(true);
            item.SetKinds({tkRisingEdge, tkFallingEdge, tkPulseWidthEither});
        }
        // Only the second row starts out used, so below it alone has a checked box and a visible
        // kind button.
        inputs.GetItem(1).SetUsed(true);
        inputs.EndUpdate();
        // Filling inside the bracket announces no single item.
        EXPECT_TRUE(updates.empty());
        EXPECT_EQ(frame.RowLabel(2)->text(), QStringLiteral("EXT 1"));
        EXPECT_TRUE(frame.RowCheckBox(1)->isChecked());
        // The frame is never shown, so isVisible would be false for every child. isVisibleTo asks
        // whether the button would show if the frame did.
        EXPECT_FALSE(frame.RowKindButton(0)->isVisibleTo(&frame));
        EXPECT_TRUE(frame.RowKindButton(1)->isVisibleTo(&frame));
        EXPECT_FALSE(frame.RowKindButton(1)->icon().isNull());
        // A kind without a picture shows an empty button.
        inputs.GetItem(1).SetKind(tkPulseWidthEither);
        EXPECT_TRUE(frame.RowKindButton(1)->icon().isNull());

        // The check box sets the item's Used, announced for that item alone.
        updates.clear();
        // Updates were cleared just before, so the single 0 expected below comes from this click
        // and not from the kind change of row 1.
        frame.RowCheckBox(0)->click();
        EXPECT_TRUE(inputs.GetItem(0).Used());
        EXPECT_EQ(updates, std::vector<int>{0});
        // The checked row's path is drawn thick and solid, the others dotted.
        frame.resize(frame.minimumSize());
        // Read after the resize, so that the coordinates belong to the same frame size as the
        // picture grabbed below.
        const TTriggerInputDiagram diagram = frame.Diagram();
        ASSERT_TRUE(diagram.Rows[0].Active);
        EXPECT_FALSE(diagram.Rows[2].Active);
        const QImage picture = frame.grab().toImage();
        const TTriggerInputLine &row0 = diagram.Rows[0];
        // A used row's line is three pixels thick: the rows above, on and below its centre are all
        // black, 40 pixels in from its start.
        for (int dy : {-1, 0, 1}) {
            EXPECT_EQ(picture.pixelColor(row0.From.X + 40, row0.From.Y + dy), QColor(Qt::black))
                << dy;
        }
        const TTriggerInputLine &row2 = diagram.Rows[2];
        int black = 0;
        for (int x = row2.From.X + 10; x < row2.From.X + 50; ++x) {
            black += picture.pixelColor(x, row2.From.Y) == QColor(Qt::black) ? 1 : 0;
        }
        EXPECT_GT(black, 5);
        EXPECT_LT(black, 35);

        TInputItem *clicked = nullptr;
        frame.OnInputKindClicked = [&clicked](TTriggerInputFrame &, TInputItem &item) {
            clicked = &item;
        };
        frame.RowKindButton(0)->click();
        // Comparing addresses shows that the callback hands over the collection's own item and not
        // a copy.
        EXPECT_EQ(clicked, &inputs.GetItem(0));
    }
    // Comes after the block above, when no button holds these pictures any more.
    FreeTriggerKindImages();
    FinalizeGlobalImages();
}

// Gives each test a fresh demo scope and a log of window announcements, and clears away windows
// and window attachments afterwards so that none of them reaches the next test.
class TriggerWindowsTest : public test::DemoScopeFixture
{
protected:
    TriggerWindowsTest()
    {
        InitializeGlobalImages();
        MakeScope(u"CS31");
        // Subscribed before any window is opened, so Announced holds the whole history of a test.
        FormAttachementChanged().Add(Handler());
    }
    ~TriggerWindowsTest() override
    {
        // Goes first, so that deleting the windows below no longer calls into a fixture that is
        // being destroyed.
        FormAttachementChanged().Remove(Handler());
        // topLevelWidgets returns a list of its own, which deleting a window does not shorten
        // during the loop. The cast limits the deletion to trigger windows and leaves other
        // top-level widgets alone.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (dynamic_cast<TCustomTriggerForm *>(window) != nullptr) {
                delete window;
            }
        }
        // Attachments and pictures follow the windows, which may still refer to them until they
        // are deleted.
        FreeObjectAttachments();
        FreeTriggerKindImages();
        FinalizeGlobalImages();
    }
    // Builds a new handler on each call. Remove can still find the one given to Add because both
    // name the same object and method.
    TMultiCastEvent<TFormAttachement *>::THandler Handler()
    {
        return TMultiCastEvent<TFormAttachement *>::THandler(this, &TriggerWindowsTest::Changed);
    }
    // Records true when the attachment has a form, so a window has opened, and false when it has
    // none any more.
    void Changed(TFormAttachement *attachment)
    {
        Announced.push_back(attachment->Form() != nullptr);
    }

    TComPtr<IInstrumentTrigger> System() { return Query<IInstrumentTrigger>(ScopeHold.Get()); }
    // Channels count from 0 here, while their names count from 1: c = 0 is Ch1.
    TComPtr<IChannelTrigger> ChannelTrigger(std::int32_t c)
    {
        return Query<IChannelTrigger>(Scope->GetChannel(c).Get());
    }
    TComPtr<IChannelTriggerSettings> NextChannelTrigger(std::int32_t c)
    {
        return ChannelTrigger(c)->GetNextTriggerSettings();
    }

    // Opening and closing one window leaves {true, false}; a second announcement for a window
    // already open would show up as an extra true.
    std::vector<bool> Announced;
};

TEST_F(TriggerWindowsTest, TheDiagramHasARowPerChannelThenPerTriggerInput)
{
    TTriggerInputConnectedFrame frame;
    frame.SetInstrumentTrigger(System().Get());
    TInputCollection &inputs = frame.TriggerInputFrame().Inputs();
    const std::int32_t channels = Scope->GetChannelCount();
    // An instrument without further trigger inputs gives a null pointer here, and the diagram then
    // has just the channel rows.
    const TComPtr<ITriggerInputs> extra = Query<ITriggerInputs>(ScopeHold.Get());
    const std::int32_t extraCount = extra ? extra->GetCount() : 0;
    ASSERT_EQ(inputs.Count(), channels + extraCount);
    for (std::int32_t c = 0; c < channels; ++c) {
        EXPECT_EQ(
            inputs.GetItem(c).Name,
            Query<IJXObject>(Scope->GetChannel(c).Get())
                ->GetName(
                    0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort, TNameFlag::nfNoPrefix}));
        EXPECT_EQ(inputs.GetItem(c).Used(), NextChannelTrigger(c)->GetUsed());
    }
    // The further inputs come after the channels, so input i sits in row channels + i.
    for (std::int32_t i = 0; i < extraCount; ++i) {
        EXPECT_EQ(inputs.GetItem(channels + i).Name, extra->GetInput(i)->GetName());
    }
    EXPECT_DOUBLE_EQ(frame.TriggerInputFrame().TimeOut(),
                     System()->GetNextTriggerSettings()->GetTimeOut());

    // A click on channel 1's check box writes its used flag.
    const bool used = NextChannelTrigger(0)->GetUsed();
    QCheckBox *box = frame.TriggerInputFrame().RowCheckBox(0);
    // click() does nothing on a disabled box, which would make the checks below fail for a
    // misleading reason.
    ASSERT_TRUE(box->isEnabled());
    box->click();
    EXPECT_EQ(NextChannelTrigger(0)->GetUsed(), !used);
    EXPECT_EQ(box->isChecked(), !used);

    // The kind button of a used input opens that input's trigger window.
    if (!NextChannelTrigger(0)->GetUsed()) {
        // The first click may have switched the input off, depending on the demo's start value.
        // The kind button needs a used input, so a second click switches it back on.
        box->click();
    }
    ASSERT_TRUE(inputs.GetItem(0).Used());
    frame.TriggerInputFrame().RowKindButton(0)->click();
    TCustomTriggerForm *window = FindTriggerPropertiesForm(ChannelTrigger(0).Get());
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<TTriggerPropertiesForm *>(window), nullptr);
    EXPECT_EQ(window->GetHelpContext(),
              dynamic_cast<TTriggerPropertiesForm *>(window)
                  ->TriggerPropertiesFrameConnected()
                  .HelpContext());
    window->close();
    // The time-out typed and the force button reach the next settings.
    frame.TriggerInputFrame().SetTimeOut(1);
    EXPECT_DOUBLE_EQ(System()->GetNextTriggerSettings()->GetTimeOut(), 1);
    // The force button is enabled exactly when the trigger supports setting 13; both sides are
    // turned into 0 or 1 to compare them.
    const std::size_t before = Trigger().GetSupportsSet().Contains(TSettingIndex::si13) ? 1 : 0;
    EXPECT_EQ(before, frame.TriggerInputFrame().ForceButton()->isEnabled() ? 1u : 0u);
}

TEST_F(TriggerWindowsTest, LoadedValuesAreNotWrittenBack)
{
    TTriggerInputConnectedFrame frame;
    std::int64_t before = 0;
    // A result of 0 or more is a success code, so the value has really been read.
    ASSERT_GE(Trigger().Get(TSettingIndex::si17, before), 0);
    test::TChangeLog changes;
    // The log listens only while the frame loads. It also catches a write of the same value, which
    // comparing before and after would miss.
    Trigger().AddChangeHandler(changes.Handler());
    frame.SetInstrumentTrigger(System().Get());
    Trigger().RemoveChangeHandler(changes.Handler());
    std::int64_t after = 0;
    ASSERT_GE(Trigger().Get(TSettingIndex::si17, after), 0);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(changes.Masks.empty());
}

TEST_F(TriggerWindowsTest, ASwitchedOffChannelChosenAloneIsSwitchedOnAndUsed)
{
    // Channel index 1 is switched off first, so that choosing it has to switch it on as well as
    // mark it used.
    ChannelSettings(1).SetEnabled(false);
    TTriggerSystemConnectedFrame frame;
    frame.SetInstrumentTrigger(System().Get());
    QComboBox *sources = frame.SourceBox();
    // Two entries more than there are inputs: "none" comes first and "several" last. Input i is
    // therefore entry i + 1, and entry 2 is channel index 1.
    ASSERT_EQ(sources->count(), frame.InputFrame().TriggerInputFrame().Inputs().Count() + 2);
    frame.ChooseSource(2);
    EXPECT_TRUE(ChannelSettings(1).GetEnabled());
    EXPECT_TRUE(NextChannelTrigger(1)->GetUsed());
    for (std::int32_t c = 0; c < Scope->GetChannelCount(); ++c) {
        if (c != 1) {
            EXPECT_FALSE(NextChannelTrigger(c)->GetUsed()) << c;
        }
    }
    EXPECT_EQ(sources->currentIndex(), 2);
    // Two interface pointers to one object can differ in address, so the objects' identities are
    // compared.
    EXPECT_EQ(Identity(frame.PropertiesFrame().Trigger()), Identity(ChannelTrigger(1).Get()));
    EXPECT_FALSE(frame.PropertiesFrame().isHidden());
    EXPECT_TRUE(frame.InputFrame().isHidden());

    // Several sources stick: the diagram shows, the time-out row hides.
    frame.ChooseSource(sources->count() - 1);
    EXPECT_TRUE(frame.PropertiesFrame().isHidden());
    EXPECT_FALSE(frame.InputFrame().isHidden());
    EXPECT_TRUE(frame.TimeOutEdit()->isHidden());
    // Changing a used flag in the diagram must not move the source box away from its last entry.
    frame.InputFrame().TriggerInputFrame().RowCheckBox(0)->click();
    EXPECT_EQ(sources->currentIndex(), sources->count() - 1);

    // No source: nothing is used.
    frame.ChooseSource(0);
    for (std::int32_t c = 0; c < Scope->GetChannelCount(); ++c) {
        EXPECT_FALSE(NextChannelTrigger(c)->GetUsed()) << c;
    }
    EXPECT_TRUE(frame.PropertiesFrame().isHidden());
}

TEST_F(TriggerWindowsTest, TimeOutButtonsStepTheNextTimeOut)
{
    TTriggerSystemConnectedFrame frame;
    // Set before the frame is connected, so the buttons start from 0.1 s.
    System()->GetNextTriggerSettings()->SetTimeOut(0.1);
    frame.SetInstrumentTrigger(System().Get());
    // Reads from the trigger and not from the frame, which proves that each step was written
    // through.
    const auto timeOut = [this] { return System()->GetNextTriggerSettings()->GetTimeOut(); };
    // Going down, 0.1 s leads to 0.01 s and then to 0, the lowest step, where the button is
    // disabled. One step up from there gives 0.01 s again.
    frame.TimeOutDown()->click();
    EXPECT_NEAR(timeOut(), 0.01, 1e-9);
    frame.TimeOutDown()->click();
    EXPECT_EQ(timeOut(), 0);
    EXPECT_FALSE(frame.TimeOutDown()->isEnabled());
    frame.TimeOutUp()->click();
    EXPECT_NEAR(timeOut(), 0.01, 1e-9);
    frame.TimeOutEdit()->setText(QStringLiteral("2 s"));
    PressReturn(frame.TimeOutEdit());
    EXPECT_NEAR(timeOut(), 2, 1e-9);
    EXPECT_EQ(frame.TimeOutEdit()->text(), QStringLiteral("2 s"));
    // Text that is no time is dropped, and the 2 s entered before stay in force.
    frame.TimeOutEdit()->setText(QStringLiteral("soon"));
    PressReturn(frame.TimeOutEdit());
    EXPECT_NEAR(timeOut(), 2, 1e-9);
}

TEST_F(TriggerWindowsTest, OneWindowPerTriggerAndToggleClosesIt)
{
    const TComPtr<IChannelTrigger> trigger = ChannelTrigger(0);
    ShowTriggerPropertiesForm(trigger.Get());
    TCustomTriggerForm *form = FindTriggerPropertiesForm(trigger.Get());
    ASSERT_NE(form, nullptr);
    auto *properties = dynamic_cast<TTriggerPropertiesForm *>(form);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(Identity(properties->TriggerPropertiesFrameConnected().Trigger()),
              Identity(trigger.Get()));
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral(" - ")))
        << form->windowTitle().toStdString();
    // Asked again, also through its channel: the same window.
    ShowTriggerPropertiesForm(trigger.Get());
    // A channel stands for its own trigger, so this request has to find the window opened for the
    // trigger itself.
    ShowTriggerPropertiesForm(Scope->GetChannel(0).Get());
    EXPECT_EQ(FindTriggerPropertiesForm(trigger.Get()), form);
    EXPECT_EQ(Announced, std::vector<bool>{true});

    ToggleTriggerPropertiesForm(trigger.Get());
    EXPECT_EQ(FindTriggerPropertiesForm(trigger.Get()), nullptr);
    // The closing is checked in the log once the window has really been deleted; the lookup above
    // already stopped finding it before that.
    DeleteClosedWindows();
    EXPECT_EQ(Announced, (std::vector<bool>{true, false}));
    // Closing reports whether there was a window to close, so a trigger without one and a null
    // object both give false.
    EXPECT_FALSE(CloseTriggerPropertiesForm(trigger.Get()));
    EXPECT_FALSE(CloseTriggerPropertiesForm(nullptr));
    ToggleTriggerPropertiesForm(trigger.Get());
    EXPECT_NE(FindTriggerPropertiesForm(trigger.Get()), nullptr);
    EXPECT_TRUE(CloseTriggerPropertiesForm(trigger.Get()));
}

// A trigger object's window, moved and then closed, reopens where it was, also when
// it closed through its own Close button; the window of another trigger keeps its own place.
TEST_F(TriggerWindowsTest, AWindowReopensWhereItsTriggerObjectsWindowStoodWhenItClosed)
{
    const TComPtr<IChannelTrigger> trigger = ChannelTrigger(0);
    ShowTriggerPropertiesForm(trigger.Get());
    TCustomTriggerForm *form = FindTriggerPropertiesForm(trigger.Get());
    ASSERT_NE(form, nullptr);
    const QRect opened = form->geometry();
    // An odd offset keeps the new place from matching the default one by chance. The second move
    // adds (11, -13), which puts the window (-6, -36) from where it first opened.
    const QRect moved = opened.translated(-17, -23);
    form->setGeometry(moved);
    ASSERT_TRUE(CloseTriggerPropertiesForm(trigger.Get()));
    // Destroys the old window, so the one opened next is a new object and its place must have been
    // remembered outside the window.
    DeleteClosedWindows();
    ShowTriggerPropertiesForm(Scope->GetChannel(0).Get());
    form = FindTriggerPropertiesForm(trigger.Get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->geometry(), moved);

    const QRect again = moved.translated(11, -13);
    form->setGeometry(again);
    // Takes the window's own way of closing instead of CloseTriggerPropertiesForm; both have to
    // store the place.
    form->btClose->click();
    DeleteClosedWindows();
    ASSERT_EQ(FindTriggerPropertiesForm(trigger.Get()), nullptr);
    ShowTriggerPropertiesForm(trigger.Get());
    ASSERT_NE(FindTriggerPropertiesForm(trigger.Get()), nullptr);
    EXPECT_EQ(FindTriggerPropertiesForm(trigger.Get())->geometry(), again);

    ShowTriggerPropertiesForm(ChannelTrigger(1).Get());
    ASSERT_NE(FindTriggerPropertiesForm(ChannelTrigger(1).Get()), nullptr);
    // Just the corner is compared, since windows of two triggers may well have the same size.
    EXPECT_NE(FindTriggerPropertiesForm(ChannelTrigger(1).Get())->geometry().topLeft(),
              again.topLeft());
}

TEST_F(TriggerWindowsTest, TheOpenedWindowTakesTheKeyboardClearOfTheMenus)
{
    test::TMainWindowStandIn main;
    SetTriggerWindowOwner(&main.Window);
    // The main window must hold the activation first, otherwise the check below would not show
    // that the new window took it over.
    ASSERT_EQ(QApplication::activeWindow(), &main.Window);
    ShowTriggerPropertiesForm(ChannelTrigger(0).Get());
    // Lets the activation and focus changes queued by showing the window take effect.
    QApplication::processEvents();
    TCustomTriggerForm *form = FindTriggerPropertiesForm(ChannelTrigger(0).Get());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(main.ClearOfTheMenusOnTheScreen(*form));
    EXPECT_EQ(QApplication::activeWindow(), form);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->window(), form);

    // Tab goes on to the window's next control, Escape closes the window.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(focus, &tab);
    ASSERT_NE(QApplication::focusWidget(), focus);
    EXPECT_EQ(QApplication::focusWidget()->window(), form);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the control that Tab moved to, so Escape has to work from inside the window and not
    // just from its first control.
    QApplication::sendEvent(QApplication::focusWidget(), &escape);
    EXPECT_EQ(FindTriggerPropertiesForm(ChannelTrigger(0).Get()), nullptr);
    SetTriggerWindowOwner(nullptr);
}

TEST_F(TriggerWindowsTest, WindowsCloseAndGoWhenTheirInstrumentCloses)
{
    // The instrument itself gets a system window and a channel trigger gets its own kind, so both
    // kinds are open when the instrument closes.
    ShowTriggerPropertiesForm(ScopeHold.Get());
    ShowTriggerPropertiesForm(ChannelTrigger(1).Get());
    auto *system = dynamic_cast<TTriggerSystemForm *>(FindTriggerPropertiesForm(ScopeHold.Get()));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(Identity(system->TriggerSystemConnectedFrame().InstrumentTrigger()),
              Identity(System().Get()));
    // A QPointer turns null when its widget is deleted, which lets the test tell a hidden window
    // from a deleted one.
    QPointer<QWidget> first(system);
    QPointer<QWidget> second(FindTriggerPropertiesForm(ChannelTrigger(1).Get()));
    ASSERT_TRUE(second);
    Query<IHide>(ScopeHold)->Hide();
    // Hiding the instrument hides both windows at once, but the objects live until the pending
    // deletes run.
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    DeleteClosedWindows();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

} // namespace
} // namespace kelvara
