#include "data/arrays/TJxMultiReadExclusiveWriteSynchronizer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

using TLock = TJxMultiReadExclusiveWriteSynchronizer;
using ILock = IJxMultiReadExclusiveWriteSynchronizer;

constexpr std::int32_t W = 0x10000;

// Gives a thread that is about to block time to get there. A check made after it can only
// miss a fault, never report one that is not there.
void LetOthersRun()
{
    for (int i = 0; i < 2000; ++i) {
        std::this_thread::yield();
    }
}

// Runs `body` on another thread and answers what it returned.
template <class F>
auto OnOtherThread(F body)
{
    decltype(body()) result{};
    std::thread thread([&] { result = body(); });
    thread.join();
    return result;
}

class LockTest : public ::testing::Test
{
protected:
    TComPtr<TLock> FLock{new TLock};
};

TEST_F(LockTest, WriterReadsAndNestsWithoutWaitingAndKeepsOthersOut)
{
    FLock->BeginWrite();
    FLock->BeginWrite();
    FLock->BeginWrite();
    EXPECT_EQ(FLock->Sentinel(), 3 * W);
    FLock->BeginRead();
    EXPECT_EQ(FLock->Sentinel(), 3 * W + 1);
    EXPECT_FALSE(FLock->TryBeginRead()) << "a read is taken with BeginRead inside a write";
    FLock->EndRead();
    EXPECT_TRUE(FLock->TryBeginWrite());
    FLock->EndWrite();

    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        FLock->BeginRead();
        readerIn = true;
        FLock->EndRead();
    });
    for (int level = 3; level > 0; --level) {
        EXPECT_EQ(FLock->WriteThreadID(), TLock::CurrentThreadID());
        EXPECT_FALSE(OnOtherThread([&] { return FLock->TryBeginWrite(); }));
        EXPECT_FALSE(OnOtherThread([&] { return FLock->TryBeginRead(); }));
        LetOthersRun();
        EXPECT_FALSE(readerIn);
        FLock->EndWrite();
    }
    reader.join();
    EXPECT_TRUE(readerIn);
    EXPECT_EQ(FLock->Sentinel(), 0);
    EXPECT_EQ(FLock->WriteThreadID(), 0u);
}

TEST_F(LockTest, LastWriteLevelGivenBackBeforeOwnReadLocksAdmitsReadersNotWriters)
{
    FLock->BeginWrite();
    FLock->BeginRead();
    FLock->BeginRead();
    FLock->EndWrite();
    EXPECT_EQ(FLock->Sentinel(), 2);
    EXPECT_EQ(FLock->WriteThreadID(), 0u);

    EXPECT_TRUE(OnOtherThread([&] {
        bool in = FLock->TryBeginRead();
        if (in) {
            FLock->EndRead();
        }
        return in;
    }));
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        FLock->BeginWrite();
        writerIn = true;
        FLock->EndWrite();
    });
    FLock->EndRead();
    LetOthersRun();
    EXPECT_FALSE(writerIn);
    FLock->EndRead();
    writer.join();
    EXPECT_TRUE(writerIn);
    EXPECT_EQ(FLock->Sentinel(), 0);
}

TEST_F(LockTest, UpgradeSucceedsOnlyWithOwnReadLocks)
{
    FLock->BeginRead();
    FLock->BeginRead();
    ASSERT_TRUE(FLock->TryBeginWriteWithReadLock(2));
    EXPECT_EQ(FLock->Sentinel(), W + 2);
    EXPECT_TRUE(FLock->TryBeginWriteWithReadLock(2)) << "re-entrant for the writer";
    FLock->EndWrite();
    FLock->EndWrite();
    EXPECT_EQ(FLock->Sentinel(), 2);

    std::latch otherIn(1);
    std::latch otherLeave(1);
    std::thread other([&] {
        FLock->BeginRead();
        otherIn.count_down();
        otherLeave.wait();
        FLock->EndRead();
    });
    otherIn.wait();
    EXPECT_FALSE(FLock->TryBeginWriteWithReadLock(2));
    EXPECT_EQ(FLock->Sentinel(), 3);
    EXPECT_FALSE(FLock->TryBeginWrite());
    otherLeave.count_down();
    other.join();
    FLock->EndRead();
    FLock->EndRead();
    EXPECT_TRUE(FLock->TryBeginWrite());
    FLock->EndWrite();
}

TEST_F(LockTest, TryBeginWriteFailsAtOnceWhileAnotherThreadReads)
{
    FLock->BeginRead();
    EXPECT_FALSE(OnOtherThread([&] { return FLock->TryBeginWrite(); }));
    EXPECT_EQ(FLock->Sentinel(), 1);
    FLock->EndRead();
    EXPECT_TRUE(OnOtherThread([&] {
        bool in = FLock->TryBeginWrite();
        if (in) {
            FLock->EndWrite();
        }
        return in;
    }));
}

// Readers and a writer wait on one writer; when it leaves, all get through in some order.
TEST_F(LockTest, WaitingReadersAndWriterAllGetThroughWhenTheWriterLeaves)
{
    FLock->BeginWrite();
    int shared = 0; // guarded by the lock; ThreadSanitizer checks that it is
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            FLock->BeginRead();
            EXPECT_GE(shared, 1);
            FLock->EndRead();
            ++done;
        });
    }
    threads.emplace_back([&] {
        FLock->BeginWrite();
        ++shared;
        FLock->EndWrite();
        ++done;
    });
    LetOthersRun();
    EXPECT_EQ(done, 0);
    shared = 1;
    FLock->EndWrite();
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(done, 4);
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(FLock->Sentinel(), 0);
}

