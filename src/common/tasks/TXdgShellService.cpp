/*
 * Turns link and mail requests into argument lists and runs each one in its own pool task. OpenURL
 * and ComposeMail both end in Run, which starts a task holding the program, its arguments and the
 * caller's callback. Execute fills in the result on the pool thread, and OnReady then passes it to
 * the callback.
 */
#include "common/tasks/TXdgShellService.h"

#include "common/tasks/TJxCustomTask.h"
#include "platform/system/ProgramRunner.h"

#include <utility>

namespace kelvara {

namespace {

// Starts the program in a pool thread and waits there for its exit.
class TRunProgramTask final : public TJxTask
{
public:
    TRunProgramTask(std::string program, std::vector<std::string> arguments, TShellDone done)
        : FArguments(std::move(arguments))
    {
        FResult.Program = std::move(program);
        // The program's end cancels the wait; the desktop program itself goes on.
        SetAllowForcedCancelling(true);
        // The sender is this very task, so the cast reaches its FResult. An empty callback is
        // allowed; the result is then dropped.
        OnReady = [done = std::move(done)](TJxCustomTask &sender) {
            if (done) {
                done(static_cast<TRunProgramTask &>(sender).FResult);
            }
        };
    }

    const char *ClassName() const noexcept override { return "TRunProgramTask"; }

protected:
    void Execute() override
    {
        // A cancel recorded for this task is raised out of the callback, which makes the wait a
        // cancellation point.
        const TProgramRunResult result =
            RunProgramAndWait(FResult.Program, FArguments, [this] { CheckCancelled(); });
        FResult.Started = result.Started;
        // A tool that fails to start with error 2 gives ExitCode 3 and SystemError 2; one that ran
        // and exited with 4 gives 4 and 0.
        FResult.ExitCode = result.Started ? result.ExitCode : TXdgShellService::NotStartedExitCode;
        FResult.SystemError = result.Started ? 0 : result.Error;
    }

private:
    std::vector<std::string> FArguments;
    TShellResult FResult;
};

} // namespace

TXdgShellService::TXdgShellService(std::string openProgram, std::string mailProgram)
    : FOpenProgram(std::move(openProgram))
    , FMailProgram(std::move(mailProgram))
{}

void TXdgShellService::OpenURL(const WideString &url, TShellDone done)
{
    // The URL is one argument whatever characters it holds, so it needs no quoting.
    Run(FOpenProgram, {WideToUtf8(url)}, std::move(done));
}

void TXdgShellService::ComposeMail(const WideString &subject,
                                   const WideString &body,
                                   const WideString &attachment,
                                   const WideString &recipient,
                                   TShellDone done)
{
    Run(FMailProgram, MailArguments(subject, body, attachment, recipient), std::move(done));
}

std::vector<std::string> TXdgShellService::MailArguments(const WideString &subject,
                                                         const WideString &body,
                                                         const WideString &attachment,
                                                         const WideString &recipient)
{
    std::vector<std::string> arguments;
    // Name and value go in as two separate arguments. An empty value must drop its name as well,
    // or the tool would take the next option as the value: subject "Hi" with an empty body gives
    // just "--subject", "Hi".
    const auto option = [&arguments](const char *name, const WideString &value) {
        if (!value.empty()) {
            arguments.emplace_back(name);
            arguments.push_back(WideToUtf8(value));
        }
    };
    option("--subject", subject);
    option("--body", body);
    option("--attach", attachment);
    // The recipient has no option name and comes last.
    if (!recipient.empty()) {
        arguments.push_back(WideToUtf8(recipient));
    }
    return arguments;
}

// The task gets its own copy of the program name, so it does not depend on this object's strings
// while it runs.
void TXdgShellService::Run(const std::string &program,
                           std::vector<std::string> arguments,
                           TShellDone done)
{
    (new TRunProgramTask(program, std::move(arguments), std::move(done)))->Start();
}

} // namespace kelvara
