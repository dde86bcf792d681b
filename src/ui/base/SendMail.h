#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

// Opens the desktop's mail program with a new message holding the subject, the body and the
// file `attachmentPath` attached, addressed to `recipientAddress`; empty values are left out.
// Returns at once: the user finishes and sends the message in the mail program. When the
// mail program reports a failure (a non-zero exit code, also when none is installed), an
// error box "Error sending mail (<code>)." with the reason after it (MailNotSentText)
// appears later with an OK button. The mail program
// sets the sender itself, so the sender arguments and the recipient's name are not used.
// Main thread.
void SendMail(const WideString &subject,
              const WideString &body,
              const WideString &attachmentPath,
              const WideString &senderName,
              const WideString &senderAddress,
              const WideString &recipientName,
              const WideString &recipientAddress);

} // namespace kelvara
