#pragma once

#include "platform/com/TComPtr.h"
#include "ui/base/TFormAttachement.h"
#include "ui/base/TOwnDialog.h"

namespace kelvara {

class TTriggerPropertiesFrameConnected;
class TTriggerSystemConnectedFrame;

// Keys the trigger window of a trigger object.
class TFormAttachementTriggerProperties : public TFormAttachement
{
public:
    using TFormAttachement::TFormAttachement;
};

// The base of the two trigger windows: a tool window that closes itself when its trigger
// goes away. A closed window is deleted from the message loop (never inside the trigger's
// hide notice); from the moment it is closed it no longer counts as the trigger's window.
class TCustomTriggerForm : public TOwnDialog
{
public:
    explicit TCustomTriggerForm(QWidget *owner);

protected:
    void TriggerHiding();
};

// The window of an instrument's trigger system.
class TTriggerSystemForm : public TCustomTriggerForm
{
public:
    explicit TTriggerSystemForm(QWidget *owner = nullptr);
    TTriggerSystemConnectedFrame &TriggerSystemConnectedFrame() const noexcept { return *FFrame; }
    std::int32_t GetHelpContext() const override;

private:
    TTriggerSystemConnectedFrame *FFrame;
};

// The window of one channel trigger or trigger input.
class TTriggerPropertiesForm : public TCustomTriggerForm
{
public:
    explicit TTriggerPropertiesForm(QWidget *owner = nullptr);
    TTriggerPropertiesFrameConnected &TriggerPropertiesFrameConnected() const noexcept
    {
        return *FFrame;
    }
    std::int32_t GetHelpContext() const override;

private:
    TTriggerPropertiesFrameConnected *FFrame;
};

// Opens the trigger window of a trigger object (an instrument's trigger system, a channel
// trigger or a trigger input), or brings the open one to the front: at most one window per
// trigger object, owned by TriggerWindowOwner(). Nothing for nil.
void ShowTriggerPropertiesForm(IInterface *subject);
// Closes the subject's trigger window; false when it has none (also for nil).
bool CloseTriggerPropertiesForm(IInterface *subject);
// Closes the window when open, opens it otherwise; true when it opened it.
bool ToggleTriggerPropertiesForm(IInterface *subject);
// The subject's open trigger window; nil when it has none.
TCustomTriggerForm *FindTriggerPropertiesForm(IInterface *subject);

} // namespace kelvara
