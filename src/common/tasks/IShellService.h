#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kelvara {

// Called on the main thread with the exit code of the desktop program that handled a request.
using TShellDone = std::function<void(std::int32_t exitCode)>;

// Hands links and mail to the programs the desktop is set up with (browser, mail program).
// A request returns at once; `done`, when given, runs later on the main thread with the
// handler's exit code (0 success). Main thread.
class IShellService
{
public:
    virtual ~IShellService() = default;

    virtual void OpenURL(const WideString &url, TShellDone done) = 0;
    // Opens the mail program with a new message; empty arguments are left out.
    virtual void ComposeMail(const WideString &subject,
                             const WideString &body,
                             const WideString &attachment,
                             const WideString &recipient,
                             TShellDone done) = 0;
};

// Installs the program's service; nullptr removes it. Tests install a recording one.
void SetShellService(std::unique_ptr<IShellService> service) noexcept;
// The installed service; nullptr while none is installed.
IShellService *ShellService() noexcept;

// Opens a web link: traces "OpenURL" with the url in the usage statistics, then hands the
// url to the shell service when its scheme is http, https, mailto or file. Other schemes are
// logged (category "tasks") and nothing opens. The result is not examined. Main thread.
void ShellOpenURL(const WideString &url);
// True for the schemes ShellOpenURL opens (compared without regard to case).
bool IsOpenableURL(std::u16string_view url) noexcept;
// True for http and https urls only: the links taken from outside the program.
bool IsWebURL(std::u16string_view url) noexcept;

} // namespace kelvara
