/*
 * Joins the diagram to the binder. Values, enabling and delay support from the binder go into
 * FFrame's controls, while edits, force clicks and kind clicks in FFrame go back to the binder.
 * FFrame has to exist first, because the binder is built on its Inputs.
 */
#include "ui/instrument/TTriggerInputConnectedFrame.h"

#include "instruments/trigger/TriggerInterfaces.h"
#include "ui/instrument/TTriggerInputFrame.h"
#include "ui/instrument/TriggerPropertiesForms.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvara {

TTriggerInputConnectedFrame::TTriggerInputConnectedFrame(QWidget *parent)
    : QFrame(parent)
    , FFrame(new TTriggerInputFrame(this))
{
    setObjectName(QStringLiteral("TriggerInputConnectedFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FFrame);
    FBinder = std::make_unique<TTriggerInputBinder>(FFrame->Inputs());
    // A value that differs from the shown one comes back to the binder within this call, since
    // SetTimeOut and SetDelay fire the change handlers set below. An equal time-out stops there.
    FBinder->OnValues = [this](double timeOut, double delay) {
        FFrame->SetTimeOut(timeOut);
        FFrame->SetDelay(delay);
    };
    FBinder->OnEnabling = [this](bool timeOut, bool delay, bool force) {
        FFrame->TimeOutBox()->setEnabled(timeOut);
        FFrame->DelayBox()->setEnabled(delay);
        FFrame->ForceButton()->setEnabled(force);
    };
    FBinder->OnDelaySupported = [this](bool supported) { FFrame->SetIsDelaySupported(supported); };
    FBinder->OnInputChanged = [this](std::int32_t index) {
        if (OnInputChanged) {
            OnInputChanged(index);
        }
    };
    FBinder->OnTriggerHiding = [this] {
        if (OnTriggerHiding) {
            OnTriggerHiding();
        }
    };
    FFrame->OnTimeOutChanged = [this] { FBinder->TimeOutChanged(FFrame->TimeOut()); };
    FFrame->OnDelayChanged = [this] { FBinder->DelayChanged(FFrame->Delay()); };
    FFrame->OnForceTriggerClicked = [this] { FBinder->ForceTrigger(); };
    FFrame->OnInputKindClicked = [this](TTriggerInputFrame &, TInputItem &item) {
        // A null trigger opens no window; otherwise the smart pointer holds its reference while
        // the form call runs.
        if (const TComPtr<ITrigger> trigger = FBinder->InputTrigger(item.Index())) {
            ShowTriggerPropertiesForm(trigger.Get());
        }
    };
}

TTriggerInputConnectedFrame::~TTriggerInputConnectedFrame()
{
    // Edits must stop reaching FBinder before it goes. FFrame, a child widget, is deleted later by
    // the base class, so the Inputs outlive the binder.
    FFrame->OnTimeOutChanged = nullptr;
    FFrame->OnDelayChanged = nullptr;
    FBinder.reset();
}

void TTriggerInputConnectedFrame::SetInstrumentTrigger(IInstrumentTrigger *value)
{
    FBinder->SetInstrumentTrigger(value);
}

} // namespace kelvara
