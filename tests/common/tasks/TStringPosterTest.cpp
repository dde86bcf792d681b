#include "common/tasks/TStringPoster.h"

#include "common/tasks/TJxCustomTask.h"
#include "common/tasks/TJxThreadPool.h"
#include "common/tasks/TaskPool.h"
#include "platform/messages/TManualMessageLoop.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

// Keeps every batch of lines it is given.
class TRecordingHost final : public TDebugLogHost
{
public:
    void AddDebugLogLines(const std::vector<WideString> &lines) override
    {
        Batches.push_back(lines);
    }
    std::vector<std::vector<WideString>> Batches;
};

class TStringPosterTest : public ::testing::Test
{
protected:
    void SetUp() override { StartTaskPool(FLoop, 2); }
    void TearDown() override { StopTaskPool(); }

    TManualMessageLoop FLoop;
};

TEST_F(TStringPosterTest, LinesWaitForTheHostAndComeFirstInOrderInOneBatch)
{
    PostDebugLog(u"one");
    PostDebugLog(u"");
    FLoop.ProcessMessages();
    PostDebugLog(u"two");
    FLoop.ProcessMessages();
    EXPECT_EQ(DebugLogPoster()->WaitingLines(), (std::vector<WideString>{u"one", u"", u"two"}));

    TRecordingHost host;
    SetDebugLogHost(&host);
    // The host gets nothing until a line comes.
    FLoop.ProcessMessages();
    EXPECT_TRUE(host.Batches.empty());
    std::thread([] {
        PostDebugLog(u"three");
        PostDebugLog(u"");
    }).join();
    FLoop.ProcessMessages();
    ASSERT_EQ(host.Batches.size(), 1u);
    EXPECT_EQ(host.Batches[0], (std::vector<WideString>{u"one", u"", u"two", u"three", u""}));
    EXPECT_TRUE(DebugLogPoster()->WaitingLines().empty());

    // A withdrawn host gets nothing more, and nothing waits for a next one.
    SetDebugLogHost(nullptr);
    PostDebugLog(u"four");
    FLoop.ProcessMessages();
    EXPECT_EQ(host.Batches.size(), 1u);
    EXPECT_TRUE(DebugLogPoster()->WaitingLines().empty());
}

// Posts one line from its pool thread.
class TLoggingTask final : public TJxTask
{
protected:
    void Execute() override { PostDebugLog(u"from a pool thread"); }
};

TEST_F(TStringPosterTest, AClosedLogShowsNothingMoreAndLaterPostsDoNotFail)
{
    TRecordingHost host;
    SetDebugLogHost(&host);
    std::atomic<bool> idle{false};
    TaskPool()->OnIdle = [&](TJxThreadPool &) { idle = true; };
    (new TLoggingTask)->Start();
    while (!idle.load()) {
        FLoop.ProcessMessages();
    }
    FLoop.ProcessMessages();
    ASSERT_EQ(host.Batches.size(), 1u);
    EXPECT_EQ(host.Batches[0], std::vector<WideString>{u"from a pool thread"});

    // The pane has gone: lines stay queued, unshown, and go with the poster (LeakSanitizer).
    CloseDebugLog();
    std::thread([] {
        PostDebugLog(u"after");
        PostDebugLog(u"");
    }).join();
    FLoop.ProcessMessages();
    EXPECT_EQ(host.Batches.size(), 1u);
    StopTaskPool();
    PostDebugLog(u"no pool");
    FLoop.ProcessMessages();
}

} // namespace
} // namespace kelvara
