/*
 * Tests how a second start of a program finds the first through a shared folder, hands over its
 * parameters and ends. Real processes are needed for this, so a forked child plays one instance
 * and the test process the other, with a pipe deciding when the child begins. Children are forked
 * before the test creates its own guard, since the guard's listener is a thread. Further tests
 * cover a first instance that hangs, folders the guard declines to use, malformed frames on the
 * socket, and the lock that a program waits for at exit.
 */
#include "platform/system/TSingleInstanceGuard.h"

#include "support/TemporaryFolder.h"

#include <condition_variable>
#include <cstring>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kelvara {
namespace {

using namespace std::chrono_literals;

// Collects the texts that reach a first instance's receive handler (listener thread).
class TReceived
{
public:
    TSingleInstanceGuard::TReceiveHandler Handler()
    {
        // The handler keeps a pointer to this object, so the tests declare it before the guard,
        // which is then destroyed first.
        return [this](std::u16string text) {
            std::lock_guard lock(FLock);
            FTexts.push_back(std::move(text));
            FChanged.notify_all();
        };
    }
    std::vector<std::u16string> WaitFor(std::size_t count)
    {
        std::unique_lock lock(FLock);
        // Gives up after 5 s and returns what has arrived, so a missing text fails the caller's
        // check instead of hanging the test. A count of 0 returns at once.
        FChanged.wait_for(lock, 5s, [&] { return FTexts.size() >= count; });
        return FTexts;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::u16string> FTexts;
};

// A child process, forked while the test process has no other thread, that waits for the
// go signal and then runs `body`; its exit status is body's answer.
class TChild
{
public:
    template <class F>
    explicit TChild(F body)
    {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        // The child gets a copy of the parent's memory, so a body that captures by reference sees
        // the values from the moment of the fork.
        FPid = ::fork();
        if (FPid == 0) {
            ::close(fds[1]);
            char go = 0;
            // The read blocks until Go() writes its byte; a pipe closed without one gives 99. The
            // child then leaves through _exit, which skips the exit handlers and static
            // destructors it inherited from the test program.
            const int status = ::read(fds[0], &go, 1) == 1 ? body() : 99;
            ::_exit(status);
        }
        ::close(fds[0]);
        FGo = fds[1];
    }
    ~TChild()
    {
        // Runs for a child that was not waited for, such as after a failed assertion. SIGKILL also
        // ends a stopped process.
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    void Go()
    {
        EXPECT_EQ(::write(FGo, "g", 1), 1);
        ::close(FGo);
    }
    // The exit status; -1 when the child did not exit normally.
    int Wait()
    {
        int status = 0;
        ::waitpid(FPid, &status, 0);
        // Once reaped, the process id may be reused, so the destructor must not signal it.
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t Pid() const noexcept { return FPid; }

private:
    pid_t FPid = -1;
    int FGo = -1;
};

// Exit status of a second start: 0 ended after the hand-over, 1 hand-over failed, 2 runs.
int SecondStart(const std::string &folder,
                const std::string &program,
                const std::vector<std::u16string> &parameters)
{
    // Only an exit status gets back to the parent, so the exception is turned into a number here.
    try {
        TSingleInstanceGuard guard(folder, program);
        return guard.CheckPreviousInstance(parameters, nullptr) ? 0 : 2;
    } catch (const EInstanceHandOver &) {
        return 1;
    }
}

class TSingleInstanceGuardTest : public ::testing::Test
{
protected:
    testing::TTemporaryFolder Temporary;
    // The folder is only named, not created; Temporary must be declared first because the path
    // comes from it.
    std::string Folder = (Temporary.Path() / "guard").string();
};

TEST_F(TSingleInstanceGuardTest, ASecondStartHandsItsParametersToTheFirst)
{
    struct TCase
    {
        const char *Program;
        std::vector<std::u16string> Parameters;
        int Status;
        bool Delivered;
        std::u16string Text;
    };
    // Each parameter arrives followed by CR LF. A start without parameters still delivers an empty
    // text, which Delivered tells apart from no text at all. Another program path in the same
    // folder hands nothing over and runs.
    const TCase cases[] = {
        {"/opt/a/kelvara", {u"-d", u"x y.jxs"}, 0, true, u"-d\r\nx y.jxs\r\n"},
        {"/opt/a/kelvara", {}, 0, true, u""},
        {"/opt/b/kelvara", {u"-d", u"z.jxs"}, 2, false, u""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Program);
        // Forked before the guard below starts its listener thread, but held back until that guard
        // is in place.
        TChild second([&] { return SecondStart(Folder, c.Program, c.Parameters); });
        TReceived received;
        TSingleInstanceGuard first(Folder, "/opt/a/kelvara");
        ASSERT_FALSE(first.CheckPreviousInstance({u"-own"}, received.Handler()));
        EXPECT_TRUE(first.IsFirstInstance());
        second.Go();
        EXPECT_EQ(second.Wait(), c.Status);
        // The second process has already ended here, so where nothing is expected the texts are
        // read without waiting. A size of 1 also shows that the first instance's own "-own" was
        // not delivered to itself.
        const std::vector<std::u16string> texts = received.WaitFor(c.Delivered ? 1 : 0);
        ASSERT_EQ(texts.size(), c.Delivered ? 1u : 0u);
        if (c.Delivered) {
            EXPECT_EQ(texts[0], c.Text);
        }
    }
}

TEST_F(TSingleInstanceGuardTest, AStoppedFirstInstanceTimesOutAndItsLockGoesWithIt)
{
    // Becomes the first instance and then stops itself: it still holds the lock but can no longer
    // reply.
    TChild first([&] {
        TSingleInstanceGuard guard(Folder, "/opt/a/kelvara");
        if (guard.CheckPreviousInstance({}, [](std::u16string) {})) {
            return 3;
        }
        ::raise(SIGSTOP);
        return 0;
    });
    first.Go();
    int status = 0;
    // WUNTRACED makes waitpid report the stop; without it the call would wait for an exit that
    // does not come.
    ASSERT_EQ(::waitpid(first.Pid(), &status, WUNTRACED), first.Pid());
    ASSERT_TRUE(WIFSTOPPED(status));

    TSingleInstanceGuard second(Folder, "/opt/a/kelvara");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(second.CheckPreviousInstance({u"-x"}, nullptr, 300ms), EInstanceHandOver);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    // A failed hand-over does not promote the caller while the stopped process still holds the
    // lock.
    EXPECT_FALSE(second.IsFirstInstance());

    // The kernel drops the lock of a killed instance: the next start is the first.
    ::kill(first.Pid(), SIGKILL);
    // Death by a signal reads as -1. Reaping the child here also makes sure it is gone before the
    // next guard tries the lock.
    EXPECT_EQ(first.Wait(), -1);
    TSingleInstanceGuard next(Folder, "/opt/a/kelvara");
    EXPECT_FALSE(next.CheckPreviousInstance({}, nullptr));
    EXPECT_TRUE(next.IsFirstInstance());
}

TEST_F(TSingleInstanceGuardTest, AnUnsafeFolderMakesAnIndependentInstance)
{
    const std::string target = (Temporary.Path() / "target").string();
    // The target is a private directory, so the link case is refused for being a link and not for
    // its target's mode.
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    struct TCase
    {
        const char *Name;
        std::function<void(const std::string &)> Make;
        const char *Reason;
    };
    const TCase cases[] = {
        {"open", [](const std::string &p) { ::mkdir(p.c_str(), 0755); }, "open to other users"},
        {"file",
         [](const std::string &p) { testing::TTemporaryFolder::WriteFile(p, "x"); },
         "not a directory"},
        {"link",
         [&](const std::string &p) { std::filesystem::create_directory_symlink(target, p); },
         "not a directory"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string folder = (Temporary.Path() / c.Name).string();
        c.Make(folder);
        TSingleInstanceGuard guard(folder, "/opt/a/kelvara");
        ::testing::internal::CaptureStderr();
        // False lets the program run on, while the check after it shows that it does not count as
        // the first instance either. The reason goes to stderr.
        EXPECT_FALSE(guard.CheckPreviousInstance({}, nullptr));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.Reason), std::string::npos) << said;
        EXPECT_FALSE(guard.IsFirstInstance());
    }
}

TEST_F(TSingleInstanceGuardTest, MalformedFramesAreRefusedWithoutAnAnswer)
{
    TReceived received;
    TSingleInstanceGuard first(Folder, "/opt/a/kelvara");
    ASSERT_FALSE(first.CheckPreviousInstance({}, received.Handler()));
    const auto connect = [&] {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, first.SocketPath().c_str());
        EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        return s;
    };
    struct TCase
    {
        const char *Name;
        std::string Bytes;
    };
    using namespace std::string_literals;
    // A frame is a little-endian 4-byte length, which counts what follows it, then a 4-byte kind
    // and the text in 2-byte units. The first case announces 1 MiB + 6 bytes; the odd one has 5,
    // the kind and half a unit; the truncated one announces 8 but brings 6. The s suffix keeps the
    // zero bytes in the strings.
    const TCase cases[] = {
        {"over 1 MiB", "\x06\x00\x10\x00\x00\x00\x00\x00"s},
        {"shorter than its kind", "\x02\x00\x00\x00\x00\x00"s},
        {"odd text length", "\x05\x00\x00\x00\x00\x00\x00\x00\x41"s},
        {"unknown kind", "\x06\x00\x00\x00\x00\x80\x00\x00\x41\x00"s},
        {"truncated", "\x08\x00\x00\x00\x00\x00\x00\x00\x41\x00"s},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const int s = connect();
        ASSERT_EQ(::send(s, c.Bytes.data(), c.Bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(c.Bytes.size()));
        ::shutdown(s, SHUT_WR);
        // Closed without an answer (a reset when unread bytes were left).
        char answer[4];
        // Shutting down the sending side shows the guard that no more bytes follow, so the
        // truncated frame does not leave it waiting for the rest.
        EXPECT_LE(::recv(s, answer, sizeof answer, 0), 0);
        ::close(s);
    }
    // A well-formed frame after the refused ones shows that the listener still serves.
    const int s = connect();
    EXPECT_EQ(SendParamsToInstance(s, {u"ok"}, std::chrono::steady_clock::now() + 5s), 0);
    ::close(s);
    // Exactly one text proves that none of the malformed frames reached the handler.
    EXPECT_EQ(received.WaitFor(1), std::vector<std::u16string>{u"ok\r\n"});
}

TEST_F(TSingleInstanceGuardTest, ExitWaitReturnsAtOnceUnlessACooperatingProgramHoldsTheLock)
{
    // Also leaves the lock file in place, which the open below relies on because it does not pass
    // O_CREAT.
    EXPECT_TRUE(WaitForAppEvent(Folder, 10000));
    const std::string path = Folder + "/KelvaraAppWait.lock";
    const int holder = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // An flock lock belongs to the open file description, so this one conflicts with a separate
    // open even within the same process.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_FALSE(WaitForAppEvent(Folder, 100));
    ::close(holder);
    // Closing the only descriptor released the lock, so the long limit is not used up.
    EXPECT_TRUE(WaitForAppEvent(Folder, 10000));
}

} // namespace
} // namespace kelvara
