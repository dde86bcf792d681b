/*
 * Passes a message to the desktop's shell service and reports a failure from the service's
 * callback; without a service the call does nothing.
 */
#include "ui/base/SendMail.h"

#include "common/tasks/IShellService.h"
#include "ui/base/MessageDialogs.h"

namespace kelvara {

void SendMail(const WideString &subject,
              const WideString &body,
              const WideString &attachmentPath,
              const WideString &,
              const WideString &,
              const WideString &,
              const WideString &recipientAddress)
{
    IShellService *service = ShellService();
    if (service == nullptr) {
        return;
    }
    // The callback captures nothing, so it does not depend on this call's arguments still
    // existing.
    service->ComposeMail(
        subject, body, attachmentPath, recipientAddress, [](const TShellResult &result) {
            if (!result.Succeeded()) {
                MessageDlgW(MailNotSentText(result), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
            }
        });
}

} // namespace kelvara
