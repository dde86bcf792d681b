#pragma once

// Starting the program for the program tests: each run in its own working folder with its own
// settings file and XDG folders, without a display or on a virtual X display, its output read
// line by line.

#include "support/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kelvara::program_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using kelvara::testing::TTemporaryFolder;

// The folders of one run: the working folder with its Kelvara.ini and the XDG folders.
class TRunFolders
{
public:
    TRunFolders()
    {
        for (const char *name : {"cwd", "runtime", "config", "data", "home"}) {
            fs::create_directories(FFolder / name);
        }
        fs::permissions(FFolder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        TTemporaryFolder::WriteFile(FFolder / "cwd/Kelvara.ini",
                                    "[CheckForUpdates]\nEnabled=0\n"
                                    "[UsageStatistics]\nEnabled=0\n");
    }
    fs::path Path(const char *name) const { return FFolder / name; }
    std::string Ini() const { return TTemporaryFolder::ReadFile(FFolder / "cwd/Kelvara.ini"); }
    // The program in a folder of this run ("program/bin"), beside links to the files it reads
    // there, so that a development build keeps its data folders ("program/GlobalAppData" and
    // "program/UserAppData") inside the run and not beside the build's program. The program is
    // a hard link where the file system allows one, else a copy.
    fs::path ProgramOfItsOwn() const
    {
        const fs::path built = KELVARA_PROGRAM;
        const fs::path folder = FFolder / "program/bin";
        fs::create_directories(folder);
        for (const fs::directory_entry &entry : fs::directory_iterator(built.parent_path())) {
            if (entry.path().filename() != built.filename()) {
                fs::create_symlink(entry.path(), folder / entry.path().filename());
            }
        }
        const fs::path program = folder / built.filename();
        std::error_code error;
        fs::create_hard_link(built, program, error);
        if (error) {
            fs::copy_file(built, program);
        }
        return program;
    }

private:
    TTemporaryFolder FFolder;
};

// A virtual X server on a display number it chooses itself; ends with the object.
class TVirtualDisplay
{
public:
    static constexpr const char *ServerPath = "/usr/bin/Xvfb";

    static bool Available() { return ::access(ServerPath, X_OK) == 0; }

    TVirtualDisplay()
    {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        FPid = ::fork();
        if (FPid == 0) {
            // The server writes its display number to the descriptor it is given.
            const int fd = ::dup(fds[1]);
            const std::string fdText = std::to_string(fd);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(ServerPath,
                    ServerPath,
                    "-displayfd",
                    fdText.c_str(),
                    "-nolisten",
                    "tcp",
                    "-screen",
                    "0",
                    "1280x800x24",
                    static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) {
            FDisplay = ":" + number;
        }
    }
    ~TVirtualDisplay()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    TVirtualDisplay(const TVirtualDisplay &) = delete;
    TVirtualDisplay &operator=(const TVirtualDisplay &) = delete;

    // Empty when the server did not start.
    const std::string &Display() const noexcept { return FDisplay; }

private:
    pid_t FPid = -1;
    std::string FDisplay;
};

// One start of the program with its standard error stream read line by line: without a
// display, or on `display` through the X platform.
class TProgram
{
public:
    // `folder` is the working folder among the run's folders; `program` the program started;
    // `inChild` runs in the new process before the program starts there (only calls that are
    // safe after a fork; it may end the process with _exit).
    TProgram(const TRunFolders &folders,
             const std::vector<std::string> &arguments,
             const std::string &display = {},
             const char *folder = "cwd",
             const std::string &program = KELVARA_PROGRAM,
             void (*inChild)() = nullptr)
    {
        // The desktop bus library the X platform loads keeps one buffer to the end.
        const std::string leakRules = folders.Path("lsan.supp").string();
        if (!display.empty()) {
            TTemporaryFolder::WriteFile(leakRules, "leak:libdbus-1.so\n");
        }
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            ::dup2(fds[1], STDOUT_FILENO);
            if (::chdir(folders.Path(folder).c_str()) != 0) {
                ::_exit(127);
            }
            if (display.empty()) {
                ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            } else {
                ::setenv("QT_QPA_PLATFORM", "xcb", 1);
                ::setenv("DISPLAY", display.c_str(), 1);
                ::setenv("LSAN_OPTIONS", ("suppressions=" + leakRules).c_str(), 1);
            }
            ::setenv("KELVARA_LOG", "all", 1);
            ::setenv("XDG_RUNTIME_DIR", folders.Path("runtime").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", folders.Path("config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", folders.Path("data").c_str(), 1);
            // The program's folders below the home folder (documents) stay inside the run.
            ::setenv("HOME", folders.Path("home").c_str(), 1);
            std::vector<char *> argv{const_cast<char *>(program.c_str())};
            for (const std::string &argument : arguments) {
                argv.push_back(const_cast<char *>(argument.c_str()));
            }
            argv.push_back(nullptr);
            if (inChild != nullptr) {
                inChild();
            }
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        FOutput = fds[0];
    }
    ~TProgram()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        ::close(FOutput);
    }

    // Reads output until a line contains `text` or the time is up.
    bool WaitForLine(const std::string &text, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            if (Contains(text)) {
                return true;
            }
            if (!ReadSome(deadline)) {
                return Contains(text);
            }
        }
    }
    // Reads output until `done` holds for the text read so far or the time is up.
    template <class Done>
    bool WaitUntil(Done done, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            if (done(FText)) {
                return true;
            }
            if (!ReadSome(deadline)) {
                return done(FText);
            }
        }
    }
    bool Contains(const std::string &text) const { return FText.find(text) != std::string::npos; }
    const std::string &Text() const noexcept { return FText; }
    void Signal(int signal) const { ::kill(FPid, signal); }
    pid_t Pid() const noexcept { return FPid; }

    // The exit status; -1 when the program did not end in time or ended by a signal.
    int Wait(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            int status = 0;
            if (::waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                while (ReadSome(Clock::now() + 200ms)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (Clock::now() >= deadline) {
                return -1;
            }
            ReadSome(Clock::now() + 50ms);
        }
    }

private:
    bool ReadSome(Clock::time_point deadline)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{FOutput, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::read(FOutput, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        FText.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t FPid = -1;
    int FOutput = -1;
    std::string FText;
};

// The first whole line that begins with `start` and holds `part`; empty when none does.
inline std::string
LineStarting(const std::string &text, const std::string &start, const std::string &part = {})
{
    for (std::size_t at = text.find(start); at != std::string::npos;
         at = text.find(start, at + 1)) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            return {};
        }
        const std::string line = text.substr(at, end - at);
        if (line.find(part) != std::string::npos) {
            return line;
        }
    }
    return {};
}

// The number after `key` in `line`; -1 when the key is missing.
inline long long Field(const std::string &line, const std::string &key)
{
    const std::size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size() + 2);
}

} // namespace kelvara::program_test
