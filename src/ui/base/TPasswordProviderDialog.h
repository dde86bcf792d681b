#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

// The dialogs that ask the user for a password, shown through Dialogs(): one edit for the
// password of something that has one, two edits for a new password typed twice. Characters
// are shown as "*". The caption names `sCaption` (as an argument of the caption text, so
// whatever it holds is shown as it is), or is the plain password caption when `sCaption`
// is empty. Main thread.
class TPasswordProviderDialog
{
public:
    // True with the typed text in `sPassword` when the user pressed OK; false and an empty
    // password otherwise. `sID` names what the password opens; the dialog does not show it.
    static bool
    TryGetPassword(const WideString &sID, const WideString &sCaption, WideString &sPassword);
    // OK is refused with a message while the two entries differ; true with the password
    // once it closes with OK.
    static bool TryGetNewPassword(const WideString &sCaption, WideString &sPassword);
};

// Makes the password manager ask through these dialogs (the description it passes is the
// caption), on the calling thread; with false it asks nobody again.
void InstallPasswordDialogs(bool install);

} // namespace kelvara
