/*
 * Joins the editor frame to a binder that works on the frame's own properties. SetTrigger passes
 * the trigger to the binder, which reports back through two callbacks: one enables or disables the
 * rows, the other is handed on to the owner.
 */
#include "ui/instrument/TTriggerPropertiesFrameConnected.h"

#include "ui/instrument/TTriggerPropertiesFrame.h"

#include <QVBoxLayout>

namespace kelvara {

TTriggerPropertiesFrameConnected::TTriggerPropertiesFrameConnected(QWidget *parent)
    : QFrame(parent)
    , FFrame(new TTriggerPropertiesFrame(this))
{
    setObjectName(QStringLiteral("TriggerPropertiesFrameConnected"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FFrame);
    FBinder = std::make_unique<TTriggerPropertiesBinder>(FFrame->Properties());
    FBinder->OnEnabling = [this](const TTriggerEnabling &enabling) { ApplyEnabling(enabling); };
    // OnTriggerHiding is looked up at the time of the call, so the owner may set it later or leave
    // it empty.
    FBinder->OnTriggerHiding = [this] {
        if (OnTriggerHiding) {
            OnTriggerHiding();
        }
    };
}

TTriggerPropertiesFrameConnected::~TTriggerPropertiesFrameConnected()
{
    // Goes first, while the properties it was given still exist; FFrame is deleted later as a
    // child widget.
    FBinder.reset();
}

void TTriggerPropertiesFrameConnected::SetTrigger(ITrigger *value)
{
    FBinder->SetTrigger(value);
}

std::int32_t TTriggerPropertiesFrameConnected::HelpContext() const
{
    return FFrame->Properties().Explanation().HelpContext;
}

void TTriggerPropertiesFrameConnected::ApplyEnabling(const TTriggerEnabling &enabling)
{
    for (std::size_t i = 0; i < enabling.Values.size(); ++i) {
        if (QWidget *panel = FFrame->ValuePanel(static_cast<TTriggerValue>(i))) {
            // Disabling a panel also disables its edit box and step buttons.
            panel->setEnabled(enabling.Values[i]);
        }
    }
    FFrame->ConditionPanel()->setEnabled(enabling.Condition);
}

} // namespace kelvara
