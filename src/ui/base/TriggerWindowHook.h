#pragma once

class QWidget;

namespace kelvara {

class IInterface;

// The trigger windows live in the instrument library, above the windows that open them
// (the main window's object menu). That library installs its opener at start-up; the main
// window names itself as the windows' owner. Main thread.
using TTriggerWindowOpener = void (*)(IInterface *subject);
void SetTriggerWindowOpener(TTriggerWindowOpener opener) noexcept;
// Whether an opener is installed.
bool HasTriggerWindowOpener() noexcept;
// Opens the trigger window of `subject` or brings it to the front; nothing without an
// opener.
void OpenTriggerWindow(IInterface *subject);

// The window that owns the trigger windows; nil (no window, or it went) lets them belong
// to the application.
QWidget *TriggerWindowOwner() noexcept;
void SetTriggerWindowOwner(QWidget *owner) noexcept;

} // namespace kelvara
