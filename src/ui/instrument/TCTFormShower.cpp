/*
 * Runs the connection test window: it owns the form and a session, and implements the view through
 * which the session fills the form with captions and channel states. Show runs the form modally
 * and returns its result, or a special one when the instrument has gone. The view calls do nothing
 * once the form no longer exists.
 */
#include "ui/instrument/TCTFormShower.h"

#include "ui/base/QtTexts.h"
#include "ui/base/ModalWindows.h"
#include "ui/instrument/TConnectionTestForm.h"
#include "ui/instrument/core/ConnectionTestRules.h"

namespace kelvara {

// The form is made before the session, so view calls during the session's construction already
// find it.
TCTFormShower::TCTFormShower(IInstrumentConnectionTest &connectionTest)
    : FForm(new TConnectionTestForm())
{
    IConnectionTestView &view = *this;
    FSession = std::make_unique<TConnectionTestSession>(connectionTest, view);
}

TCTFormShower::~TCTFormShower()
{
    // The session ends first, while the form that its view calls reach still exists.
    FSession.reset();
    delete FForm.data();
}

TConnectionTestForm *TCTFormShower::Form() const noexcept
{
    return FForm.data();
}

TModalResult TCTFormShower::Show()
{
    if (!FForm) {
        return mrCancel;
    }
    const TModalResult result = ModalWindows().ShowModal(*FForm);
    // The session's word outranks the form's result: a window closed with mrCancel still answers
    // InstrumentGoneModalResult if the instrument is hidden.
    return FSession->InstrumentHidden() ? InstrumentGoneModalResult : result;
}

void TCTFormShower::SetWindowCaption(const WideString &caption)
{
    if (FForm) {
        FForm->setWindowTitle(ToQString(caption));
    }
}

void TCTFormShower::SetChannelCount(int count)
{
    if (FForm) {
        FForm->SetChannelCount(count);
    }
}

void TCTFormShower::SetChannelCaption(int index, const WideString &caption)
{
    if (FForm) {
        FForm->SetCaptions(index, caption);
    }
}

void TCTFormShower::SetChannelEnabled(int index, bool enabled)
{
    if (FForm) {
        FForm->SetChannelEnabled(index, enabled);
    }
}

void TCTFormShower::SetChannelConnected(int index, TTriState state)
{
    if (FForm) {
        FForm->SetConected(index, state);
    }
}

void TCTFormShower::InstrumentGone()
{
    if (FForm) {
        // Ends the modal run, so that Show returns.
        FForm->done(InstrumentGoneModalResult);
    }
}

TModalResult ShowConnectionTestWindow(IInstrumentConnectionTest &connectionTest)
{
    TCTFormShower shower(connectionTest);
    return shower.Show();
}

} // namespace kelvara
