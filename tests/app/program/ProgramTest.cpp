// The program itself: started as a separate process without a display, and on a virtual X
// display where the X server is installed, each run in its own working folder with its own
// settings file and XDG folders.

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
    TProgram(const TRunFolders &folders,
             const std::vector<std::string> &arguments,
             const std::string &display = {})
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
            if (::chdir(folders.Path("cwd").c_str()) != 0) {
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

// The platform the program runs on: empty for none, else an X display.
class ProgramRunTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam()) {
            if (!TVirtualDisplay::Available()) {
                GTEST_SKIP() << "no virtual X server installed";
            }
            FServer = std::make_unique<TVirtualDisplay>();
            ASSERT_FALSE(FServer->Display().empty()) << "the virtual X server did not start";
        }
    }
    std::string Display() const { return FServer ? FServer->Display() : std::string(); }

private:
    std::unique_ptr<TVirtualDisplay> FServer;
};

TEST_P(ProgramRunTest, RunsUntilTheSystemAsksItToEndAndKeepsItsWindowSettings)
{
    TRunFolders folders;
    TProgram program(folders, {}, Display());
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
    // The generator's signal type item shows the catalogue's text of its value.
    EXPECT_TRUE(program.Contains("running, signal Sine")) << program.Text();
    ASSERT_TRUE(program.WaitForLine("[measure] Demo CS31", left())) << program.Text();
    EXPECT_TRUE(program.Contains("(demonstration)"));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
    EXPECT_TRUE(program.Contains("[devices] closing oscilloscope Demo CS31"));
    EXPECT_TRUE(program.Contains("[devices] closing generator Demo CS31"));
    const std::string ini = folders.Ini();
    for (const char *key :
         {"[ApplicationGeneral]",
          "Left=",
          "Top=",
          "Width=",
          "Height=",
          "State=",
          // The menu bar and the View toolbar are shown in the main dock's first row.
          "[Main toolbars]",
          "Main menu=1",
          "Main menu row=1",
          "View=1",
          "View row=1",
          // The demonstration generator's window keeps its place.
          "[AWG control window for "}) {
        EXPECT_NE(ini.find(key), std::string::npos) << key << "\n" << ini;
    }
    // The data collectors' folder lies in the documents of the home folder.
    EXPECT_TRUE(fs::is_directory(folders.Path("home") / "Documents/Velmor/Kelvara"));
}

INSTANTIATE_TEST_SUITE_P(Platforms,
                         ProgramRunTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "VirtualDisplay" : "Offscreen";
                         });

// The first whole line that begins with `start` and holds `part`; empty when none does.
std::string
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
long long Field(const std::string &line, const std::string &key)
{
    const std::size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size() + 2);
}

// The measured sine lights more pixels of the first line's colour than half the columns of
// the first graph's draw rect. Only graphs showing two lines count: the generator window's
// preview graph is the first of its own window too.
bool FirstLineLightsHalfTheColumns(const std::string &text)
{
    for (std::size_t at = text.find("[graph] pixels graph=1 "); at != std::string::npos;
         at = text.find("[graph] pixels graph=1 ", at + 1)) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        const std::string line = text.substr(at, end - at);
        if (Field(line, "line1") >= 0 && Field(line, "line0") > Field(line, "width") / 2) {
            return true;
        }
    }
    return false;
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
    // The scope's channels; the generator window's preview shows a line in a graph 1 of its own.
    const std::string first =
        LineStarting(program.Text(), "[graph] line shown graph=1 index=0 ", " channel=");
    const std::string second =
        LineStarting(program.Text(), "[graph] line shown graph=1 index=1 ", " channel=");
    EXPECT_NE(first.find(" side=left "), std::string::npos) << first;
    EXPECT_NE(first.find(" channel=1"), std::string::npos) << first;
    EXPECT_NE(second.find(" side=right "), std::string::npos) << second;
    EXPECT_NE(second.find(" channel=2"), std::string::npos) << second;

    EXPECT_TRUE(program.WaitUntil(FirstLineLightsHalfTheColumns, left())) << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
}

TEST(ProgramTest, WithoutAScreenTheTemplateWindowIsSkippedAndTheDemonstrationMeasures)
{
    TRunFolders folders;
    fs::create_directories(folders.Path("templates"));
    TTemporaryFolder::WriteFile(folders.Path("cwd") / "Kelvara.ini",
                                "[CheckForUpdates]\nEnabled=0\n[UsageStatistics]\nEnabled=0\n"
                                "[Paths]\nMeasurementTemplates="
                                    + folders.Path("templates").string() + "\n");
    TProgram program(folders, {});
    const auto deadline = Clock::now() + 30s;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };
    ASSERT_TRUE(program.WaitForLine("[startup] deferred start-up done", left())) << program.Text();
    EXPECT_NE(program.Text().find("[startup] the measurement-template window is skipped"),
              std::string::npos)
        << program.Text();
    EXPECT_TRUE(program.WaitUntil(FirstLineLightsHalfTheColumns, left())) << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
}

