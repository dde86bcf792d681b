/*
 * Ties toolbar actions to the connection-test settings of an instrument or channel. SetScopeHW
 * asks the object for those settings and moves the change handler to them; binding then announces
 * all settings, so an action's first state comes from the same ConnectionTestChanged code as later
 * updates. Pressing an instrument action writes the test interval or runs the modal window, while
 * a demonstration instrument gets a question instead. The destructors take the handler back.
 */
#include "ui/instrument/TCustomActionConnectionTest.h"

#include "common/TUsageStatistics.h"
#include "common/tasks/IShellService.h"
#include "instruments/demo/IDemoInstrument.h"
#include "ui/base/MessageDialogs.h"
#include "ui/instrument/ScopeStepActions_p.h"
#include "ui/instrument/TCTFormShower.h"
#include "ui/instrument/core/ConnectionTestRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

namespace kelvara {

namespace {

// Moves the change handler of `action` from the settings in `slot` to `settings` and
// announces all settings to it; answers whether settings are bound.
template <class I, class Action>
bool BindConnectionTest(TComPtr<I> &slot, TComPtr<I> settings, Action &action)
{
    // Built from the action and its method, so an equal handler can be built again later to remove
    // this one. ConnectionTestChanged is virtual, so the call reaches the derived action's
    // override.
    const TSettingsChangeHandler handler(&action, &Action::ConnectionTestChanged);
    if (slot) {
        // Removed while the old settings are still held; clearing the slot may release the last
        // reference.
        slot->RemoveChangeHandler(handler);
        slot = nullptr;
    }
    slot = std::move(settings);
    if (!slot) {
        return false;
    }
    slot->AddChangeHandler(handler);
    // Comes after the slot is filled, because the overrides read their settings from that member
    // and return early when it is empty.
    action.ConnectionTestChanged(slot.Get(), TSettingMask::All());
    return true;
}

template <class I, class Action>
void UnbindConnectionTest(TComPtr<I> &slot, Action &action) noexcept
{
    // The handler points at the action without owning it, so settings that outlive the action
    // would otherwise call into a destroyed object.
    if (slot) {
        slot->RemoveChangeHandler(TSettingsChangeHandler(&action, &Action::ConnectionTestChanged));
    }
}

// The page that explains the connection test, as a file address in the program's folder.
WideString ConnectionTestPageURL()
{
    const QString page =
        QDir(QCoreApplication::applicationDirPath()).filePath(ToQString(ConnectionTestHelpPage));
    // Full encoding keeps the address valid for folders with spaces or other special characters: a
    // space becomes %20.
    return FromQString(QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded));
}

} // namespace

TCustomActionInstrumentConnectionTest::~TCustomActionInstrumentConnectionTest()
{
    UnbindConnectionTest<IInstrumentConnectionTest, TCustomActionInstrumentConnectionTest>(
        FInstrumentConnectionTest, *this);
}

void TCustomActionInstrumentConnectionTest::SetScopeHW(IScopeHW *value)
{
    TCustomActionScope::SetScopeHW(value);
    TComPtr<IInstrumentConnectionTest> test = Query<IInstrumentConnectionTest>(value);
    // Must be read before `test` is moved into the binding below, which leaves it empty.
    setVisible(!value || test);
    FIsDemo = Query<IDemoInstrument>(value) != nullptr;
    BindConnectionTest<IInstrumentConnectionTest, TCustomActionInstrumentConnectionTest>(
        FInstrumentConnectionTest, std::move(test), *this);
}

void TCustomActionInstrumentConnectionTest::ConnectionTestChanged(IInterface *, TSettingMask) {}

