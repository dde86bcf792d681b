#pragma once

#include "platform/com/TComPtr.h"
#include "ui/base/DialogTypes.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QPushButton;
class QWidget;

namespace kelvara {

class IInterface;
class TPortPanel;

// The trigger source window: the OR and AND groups of a trigger's sources as check boxes
// (TPortPanel), OK and Cancel below. OK writes the OR mask, then the AND mask to the
// trigger's next settings; a group switched off, or one the trigger cannot take, writes 0.
// Nothing is written before OK, nor after the trigger went away.
class TTriggerSourceForm : public QDialog
{
public:
    TTriggerSourceForm(IInterface *trigger,
                       std::int64_t sources,
                       std::int64_t sourceOR,
                       std::int64_t sourceAND,
                       std::uint32_t options,
                       const QString &caption,
                       int width,
                       int height);

    TPortPanel &PortPanel() const noexcept { return *FPortPanel; }
    QPushButton &OkButton() const noexcept { return *FOkButton; }
    QPushButton &CancelButton() const noexcept { return *FCancelButton; }
    // The trigger went away: the window ends with mrCancel and OK writes nothing.
    void TriggerGone();

private:
    void TriggerSourceOkClick();

    TComPtr<IInterface> FTrigger;
    TPortPanel *FPortPanel = nullptr;
    QPushButton *FOkButton = nullptr;
    QPushButton *FCancelButton = nullptr;
    bool FTriggerGone = false;
};

// Builds the window for `trigger` at the given client size, grown to what the selectors
// need; nothing when the object is no trigger, has no writable OR or AND source mask, or is
// not also the instrument whose name the caption shows.
std::unique_ptr<TTriggerSourceForm>
CreateTriggerSourceForm(IInterface *trigger, int width, int height);
// Shows the window through ModalWindows() and answers its modal result; mrCancel when no
// window could be built, and when the trigger goes away while the window is shown.
TModalResult ShowTriggerSourceDialog(IInterface *trigger, int width, int height);

} // namespace kelvara
