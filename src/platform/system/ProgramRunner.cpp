/*
 * Starts a program by a direct spawn, waits for it and turns its wait status into an exit code.
 * Without a callback the wait blocks in waitpid; with one it alternates between a non-blocking
 * check, the callback and a short sleep.
 */
#include "platform/system/ProgramRunner.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

namespace kelvara {

TProgramRunResult RunProgramAndWait(const std::string &program,
                                    const std::vector<std::string> &arguments,
                                    const std::function<void()> &whileWaiting)
{
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 2);
    // The array points into the caller's strings, which must stay unchanged until the spawn
    // returns.
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);

    TProgramRunResult result;
    pid_t pid = 0;
    // The error number is the return value here; errno is not the place to look.
    const int spawned = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        result.Error = spawned;
        return result;
    }
    int status = 0;
    pid_t waited = 0;
    const int options = whileWaiting ? WNOHANG : 0;
    while (true) {
        waited = waitpid(pid, &status, options);
        if (waited < 0 && errno == EINTR) {
            continue;
        }
        // Zero comes only with WNOHANG while the child still runs, so `whileWaiting` is set
        // whenever the code below is reached.
        if (waited != 0) {
            break;
        }
        whileWaiting();
        const timespec pause{0, 50'000'000};
        nanosleep(&pause, nullptr);
    }
    if (waited < 0) {
        // Somebody else reaped the child; its status is lost, but it did run.
        result.Started = true;
        result.Error = errno;
        return result;
    }
    result.Started = true;
    if (WIFEXITED(status)) {
        result.ExitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // Signal 9 gives 137, the way shells report it.
        result.ExitCode = 128 + WTERMSIG(status);
    }
    return result;
}

} // namespace kelvara
