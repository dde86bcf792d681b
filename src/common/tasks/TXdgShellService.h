#pragma once

#include "common/tasks/IShellService.h"

#include <string>
#include <vector>

namespace kelvara {

// The desktop's programs through the freedesktop.org tools: links through `xdg-open <url>`,
// mail through `xdg-email` with --subject, --body, --attach and the recipient, each given
// only when not empty. The tool runs without a shell; a pool task waits for its exit, never
// the main thread, and hands the result back to `done` on the main thread. A tool that
// cannot be started answers Started false with the system's error number, and exit code 3
// (the code the tools give for a missing program). The tool's standard streams stay the
// program's: a browser it starts inherits them and may outlive the wait.
// Needs the task pool; while none runs, requests end without calling `done`. Main thread.
class TXdgShellService final : public IShellService
{
public:
    static constexpr std::int32_t NotStartedExitCode = 3;

    // The programs to start in place of "xdg-open" and "xdg-email".
    explicit TXdgShellService(std::string openProgram = "xdg-open",
                              std::string mailProgram = "xdg-email");

    void OpenURL(const WideString &url, TShellDone done) override;
    void ComposeMail(const WideString &subject,
                     const WideString &body,
                     const WideString &attachment,
                     const WideString &recipient,
                     TShellDone done) override;

    // The arguments of the mail program for a request.
    static std::vector<std::string> MailArguments(const WideString &subject,
                                                  const WideString &body,
                                                  const WideString &attachment,
                                                  const WideString &recipient);

private:
    void Run(const std::string &program, std::vector<std::string> arguments, TShellDone done);

    std::string FOpenProgram;
    std::string FMailProgram;
};

} // namespace kelvara
