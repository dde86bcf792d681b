#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kelvara {

// What became of a request: the exit code of the desktop program that handled it (0 success),
// or, when it could not be started, the system's error number.
struct TShellResult
{
    // The program that handled the request, as started ("xdg-open").
    std::string Program;
    bool Started = true;
    // The program's exit code; 3 (no program for the request) when it was not started.
    std::int32_t ExitCode = 0;
    // errno of the failed start; 0 when it started.
    std::int32_t SystemError = 0;

    bool Succeeded() const noexcept { return Started && ExitCode == 0; }
};

// Called on the main thread with the result of a request.
using TShellDone = std::function<void(const TShellResult &result)>;

// Hands links and mail to the programs the desktop is set up with (browser, mail program).
// A request returns at once; `done`, when given, runs later on the main thread with the
// result. Main thread.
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

// Opens a link or a local document: hands `address` (a url of a scheme IsOpenableURL takes,
// or the absolute path of a file) to the shell service. When it cannot be opened the user is
// told once, with LinkNotOpenedText, however often the service answers. Anything else is
// logged (category "tasks") and nothing opens. Main thread.
void OpenLink(const WideString &address);
// Opens a web link: traces "OpenURL" with the url in the usage statistics, then OpenLink.
void ShellOpenURL(const WideString &url);
// The message for an address that the shell could not open: a heading (text 0x100187 for a
// local file, 0x100188 for a PDF file without a program for it, else "The page could not be
// opened:"), the address in double quotes and, on a line of its own in brackets, the reason:
// the failed start with the system's text, or what the exit code of the freedesktop.org
// tools means.
WideString LinkNotOpenedText(const WideString &address, const TShellResult &result);
// The message for mail that the mail program did not take: "Error sending mail (<code>)."
// with code 1 when there is no mail program (the tool could not be started or found none),
// else the tool's exit code, then after a blank the reason as for a link.
WideString MailNotSentText(const TShellResult &result);
// True for the schemes ShellOpenURL opens (compared without regard to case).
bool IsOpenableURL(std::u16string_view url) noexcept;
// True for http and https urls only: the links taken from outside the program.
bool IsWebURL(std::u16string_view url) noexcept;

} // namespace kelvara