TEST(ProgramTest, TheStoredWorkingCopyOfTheChannelColoursColoursTheChannels)
{
    TRunFolders folders;
    TTemporaryFolder::WriteFile(folders.Path("cwd") / "Kelvara.ini",
                                "[CheckForUpdates]\nEnabled=0\n[UsageStatistics]\nEnabled=0\n"
                                "[Schemes]\nChannelColors=\x7FUnsaved\n"
                                "[Schemes.ChannelColors]\n\x7FUnsaved=$123456;$654321\n");
    TProgram program(folders, {});
    ASSERT_TRUE(program.WaitForLine("[graph] line shown graph=1 index=1 ", 30s)) << program.Text();
    const std::string first =
        LineStarting(program.Text(), "[graph] line shown graph=1 index=0 ", " channel=");
    const std::string second =
        LineStarting(program.Text(), "[graph] line shown graph=1 index=1 ", " channel=");
    EXPECT_NE(first.find(" colour=$123456 "), std::string::npos) << first;
    EXPECT_NE(second.find(" colour=$654321 "), std::string::npos) << second;
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
}

// The main dock's logo window draws the maker's logo in one of its heights.
bool LogoDrawn(const std::string &text)
{
    for (std::size_t at = text.find("[startup] main logo "); at != std::string::npos;
         at = text.find("[startup] main logo ", at + 1)) {
        const std::size_t end = text.find('\n', at);
        if (end != std::string::npos && Field(text.substr(at, end - at), "height") > 0) {
            return true;
        }
    }
    return false;
}

TEST(ProgramTest, TheMainDocksLogoWindowHoldsTheLogo)
{
    TRunFolders folders;
    TProgram program(folders, {});
    EXPECT_TRUE(program.WaitUntil(LogoDrawn, 30s)) << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
}

TEST(ProgramTest, TheAutomaticDesktopOfOneRunIsRestoredByTheNext)
{
    TRunFolders folders;
    // Portable: the automatic files lie beside this build's program, apart from other tests.
    TTemporaryFolder::WriteFile(folders.Path("cwd") / "Kelvara.ini",
                                folders.Ini()
                                    + "[Paths]\nPortable=1\n[AutoFiles]\nAutoSaveDesktop=1\n"
                                      "AutoLoadLastAutoSavedDesktop=1\n");
    const fs::path autoSaved = fs::path(KELVARA_PROGRAM).parent_path() / "AutoSave/AutoSaved.jxs";
    fs::remove(autoSaved);
    {
        TProgram first(folders, {});
        ASSERT_TRUE(first.WaitForLine("[graph] line shown graph=1 index=1 ", 30s)) << first.Text();
        first.Signal(SIGTERM);
        EXPECT_EQ(first.Wait(10s), 0) << first.Text();
        EXPECT_FALSE(first.Contains("[startup] loading desktop"));
    }
    ASSERT_TRUE(fs::is_regular_file(autoSaved));

    // No instrument is connected: the desktop's demonstration scope measures again and the
    // restored graph draws its sine.
    TProgram second(folders, {});
    const auto deadline = Clock::now() + 30s;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };
    EXPECT_TRUE(second.WaitForLine("[startup] loading desktop " + autoSaved.string(), left()))
        << second.Text();
    EXPECT_TRUE(second.WaitUntil(FirstLineLightsHalfTheColumns, left())) << second.Text();
    EXPECT_TRUE(second.Contains("[files] " + autoSaved.string() + " switch d: chunk form DESK"))
        << second.Text();
    second.Signal(SIGTERM);
    EXPECT_EQ(second.Wait(10s), 0) << second.Text();

    // A desktop named with -d goes through the same file load.
    const fs::path named = folders.Path("named.jxs");
    fs::copy_file(autoSaved, named, fs::copy_options::overwrite_existing);
    TProgram third(folders, {"-d", named.string()});
    EXPECT_TRUE(third.WaitForLine("[files] " + named.string() + " switch d: chunk form DESK", 30s))
        << third.Text();
    third.Signal(SIGTERM);
    EXPECT_EQ(third.Wait(10s), 0) << third.Text();
    fs::remove(autoSaved);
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

namespace {

// The number of lines of the output that begin with `start`.
int LinesStarting(const std::string &text, const std::string &start)
{
    int count = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        count += text.compare(at, start.size(), start) == 0 ? 1 : 0;
        at = end + 1;
    }
    return count;
}

} // namespace

TEST(ProgramTest, ACommandLineThatCannotBeCarriedOutEndsWithStatusOne)
{
    struct TCase
    {
        std::vector<std::string> Arguments;
        int ErrorLines;
        int Status;
    };
    const TCase cases[] = {
        {{"-l", "no-such-file.jxo"}, 1, 1},
        {{}, 0, 0},
    };
    for (const TCase &c : cases) {
        TRunFolders folders;
        TTemporaryFolder::WriteFile(folders.Path("cwd") / "Kelvara.ini",
                                    "[CheckForUpdates]\nEnabled=0\n[UsageStatistics]\nEnabled=0\n"
                                    "[ApplicationGeneral]\nMultiple instances=1\n");
        TProgram program(folders, c.Arguments);
        ASSERT_TRUE(program.WaitForLine("[commandline] operations done", 30s)) << program.Text();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(10s), c.Status) << program.Text();
        EXPECT_EQ(LinesStarting(program.Text(), "error: "), c.ErrorLines) << program.Text();
        if (c.ErrorLines > 0) {
            EXPECT_NE(LineStarting(program.Text(), "error: ", "no-such-file.jxo"), "")
                << program.Text();
        }
    }
}
