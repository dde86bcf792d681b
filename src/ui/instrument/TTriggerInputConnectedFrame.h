#pragma once

#include "ui/instrument/core/TTriggerInputBinder.h"

#include <QFrame>

#include <functional>
#include <memory>

namespace kelvara {

class IInstrumentTrigger;
class TTriggerInputFrame;

// The trigger input diagram bound to an instrument's trigger system: rows for its channels
// and trigger inputs, the time-out, the delay and the force button, each change written to
// the instrument's next settings. A row's kind button opens the trigger window of that
// input. Window code: the binding is TTriggerInputBinder.
class TTriggerInputConnectedFrame : public QFrame
{
public:
    explicit TTriggerInputConnectedFrame(QWidget *parent = nullptr);
    ~TTriggerInputConnectedFrame() override;

    TTriggerInputFrame &TriggerInputFrame() const noexcept { return *FFrame; }
    TTriggerInputBinder &Binder() const noexcept { return *FBinder; }
    void SetInstrumentTrigger(IInstrumentTrigger *value);
    IInstrumentTrigger *InstrumentTrigger() const noexcept { return FBinder->InstrumentTrigger(); }

    std::function<void()> OnTriggerHiding;
    // An input was loaded anew from its settings (its index).
    std::function<void(std::int32_t index)> OnInputChanged;

private:
    TTriggerInputFrame *FFrame;
    std::unique_ptr<TTriggerInputBinder> FBinder;
};

} // namespace kelvara
