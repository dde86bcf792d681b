/*
 * Checks how links, documents and mail are handed to desktop programs, and what the usage trace
 * and the user see of it. Opening is tested against a recording service put in place by a scope
 * object, so requests can be compared as text and failures chosen by exit code. The message texts
 * are checked separately, from a hand-made result. The last fixture starts real commands through
 * TXdgShellService, whose answer arrives from a pool thread and is delivered only while the main
 * loop is being processed.
 */
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/tasks/IShellService.h"
#include "common/tasks/TXdgShellService.h"
#include "common/tasks/TaskPool.h"
#include "files/ScriptedPrompts.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/CatalogueTexts.h"
#include "support/RecordingShellService.h"
#include "support/TemporaryFolder.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvara {
namespace {

// ShellOpenURL writes its trace to the global usage statistics, so they are created before each
// test and freed after it. The recording service is a member and therefore stays in place
// throughout both steps.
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
    // The scheme is matched without regard to case, as the HTTP row shows. "https" and
    // "example.org" are refused because they have no scheme followed by a colon, and the empty
    // address is refused as well.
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
        // The service is shared by the rows, so its list is emptied to keep an earlier request
        // from passing for this one.
        FShell.Service().Requests.clear();
        // The trace list is not emptied but counted, so the row can require exactly one new entry,
        // also for an address that is refused.
        const std::size_t traces = GlobalUsageStatistics().Traces().size();
        ShellOpenURL(c.Url);
        if (c.Opened) {
            EXPECT_EQ(FShell.Service().Requests,
                      std::vector<std::string>{"open " + WideToUtf8(c.Url)});
        } else {
            EXPECT_TRUE(FShell.Service().Requests.empty());
        }
        // An ASSERT, because back() below needs an entry to read.
        ASSERT_EQ(GlobalUsageStatistics().Traces().size(), traces + 1);
        // Compares the end of the entry alone and leaves open what stands before the bar.
        EXPECT_TRUE(GlobalUsageStatistics().Traces().back().ends_with(u"|OpenURL("
                                                                      + WideString(c.Url) + u")"));
    }
}

// The message texts come from global tables. The constructor fills them from the catalogue and the
// destructor empties them again, so that no test after this one depends on them by accident.
class LinkNotOpenedTest : public ::testing::Test
{
protected:
    LinkNotOpenedTest() { test::FillTextTablesFromCatalogue(); }
    ~LinkNotOpenedTest() override
    {
        UITexts = TJXIDWideStrings();
        EnglishTexts = TJXIDWideStrings();
    }

    // Builds the result of a program that ran and ended with this code. The fields not set here
    // keep the defaults of TShellResult.
    static TShellResult Exited(std::int32_t code)
    {
        TShellResult result;
        result.Program = "xdg-open";
        result.ExitCode = code;
        return result;
    }
};

TEST_F(LinkNotOpenedTest, TheMessageNamesTheAddressAndTheReason)
{
    // Carries the same code 3 as a program that did run, so the start failure has to be recognised
    // by Started. The first two rows below differ in just this: one blames a missing program for
    // the address, the other names the system error.
    TShellResult notStarted = Exited(3);
    notStarted.Started = false;
    notStarted.SystemError = ENOENT;
    struct TCase
    {
        const char16_t *Address;
        TShellResult Result;
        const char16_t *Text;
    };
    // Addresses with a scheme are called a page, absolute file names a document. A PDF with code 3
    // gets a text of its own, even with its extension in capitals, while code 4 on the same
    // document gives the general text. Code 130 has no text of its own and is quoted as a number.
    const TCase cases[] = {
        {u"https://example.org/p",
         Exited(3),
         u"The page could not be opened: \"https://example.org/p\"\r\n"
         u"(No program is set up to open it.)"},
        {u"mailto:info@example.org",
         notStarted,
         u"The page could not be opened: \"mailto:info@example.org\"\r\n"
         u"(xdg-open could not be started: No such file or directory)"},
        {u"https://example.org", Exited(1), u"(The address was not understood.)"},
        {u"file:///help/46.html", Exited(2), u"(The file does not exist.)"},
        {u"https://example.org", Exited(4), u"(The program that should open it failed.)"},
        {u"https://example.org",
         Exited(130),
         u"(The program that should open it ended with code 130.)"},
        {u"/opt/kelvara/help/46.html",
         Exited(4),
         u"The document could not be opened: \"/opt/kelvara/help/46.html\"\r\n"},
        {u"/opt/kelvara/Kelvara manual.PDF",
         Exited(3),
         u"No program to show PDF documents is installed. \"/opt/kelvara/Kelvara manual.PDF\""},
        {u"/opt/kelvara/Kelvara manual.pdf", Exited(4), u"The document could not be opened:"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        const WideString text = LinkNotOpenedText(c.Address, c.Result);
        // Searches instead of comparing, because some rows give only the part of the message they
        // are about.
        EXPECT_NE(text.find(c.Text), WideString::npos) << WideToUtf8(text);
        // Checks the layout on each row, also those with a partial text: the address in quotes, a
        // CR LF, then the reason in brackets.
        EXPECT_NE(text.find(u"\"" + WideString(c.Address) + u"\"\r\n("), WideString::npos);
    }
}

// Every way a link is opened tells the user once when it fails, whatever the service does in
// between, and nothing when it opens.
TEST_F(LinkNotOpenedTest, AFailedLinkIsReportedOncePerAttempt)
{
    testing::TShellServiceScope shell;
    disk_test::TScriptedPrompts prompts;
    struct TCase
    {
        const char *Path;
        std::function<void()> Open;
        WideString Address;
    };
    const TCase cases[] = {
        {"ShellOpenURL", [] { ShellOpenURL(u"https://example.org/a"); }, u"https://example.org/a"},
        {"OpenLink url", [] { OpenLink(u"mailto:info@example.org"); }, u"mailto:info@example.org"},
        {"OpenLink file",
         [] { OpenLink(u"/opt/kelvara/help/46.html"); },
         u"/opt/kelvara/help/46.html"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Path);
        // Success comes first and failure second, so each case ends with two messages in the list.
        // The check after the loops relies on that.
        for (const std::int32_t code : {0, 3}) {
            shell.Service().Requests.clear();
            prompts.Texts.clear();
            shell.Service().ExitCode = code;
            // A service that tries a second program and answers for each.
            shell.Service().Answers = 2;
            c.Open();
            // Two attempts with two answers each make four answers, yet two messages are expected:
            // the repeated answer within one attempt is dropped, but a second attempt at the same
            // address is reported again.
            c.Open();
            EXPECT_EQ(shell.Service().Requests.size(), 2u);
            if (code == 0) {
                EXPECT_TRUE(prompts.Texts.empty());
                continue;
            }
            ASSERT_EQ(prompts.Texts.size(), 2u);
            for (const WideString &text : prompts.Texts) {
                EXPECT_EQ(text, LinkNotOpenedText(c.Address, Exited(3)));
            }
        }
    }

    // What is not a link or an absolute file name is not handed over.
    shell.Service().Requests.clear();
    // None of these may reach the service: a scheme that is not accepted, a relative file name,
    // and a word that looks like a program option.
    for (const char16_t *address : {u"javascript:alert(1)", u"help/46.html", u"-x"}) {
        OpenLink(address);
    }
    EXPECT_TRUE(shell.Service().Requests.empty());
    // Still the two messages of the last failing case, so the refused addresses were dropped
    // without telling the user.
    EXPECT_EQ(prompts.Texts.size(), 2u);
}

// Each option and its value are separate arguments, so the space in "/t/a b.kdf" needs no quoting.
// The recipient comes last without an option. An empty value takes its option with it, which is
// why four empty values give no arguments.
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
    TShellResult WaitForResult(const std::function<void(TShellDone)> &request)
    {
        TShellResult answer;
        // No row expects -1, so a result that never arrived cannot look like an exit code.
        answer.ExitCode = -1;
        bool called = false;
        // The callback runs inside ProcessMessages on this thread, so the two locals it writes
        // need no lock.
        request([&](const TShellResult &result) {
            answer = result;
            called = true;
        });
        // Bounds the wait, so that a lost answer fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!called && std::chrono::steady_clock::now() < deadline) {
            FLoop.ProcessMessages();
            std::this_thread::yield();
        }
        EXPECT_TRUE(called);
        return answer;
    }

    TManualMessageLoop FLoop;
};

