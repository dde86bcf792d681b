/*
 * Checks which files of a recent list still exist, using a real thread pool but with the timing
 * under the test's control. A check takes its names from the list and runs the fixture's existence
 * test on the pool threads, where a gate can hold it. A test closes the gate, starts the checks,
 * looks at or changes the state while they are pending, then opens the gate. Results arrive only
 * once the message loop is run, so assertions about them follow that step.
 */
#include "app/mainwindow/logic/TRecentFilesCheck.h"

#include "app/mainwindow/logic/TRecentFiles.h"
#include "common/tasks/TJxThreadPool.h"
#include "common/tasks/TaskPool.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/TemporaryFolder.h"

#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

namespace kelvara {
namespace {

// The checks of one test: the pool threads test the files through Exists, which waits while
// the test holds the gate; the test waits for the pool to become idle instead of sleeping.
class TRecentFilesCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartTaskPool(FLoop, 4);
        TaskPool()->OnIdle = [this](TJxThreadPool &) {
            const std::lock_guard lock(FLock);
            ++FIdleCount;
            FChanged.notify_all();
        };
        for (const char *name : {"a.jxs", "b.jxs", "c.jxs"}) {
            testing::TTemporaryFolder::WriteFile(FFolder / name, "x");
            FFiles.Add(Name(name));
        }
    }
    // The pool must stop before the fixture's members go, because its tasks and idle handler use
    // the lock, condition and counters.
    void TearDown() override { StopTaskPool(); }

    WideString Name(const char *name) const { return (FFolder / name).u16string(); }

    TRecentFilesCheck::TExistsTest Exists()
    {
        return [this](const std::string &fileName) {
            std::unique_lock lock(FLock);
            ++FTests;
            FChanged.notify_all();
            // Waiting releases FLock, so several pool threads can be counted and held here at
            // once.
            FChanged.wait(lock, [this] { return !FHeld; });
            return TRecentFilesCheck::FileExists(fileName);
        };
    }
    void Hold()
    {
        const std::lock_guard lock(FLock);
        FHeld = true;
    }
    // Lets the held checks end and waits until every check has been handed back.
    void FinishChecks()
    {
        std::unique_lock lock(FLock);
        // The count is read before the gate opens: read later, it could already include the idle
        // event awaited below, and the wait would never end.
        const int idle = FIdleCount;
        FHeld = false;
        FChanged.notify_all();
        FChanged.wait(lock, [&] { return FIdleCount > idle; });
        // OnIdle and Exists take this lock too, so it is not kept while messages run.
        lock.unlock();
        FLoop.ProcessMessages();
    }
    void WaitForTests(int count)
    {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FTests >= count; });
    }

    TManualMessageLoop FLoop;
    testing::TTemporaryFolder FFolder;
    TRecentFiles FFiles;
    std::mutex FLock;
    std::condition_variable FChanged;
    int FIdleCount = 0;
    int FTests = 0;
    bool FHeld = false;
};

TEST_F(TRecentFilesCheckTest, ACheckStartsOncePerFileAndFollowsDeletionAndRestoring)
{
    TRecentFilesCheck check(FFiles, Exists());
    std::vector<std::pair<WideString, bool>> changes;
    check.OnChecked = [&changes](const WideString &name, bool enabled) {
        changes.emplace_back(name, enabled);
    };
    EXPECT_FALSE(check.Enabled(Name("a.jxs")));
    Hold();
    EXPECT_EQ(check.CheckFilesExist(), 3);
    // All three files still have a check pending, so nothing new starts.
    EXPECT_EQ(check.CheckFilesExist(), 0);
    EXPECT_TRUE(check.Checking(Name("b.jxs")));
    FinishChecks();
    EXPECT_EQ(FTests, 3);
    EXPECT_EQ(changes.size(), 3u);
    for (const char *name : {"a.jxs", "b.jxs", "c.jxs"}) {
        EXPECT_TRUE(check.Enabled(Name(name))) << name;
        EXPECT_FALSE(check.Checking(Name(name))) << name;
    }

    std::filesystem::remove(FFolder / "b.jxs");
    Hold();
    // Files with a known result are checked again, which is how the deletion of b.jxs gets
    // noticed.
    EXPECT_EQ(check.CheckFilesExist(), 3);
    FinishChecks();
    EXPECT_FALSE(check.Enabled(Name("b.jxs")));
    EXPECT_TRUE(check.Enabled(Name("a.jxs")));

    testing::TTemporaryFolder::WriteFile(FFolder / "b.jxs", "x");
    Hold();
    EXPECT_EQ(check.CheckFilesExist(), 3);
    FinishChecks();
    EXPECT_TRUE(check.Enabled(Name("b.jxs")));
}

TEST_F(TRecentFilesCheckTest, AFileRemovedFromTheListBeforeItsResultChangesNothing)
{
    TRecentFiles files;
    files.Add(Name("a.jxs"));
    TRecentFilesCheck check(files, Exists());
    int changes = 0;
    check.OnChecked = [&changes](const WideString &, bool) { ++changes; };
    Hold();
    EXPECT_EQ(check.CheckFilesExist(), 1);
    // Empties the list while the only check is held, so its result arrives for a name no longer
    // listed.
    files.SetMaxCount(0);
    FinishChecks();
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(check.Enabled(Name("a.jxs")));
    EXPECT_FALSE(check.Checking(Name("a.jxs")));
}

TEST_F(TRecentFilesCheckTest, ResultsForACheckThatIsGoneAreDropped)
{
    {
        TRecentFilesCheck check(FFiles, Exists());
        Hold();
        EXPECT_EQ(check.CheckFilesExist(), 3);
        // All three tests must be running, not just queued, when the check is destroyed at the end
        // of this block.
        WaitForTests(3);
    }
    FinishChecks();
    EXPECT_EQ(FTests, 3);
}

TEST(RecentFilesCheckFileTest, TheTestFollowsLinks)
{
    testing::TTemporaryFolder folder;
    testing::TTemporaryFolder::WriteFile(folder / "target", "x");
    std::filesystem::create_symlink(folder / "target", folder / "link");
    // The target is never created; the link itself exists, yet it must count as a missing file.
    std::filesystem::create_symlink(folder / "missing", folder / "dangling");
    EXPECT_TRUE(TRecentFilesCheck::FileExists((folder / "link").string()));
    EXPECT_FALSE(TRecentFilesCheck::FileExists((folder / "dangling").string()));
    EXPECT_FALSE(TRecentFilesCheck::FileExists((folder / "none").string()));
}

} // namespace
} // namespace kelvara
