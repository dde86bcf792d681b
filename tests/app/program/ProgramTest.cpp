// The program itself: started as a separate process without a display, each run in its own
// working folder with its own settings file and XDG folders.

#include "support/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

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
        for (const char *name : {"cwd", "runtime", "config", "data"}) {
            fs::create_directories(FFolder / name);
        }
        fs::permissions(FFolder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        TTemporaryFolder::WriteFile(FFolder / "cwd/Kelvara.ini",
                                    "[CheckForUpdates]\nEnabled=0\n"
                                    "[UsageStatistics]\nEnabled=0\n");
    }
    fs::path Path(const char *name) const { return FFolder / name; }
    std::string Ini() const { return TTemporaryFolder::ReadFile(FFolder / "cwd/Kelvara.ini"); }

private:
    TTemporaryFolder FFolder;
};

// One start of the program with its standard error stream read line by line.
class TProgram
{
public:
    TProgram(const TRunFolders &folders, const std::vector<std::string> &arguments)
    {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            ::dup2(fds[1], STDOUT_FILENO);
            if (::chdir(folders.Path("cwd").c_str()) != 0) {
                ::_exit(127);
            }
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("KELVARA_LOG", "all", 1);
            ::setenv("XDG_RUNTIME_DIR", folders.Path("runtime").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", folders.Path("config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", folders.Path("data").c_str(), 1);
            std::vector<char *> argv{const_cast<char *>(KELVARA_PROGRAM)};
            for (const std::string &argument : arguments) {
                argv.push_back(const_cast<char *>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(KELVARA_PROGRAM, argv.data());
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

TEST(ProgramTest, RunsUntilTheSystemAsksItToEndAndKeepsItsWindowSettings)
{
    TRunFolders folders;
    TProgram program(folders, {});
    // Without instruments the program opens its demonstration instruments and measures. A
    // release build does this in well under a second; the bound leaves room for sanitizers on a
    // loaded machine.
    const auto deadline = Clock::now() + 30s;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };
    EXPECT_TRUE(program.WaitForLine("[devices] opened oscilloscope Demo CS31", left()));
    EXPECT_TRUE(program.WaitForLine(
        "(demonstration): output on, frequency 100000 Hz, amplitude 2, offset 0, running", left()));
    EXPECT_TRUE(program.Contains("[devices] opened generator Demo CS31"));
    ASSERT_TRUE(program.WaitForLine("[measure] Demo CS31", left())) << program.Text();
    EXPECT_TRUE(program.Contains("(demonstration)"));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
    EXPECT_TRUE(program.Contains("[devices] closing oscilloscope Demo CS31"));
    EXPECT_TRUE(program.Contains("[devices] closing generator Demo CS31"));
    const std::string ini = folders.Ini();
    for (const char *key :
         {"[ApplicationGeneral]", "Left=", "Top=", "Width=", "Height=", "State="}) {
        EXPECT_NE(ini.find(key), std::string::npos) << key << "\n" << ini;
    }
}

// The complete line of `text` that starts with `start`; empty when there is none.
std::string LineStarting(const std::string &text, const std::string &start)
{
    const std::size_t at = text.find(start);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find('\n', at);
    return end == std::string::npos ? std::string() : text.substr(at, end - at);
}

// The number after `key` in `line`; -1 when the key is missing.
long long Field(const std::string &line, const std::string &key)
{
    const std::size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size() + 2);
}

TEST(ProgramTest, TheFirstGraphShowsTheDemonstrationScopesChannels)
{
    TRunFolders folders;
    TProgram program(folders, {});
    const auto deadline = Clock::now() + 30s;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };
    ASSERT_TRUE(program.WaitForLine("[graph] line shown graph=1 index=1 ", left()))
        << program.Text();
    const std::string first = LineStarting(program.Text(), "[graph] line shown graph=1 index=0 ");
    const std::string second = LineStarting(program.Text(), "[graph] line shown graph=1 index=1 ");
    EXPECT_NE(first.find(" side=left "), std::string::npos) << first;
    EXPECT_NE(first.find(" channel=1"), std::string::npos) << first;
    EXPECT_NE(second.find(" side=right "), std::string::npos) << second;
    EXPECT_NE(second.find(" channel=2"), std::string::npos) << second;

    // The measured sine lights more pixels of the first line's colour than half the
    // columns of the draw rect.
    const auto lit = [](const std::string &text) {
        for (std::size_t at = text.find("[graph] pixels graph=1 "); at != std::string::npos;
             at = text.find("[graph] pixels graph=1 ", at + 1)) {
            const std::size_t end = text.find('\n', at);
            if (end == std::string::npos) {
                break;
            }
            const std::string line = text.substr(at, end - at);
            if (Field(line, "line0") > Field(line, "width") / 2) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(program.WaitUntil(lit, left())) << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
}

TEST(ProgramTest, ASecondStartHandsItsCommandLineToTheFirst)
{
    TRunFolders folders;
    TProgram first(folders, {});
    ASSERT_TRUE(first.WaitForLine("[startup] deferred start-up done", 30s)) << first.Text();

    // Status 0 means the running instance took the command line within the guard's 5 s;
    // the process's own start is not timed, as a loaded machine slows it at will.
    TProgram second(folders, {"-d", "x y.jxs"});
    EXPECT_EQ(second.Wait(20s), 0) << second.Text();
    EXPECT_TRUE(
        first.WaitForLine("[commandline] new command line (2 items): \"-d\" \"x y.jxs\"", 5s))
        << first.Text();
    EXPECT_FALSE(second.Contains("[startup] creating the main window"));

    // A stopped first instance does not answer: the next start gives up with an error.
    first.Signal(SIGSTOP);
    TProgram third(folders, {"-x"});
    EXPECT_EQ(third.Wait(20s), 1) << third.Text();
    EXPECT_TRUE(third.Contains("error: the running instance does not answer")) << third.Text();
    first.Signal(SIGCONT);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(10s), 0) << first.Text();
}

} // namespace