TEST_F(TXdgShellServiceRunTest, ReportsTheProgramsExitCodeAndWhyAMissingOneDidNotStart)
{
    struct TCase
    {
        const char *Program;
        bool Mail;
        std::int32_t ExitCode;
    };
    // A program that cannot be started is reported with code 3, Started false and ENOENT, whether
    // it was for a link or for mail. The commands false and true ignore their arguments and end
    // with 1 and 0, which shows that a real exit code comes through unchanged.
    const TCase cases[] = {
        {"kelvara-no-such-program", false, 3},
        {"kelvara-no-such-program", true, 3},
        {"false", false, 1},
        {"true", true, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Program);
        // The same command is given for both jobs, so the Mail flag decides which method runs but
        // not which program.
        TXdgShellService service(c.Program, c.Program);
        const TShellResult result = WaitForResult([&](TShellDone done) {
            if (c.Mail) {
                service.ComposeMail(u"s", u"b", u"", u"", done);
            } else {
                service.OpenURL(u"https://example.org", done);
            }
        });
        EXPECT_EQ(result.ExitCode, c.ExitCode);
        EXPECT_EQ(result.Program, c.Program);
        // Compares the characters; comparing the two pointers would depend on where the literals
        // are stored.
        const bool missing = std::string_view(c.Program) == "kelvara-no-such-program";
        EXPECT_EQ(result.Started, !missing);
        EXPECT_EQ(result.SystemError, missing ? ENOENT : 0);
    }
}

TEST_F(TXdgShellServiceRunTest, TheProgramsEndStopsWaitingAndLeavesTheProgramRunning)
{
    // The stand-in for a browser that stays open: cat waits on a pipe until the test lets it
    // end.
    testing::TTemporaryFolder folder;
    const std::string gate = (folder / "gate").string();
    // Opening a named pipe for reading blocks until somebody opens it for writing, which keeps cat
    // running for as long as the test wants.
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    TXdgShellService service("cat", "cat");
    bool called = false;
    service.OpenURL(Utf8ToWide(gate), [&called](const TShellResult &) { called = true; });
    int writer = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
        // With O_NONBLOCK this open fails as long as nobody reads the pipe, so the first success
        // proves that cat has started. A blocking open would hang the test if it never did.
        writer = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK);
        std::this_thread::yield();
    }
    ASSERT_GE(writer, 0) << "cat did not start";
    // The writer is still open here, so cat cannot have reached the end of its input. StopTaskPool
    // therefore has to return without waiting for the program to end.
    StopTaskPool();
    // Gives an answer that was still queued its chance to arrive; without this step the check
    // below would prove nothing.
    FLoop.ProcessMessages();
    EXPECT_FALSE(called);
    ::close(writer);
    // Puts back the running pool that SetUp had made, for TearDown to stop.
    StartTaskPool(FLoop, 2);
}

} // namespace
} // namespace kelvara
