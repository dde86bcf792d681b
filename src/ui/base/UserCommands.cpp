/*
 * Runs a command and turns a caught exception into message text, shown after its handler has
 * ended.
 */
#include "ui/base/UserCommands.h"

#include "platform/rtl/Exception.h"
#include "ui/base/MessageDialogs.h"

namespace kelvara {

void RunUserCommand(const std::function<void()> &command) noexcept
{
    WideString message;
    try {
        command();
        // Success leaves here, so the error box below is reached only after a failure.
        return;
    } catch (const Exception &e) {
        message = e.Message();
    } catch (const std::exception &e) {
        message = Utf8ToWide(e.what());
    }
    try {
        MessageDlgW(message, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    } catch (...) {
        // Nothing more can be told to the user.
    }
}

} // namespace kelvara
