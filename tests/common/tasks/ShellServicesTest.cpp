#include "common/TUsageStatistics.h"
#include "common/tasks/IShellService.h"
#include "common/tasks/TXdgShellService.h"
#include "common/tasks/TaskPool.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/RecordingShellService.h"
#include "support/TemporaryFolder.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvara {
namespace {

class ShellOpenURLTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateUsageStatistics(u"test"); }
    void TearDown() override { FreeUsageStatistics(); }

    testing::TShellServiceScope FShell;
};

TEST_F(ShellOpenURLTest, OpensKnownSchemesAndTracesEveryURL)
{
    struct TCase
    {
        const char16_t *Url;
        bool Opened;
    };
    const TCase cases[] = {
        {u"https://example.org/a", true},
        {u"HTTP://example.org", true},
        {u"mailto:someone@example.org", true},
        {u"file:///tmp/x.html", true},
        {u"javascript:alert(1)", false},
        {u"https", false},
        {u"example.org", false},
        {u"", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Url));
        FShell.Service().Requests.clear();
        const std::size_t traces = GlobalUsageStatistics().Traces().size();
        ShellOpenURL(c.Url);
        if (c.Opened) {
            EXPECT_EQ(FShell.Service().Requests,
                      std::vector<std::string>{"open " + WideToUtf8(c.Url)});
        } else {
            EXPECT_TRUE(FShell.Service().Requests.empty());
        }
        ASSERT_EQ(GlobalUsageStatistics().Traces().size(), traces + 1);
        EXPECT_TRUE(GlobalUsageStatistics().Traces().back().ends_with(u"|OpenURL("
                                                                      + WideString(c.Url) + u")"));
    }
}

TEST(TXdgShellServiceTest, MailArgumentsLeaveOutEmptyValues)
{
    using TArgs = std::vector<std::string>;
    EXPECT_EQ(TXdgShellService::MailArguments(u"S", u"B", u"/t/a b.kdf", u"to@example.org"),
              (TArgs{"--subject", "S", "--body", "B", "--attach", "/t/a b.kdf", "to@example.org"}));
    EXPECT_EQ(TXdgShellService::MailArguments(u"", u"", u"/t/f", u""), (TArgs{"--attach", "/t/f"}));
    EXPECT_TRUE(TXdgShellService::MailArguments(u"", u"", u"", u"").empty());
}

// The service runs the program in a pool task and hands the exit code to the main thread.
class TXdgShellServiceRunTest : public ::testing::Test
{
protected:
    void SetUp() override { StartTaskPool(FLoop, 2); }
    void TearDown() override { StopTaskPool(); }

    // Processes the loop until `done` has been called; the program runs in a pool thread.
    std::int32_t WaitForExitCode(const std::function<void(TShellDone)> &request)
    {
        std::int32_t code = -1;
        bool called = false;
        request([&](std::int32_t exitCode) {
            code = exitCode;
            called = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!called && std::chrono::steady_clock::now() < deadline) {
            FLoop.ProcessMessages();
            std::this_thread::yield();
        }
        EXPECT_TRUE(called);
        return code;
    }

    TManualMessageLoop FLoop;
};

TEST_F(TXdgShellServiceRunTest, ReportsTheProgramsExitCodeAndThreeForAMissingProgram)
{
    struct TCase
    {
        const char *Program;
        bool Mail;
        std::int32_t ExitCode;
    };
    const TCase cases[] = {
        {"kelvara-no-such-program", false, 3},
        {"kelvara-no-such-program", true, 3},
        {"false", false, 1},
        {"true", true, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Program);
        TXdgShellService service(c.Program, c.Program);
        EXPECT_EQ(WaitForExitCode([&](TShellDone done) {
                      if (c.Mail) {
                          service.ComposeMail(u"s", u"b", u"", u"", done);
                      } else {
                          service.OpenURL(u"https://example.org", done);
                      }
                  }),
                  c.ExitCode);
    }
}

TEST_F(TXdgShellServiceRunTest, TheProgramsEndStopsWaitingAndLeavesTheProgramRunning)
{
    // The stand-in for a browser that stays open: cat waits on a pipe until the test lets it
    // end.
    testing::TTemporaryFolder folder;
    const std::string gate = (folder / "gate").string();
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    TXdgShellService service("cat", "cat");
    bool called = false;
    service.OpenURL(Utf8ToWide(gate), [&called](std::int32_t) { called = true; });
    int writer = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
        writer = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK);
        std::this_thread::yield();
    }
    ASSERT_GE(writer, 0) << "cat did not start";
    StopTaskPool();
    FLoop.ProcessMessages();
    EXPECT_FALSE(called);
    ::close(writer);
    StartTaskPool(FLoop, 2);
}

} // namespace
} // namespace kelvara