TEST_F(LockTest, ReaderBeyondTheLimitWaitsInsteadOfSpillingIntoTheWriteLevels)
{
    constexpr int limit = 0xFFFF;
    for (int i = 0; i < limit; ++i) {
        FLock->BeginRead();
    }
    EXPECT_FALSE(FLock->TryBeginRead());
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        FLock->BeginRead();
        readerIn = true;
    });
    LetOthersRun();
    EXPECT_FALSE(readerIn);
    EXPECT_EQ(FLock->Sentinel(), limit);
    FLock->EndRead();
    reader.join();
    EXPECT_EQ(FLock->Sentinel(), limit);
    EXPECT_FALSE(FLock->TryBeginWrite());
    for (int i = 0; i < limit; ++i) {
        FLock->EndRead();
    }
    EXPECT_EQ(FLock->Sentinel(), 0);
}

TEST_F(LockTest, BeginWriteCurrentFollowsALockReplacedWhileWaiting)
{
    TComPtr<TLock> first(new TLock);
    TComPtr<TLock> second(new TLock);
    TJxLockRef current{TComPtr<ILock>(first)};
    first->BeginWrite();
    TComPtr<ILock> taken;
    std::int32_t stateWhileHeld = 0;
    std::thread writer([&] {
        taken = BeginWriteCurrent(current);
        stateWhileHeld = second->Sentinel();
        taken->EndWrite();
    });
    LetOthersRun();
    current.Store(TComPtr<ILock>(second));
    first->EndWrite();
    writer.join();
    EXPECT_EQ(taken.Get(), static_cast<ILock *>(second.Get()));
    EXPECT_EQ(stateWhileHeld, W);
    EXPECT_EQ(first->Sentinel(), 0) << "the replaced lock was given back";
    EXPECT_EQ(second->Sentinel(), 0);
}

// Four threads mix reads, nested writes, reads inside writes and upgrades on one lock; the
// plain counter it guards must come out exact (and race-free under ThreadSanitizer).
// A thread that gives the lock back signals only when another thread counts itself as
// waiting; a waiter that counted itself too late for that finds the lock free instead. Each
// round ends with its last hand-over, after which nobody else would give a signal: a lost
// one hangs here.
TEST_F(LockTest, LastHandOverOfARoundLosesNoSignal)
{
    constexpr int rounds = 3000;
    long counter = 0;
    for (int round = 0; round < rounds; ++round) {
        std::latch start(3);
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                if (t < 2) {
                    FLock->BeginWrite();
                    ++counter;
                    FLock->EndWrite();
                } else {
                    FLock->BeginRead();
                    volatile long seen = counter;
                    (void)seen;
                    FLock->EndRead();
                }
            });
        }
        for (std::thread &thread : threads) {
            thread.join();
        }
    }
    EXPECT_EQ(counter, 2L * rounds);
    EXPECT_EQ(FLock->Sentinel(), 0);
}

TEST_F(LockTest, StressFourThreads)
{
    constexpr int iterations = 3000;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < iterations; ++i) {
                switch ((i + t) % 4) {
                case 0: {
                    FLock->BeginRead();
                    volatile long seen = counter;
                    (void)seen;
                    FLock->EndRead();
                    break;
                }
                case 1:
                    FLock->BeginWrite();
                    FLock->BeginWrite();
                    ++counter;
                    FLock->EndWrite();
                    FLock->EndWrite();
                    break;
                case 2:
                    FLock->BeginWrite();
                    FLock->BeginRead();
                    ++counter;
                    FLock->EndWrite();
                    FLock->EndRead();
                    break;
                default:
                    FLock->BeginRead();
                    if (FLock->TryBeginWriteWithReadLock(1)) {
                        ++counter;
                        FLock->EndWrite();
                        FLock->EndRead();
                    } else {
                        FLock->EndRead();
                        FLock->BeginWrite();
                        ++counter;
                        FLock->EndWrite();
                    }
                    break;
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 4L * iterations * 3 / 4);
    EXPECT_EQ(FLock->Sentinel(), 0);
}

// A lock variable that holds no lock yet gets one from the first thread that locks through
// it. Threads starting at once, readers and writers, must all end up on that one lock: two
// installed side by side would let two writers in together (the plain counter comes out
// short, and ThreadSanitizer reports the race).
TEST(LockVariableTest, EveryThreadLockingAnEmptyVariableGetsTheSameNewLock)
{
    constexpr int threadCount = 6;
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        TJxLockRef current;
        long counter = 0;
        std::vector<ILock *> taken(threadCount, nullptr);
        std::latch start(threadCount);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (int i = 0; i < 50; ++i) {
                    if (t % 2 == 0) {
                        TComPtr<ILock> lock = BeginWriteCurrent(current);
                        ++counter;
                        taken[static_cast<std::size_t>(t)] = lock.Get();
                        lock->EndWrite();
                    } else {
                        TComPtr<ILock> lock = BeginReadCurrent(current);
                        taken[static_cast<std::size_t>(t)] = lock.Get();
                        lock->EndRead();
                    }
                }
            });
        }
        for (std::thread &thread : threads) {
            thread.join();
        }
        ASSERT_EQ(counter, threadCount / 2 * 50);
        TComPtr<ILock> installed = current.Load();
        ASSERT_TRUE(installed);
        for (ILock *lock : taken) {
            ASSERT_EQ(lock, installed.Get());
        }
        EXPECT_EQ(static_cast<TLock *>(installed.Get())->Sentinel(), 0);
    }
}

} // namespace
} // namespace kelvara