void TCustomActionInstrumentConnectionTest::ShowDemoConnectionTestMessage()
{
    const TModalResult answer = MessageDlgW(UITexts.GetItem(DemoConnectionTestQuestionTextID),
                                            TMsgDlgType::mtInformation,
                                            {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                            0);
    // Any answer but Yes, including closing the dialog, counts as No; both outcomes are traced.
    const bool view = answer == mrYes;
    GlobalUsageStatistics().TraceAction(ViewConnectionTestVideoTrace, view);
    if (view) {
        ShellOpenURL(ConnectionTestPageURL());
    }
}

TCustomActionChannelConnectionTest::~TCustomActionChannelConnectionTest()
{
    UnbindConnectionTest<IChannelConnectionTest, TCustomActionChannelConnectionTest>(
        FChannelConnectionTest, *this);
}

void TCustomActionChannelConnectionTest::SetScopeHW(IScopeHW *value)
{
    TCustomActionScope::SetScopeHW(value);
    TComPtr<IChannelConnectionTest> test = Query<IChannelConnectionTest>(value);
    setVisible(!value || test);
    BindConnectionTest<IChannelConnectionTest, TCustomActionChannelConnectionTest>(
        FChannelConnectionTest, std::move(test), *this);
}

void TCustomActionChannelConnectionTest::ConnectionTestChanged(IInterface *, TSettingMask) {}

TActionInstrumentConnectionTestEnable::TActionInstrumentConnectionTestEnable(QObject *owner)
    : TCustomActionInstrumentConnectionTest(owner)
{
    using namespace scope_step_actions;
    SetCaption(*this, ConnectionTestTextID);
    ImageIndex = ImageConnectionTest;
    ShortCut = ShortCutOf('C', scShift);
    // Besides clearing the state this makes the action checkable from the start.
    SetChecked(false);
}

void TActionInstrumentConnectionTestEnable::ConnectionTestChanged(IInterface *,
                                                                  TSettingMask changes)
{
    if (!FInstrumentConnectionTest) {
        return;
    }
    // Each setting is read only when its bit is set. Binding sets all bits, so both parts run
    // then.
    if (changes.Contains(contest_index::CanWrite)) {
        SetEnabled(ConnectionTestWritable(*FInstrumentConnectionTest));
    }
    if (changes.Contains(contest_index::Interval)) {
        // The check mark follows the instrument's interval, so it is also right when something
        // else switches the test.
        SetChecked(FInstrumentConnectionTest->GetTestInterval() != 0);
    }
}

bool TActionInstrumentConnectionTestEnable::Execute()
{
    if (!FInstrumentConnectionTest) {
        return true;
    }
    if (FIsDemo) {
        ShowDemoConnectionTestMessage();
        // No test was started, so the stored state and the button are both put back to unchecked.
        SetChecked(false);
        return true;
    }
    // Checked() answers the state last set by SetChecked, not the one a click gives the button.
    // Unchecked leads to interval 1 and checked to 0; the new check mark then arrives through
    // ConnectionTestChanged.
    FInstrumentConnectionTest->SetTestInterval(ToggledTestInterval(Checked()));
    return true;
}

TActionInstrumentConnectionTestWindow::TActionInstrumentConnectionTestWindow(QObject *owner)
    : TCustomActionInstrumentConnectionTest(owner)
{
    using namespace scope_step_actions;
    SetCaption(*this, ConnectionTestWindowTextID);
    ImageIndex = ImageConnectionTestWindow;
    ShortCut = ShortCutOf('C', 0);
    SetChecked(false);
}

void TActionInstrumentConnectionTestWindow::ConnectionTestChanged(IInterface *,
                                                                  TSettingMask changes)
{
    if (FInstrumentConnectionTest && changes.Contains(contest_index::CanWrite)) {
        SetEnabled(ConnectionTestWritable(*FInstrumentConnectionTest));
    }
}

bool TActionInstrumentConnectionTestWindow::Execute()
{
    if (!FInstrumentConnectionTest) {
        return true;
    }
    if (FIsDemo) {
        ShowDemoConnectionTestMessage();
        return true;
    }
    // Held here: the instrument may go away while the window is open.
    const TComPtr<IInstrumentConnectionTest> test = FInstrumentConnectionTest;
    // Remembered so that only a test started here is stopped again: 0 becomes 1 while the window
    // is open and 0 afterwards, whereas an interval of 5 stays 5 throughout.
    const std::int32_t interval = test->GetTestInterval();
    if (interval == 0) {
        test->SetTestInterval(1);
    }
    SetChecked(true);
    // Blocks until the window closes. When the instrument went away, neither the action nor the
    // settings are touched after the run.
    if (ShowConnectionTestWindow(*test) == InstrumentGoneModalResult) {
        return true;
    }
    SetChecked(false);
    if (interval == 0) {
        test->SetTestInterval(0);
    }
    return true;
}

TActionChannelConnection::TActionChannelConnection(QObject *owner)
    : TCustomActionChannelConnectionTest(owner)
{
    using namespace scope_step_actions;
    SetCaption(*this, ConnectionTestTextID);
    ImageIndex = ImageConnected;
}

void TActionChannelConnection::ConnectionTestChanged(IInterface *, TSettingMask changes)
{
    using namespace scope_step_actions;
    // The channel may report other settings too; only a change of the connection state alters the
    // look.
    if (!FChannelConnectionTest || !changes.Contains(contest_channel_index::Connected)) {
        return;
    }
    const TChannelConnectionLook look =
        ChannelConnectionLook(FChannelConnectionTest->GetConnectionState());
    SetCaption(*this, look.CaptionID);
    SetEnabled(look.Enabled);
    // A look without a picture leaves the present one in place.
    if (look.ImageIndex) {
        SetImageIndex(*look.ImageIndex);
    }
}

} // namespace kelvara
