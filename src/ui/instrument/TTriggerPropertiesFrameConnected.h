#pragma once

#include "ui/instrument/core/TTriggerPropertiesBinder.h"

#include <QFrame>

#include <cstdint>
#include <functional>
#include <memory>

namespace kelvara {

class ITrigger;
class TTriggerPropertiesFrame;

// The trigger properties editor bound to one trigger: a channel's trigger or another
// trigger input. Shows what the instrument offers, enables what it lets the user change and
// writes every change to the trigger's next settings at once. The content of the trigger
// window of a trigger input and of the trigger system window with one source. Window
// code: the binding is TTriggerPropertiesBinder.
class TTriggerPropertiesFrameConnected : public QFrame
{
public:
    explicit TTriggerPropertiesFrameConnected(QWidget *parent = nullptr);
    ~TTriggerPropertiesFrameConnected() override;

    TTriggerPropertiesFrame &TriggerPropertiesFrame() const noexcept { return *FFrame; }
    void SetTrigger(ITrigger *value);
    ITrigger *Trigger() const noexcept { return FBinder->Trigger(); }
    // The help topic of the kind shown.
    std::int32_t HelpContext() const;

    // The bound trigger went away; the frame is unbound already.
    std::function<void()> OnTriggerHiding;

private:
    void ApplyEnabling(const TTriggerEnabling &enabling);

    TTriggerPropertiesFrame *FFrame;
    std::unique_ptr<TTriggerPropertiesBinder> FBinder;
};

} // namespace kelvara
