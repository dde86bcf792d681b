/*
 * Follows generator writes from their byte block to the answer the sender gets. The first test
 * builds blocks and parses them back, whole and damaged. The others send blocks over the socket of
 * a first instance, whose handler receives the block and a function to answer with, and may call
 * that function later from another thread. They cover an answer in time, one that comes too late,
 * and a guard destroyed while a request is still open.
 */
#include "platform/system/GeneratorWriteBlock.h"
#include "platform/system/TSingleInstanceGuard.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

using namespace std::chrono_literals;
using TWrites = std::vector<std::pair<std::int64_t, std::int64_t>>;

TEST(GeneratorWriteTest, ReadsTheWritesOfABlock)
{
    TGeneratorWriteBlock block;
    // The first number of a write is a bit mask and parsing yields the index of its lowest set
    // bit: 0x30 has bits 4 and 5 and gives 4, an empty mask gives -1, and the sign bit gives 63.
    const TWrites writes{{1LL << 8, 5000}, {0x30, -7}, {0, 1}, {std::int64_t(1) << 63, 2}};
    ASSERT_TRUE(ParseGeneratorWriteBlock(MakeGeneratorWriteBlock(3, writes), block));
    EXPECT_EQ(block.Generator, 3);
    ASSERT_EQ(block.Writes.size(), 4u);
    const std::int32_t settings[] = {8, 4, -1, 63};
    for (std::size_t k = 0; k < block.Writes.size(); ++k) {
        EXPECT_EQ(block.Writes[k].Setting, settings[k]) << k;
        EXPECT_EQ(block.Writes[k].Value, writes[k].second) << k;
    }

    // A block shorter than its head, or than the writes its N announces, is refused; the
    // reserved bytes are not read and bytes after the last write are ignored.
    const std::string one = MakeGeneratorWriteBlock(0, TWrites{{1, 2}});
    // The head takes 8 bytes, so 7 are one too few.
    EXPECT_FALSE(ParseGeneratorWriteBlock(one.substr(0, 7), block));
    EXPECT_FALSE(ParseGeneratorWriteBlock(one.substr(0, one.size() - 1), block));
    std::string announcesMore = one;
    // Byte 6 belongs to the count of writes, which now exceeds the one write present.
    announcesMore[6] = 2;
    EXPECT_FALSE(ParseGeneratorWriteBlock(announcesMore, block));
    std::string other = one + "xyz";
    other.replace(0, 4, "\xFF\xFF\xFF\xFF");
    ASSERT_TRUE(ParseGeneratorWriteBlock(other, block));
    EXPECT_EQ(block.Writes.size(), 1u);
    std::string most(8, '\0');
    // A bare head that announces 65535 writes must be refused for want of their bytes.
    most[6] = most[7] = '\xFF';
    EXPECT_FALSE(ParseGeneratorWriteBlock(most, block));
}

// A first instance whose handler answers from another thread, as the main thread does.
class GeneratorWriteGuardTest : public ::testing::Test
{
protected:
    testing::TTemporaryFolder Temporary;
    // Uses Temporary in its initializer, so it has to stay declared after it.
    TSingleInstanceGuard Guard{(Temporary.Path() / "guard").string(), "/opt/a/kelvara"};
    std::vector<std::thread> Threads;
    ~GeneratorWriteGuardTest() override
    {
        // Joining here, before any member is destroyed, keeps the guard alive while the threads
        // answer; destroying a joinable std::thread would end the program.
        for (std::thread &thread : Threads) {
            thread.join();
        }
    }
};

TEST_F(GeneratorWriteGuardTest, TheAnswerOfTheWritesGoesBackToTheSender)
{
    Guard.SetGeneratorWriteHandler(
        [this](std::string block, std::function<void(std::int32_t)> answer) {
            // The block and the answer function move into the thread, so they outlive the handler
            // call that started it.
            Threads.emplace_back([block = std::move(block), answer = std::move(answer)] {
                TGeneratorWriteBlock writes;
                answer(!ParseGeneratorWriteBlock(block, writes) ? GeneratorWriteInvalidArgument
                       : writes.Generator > 0                   ? GeneratorWriteAccessDenied
                                                                : 0);
            });
        });
    // False means that no earlier instance took over, so this guard now serves the socket.
    ASSERT_FALSE(Guard.CheckPreviousInstance({}, nullptr));
    // Starts at 1 so that a 0 afterwards must have come from the handler.
    std::int32_t answer = 1;
    ASSERT_TRUE(SendGeneratorWrites(Guard.SocketPath(), 0, TWrites{{1 << 8, 3}}, answer));
    EXPECT_EQ(answer, 0);
    ASSERT_TRUE(SendGeneratorWrites(Guard.SocketPath(), 5, TWrites{{1, 3}}, answer));
    EXPECT_EQ(answer, GeneratorWriteAccessDenied);
    // Cut inside its first write.
    const std::string cut = MakeGeneratorWriteBlock(0, TWrites{{1, 3}}).substr(0, 12);
    // Twelve bytes are the 8-byte head and 4 bytes of the write. The exchange itself succeeds; the
    // refusal travels as the answer's value.
    ASSERT_TRUE(SendToInstance(
        Guard.SocketPath(), TSingleInstanceGuard::KindGeneratorWrite, cut, answer, 10s));
    EXPECT_EQ(answer, GeneratorWriteInvalidArgument);
    // A command line on the same socket is still taken.
    ASSERT_TRUE(SendToInstance(
        Guard.SocketPath(), TSingleInstanceGuard::KindCommandLine, std::string("a\0\r\0\n\0", 6), answer, 10s));
    EXPECT_EQ(answer, 0);
}

TEST_F(GeneratorWriteGuardTest, WithoutAnAnswerInTimeTheConnectionClosesUnanswered)
{
    std::function<void(std::int32_t)> kept;
    std::mutex lock;
    Guard.SetGeneratorWriteHandler([&](std::string, std::function<void(std::int32_t)> answer) {
        const std::lock_guard hold(lock);
        kept = std::move(answer);
    });
    ASSERT_FALSE(Guard.CheckPreviousInstance({}, nullptr));
    std::int32_t answer = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendGeneratorWrites(Guard.SocketPath(), 0, TWrites{{1, 3}}, answer, 20s));
    // The failure must not come before the guard's timeout, which tells an expired wait from an
    // immediate refusal.
    EXPECT_GE(std::chrono::steady_clock::now() - start, TSingleInstanceGuard::GeneratorWriteTimeout);
    // A late answer goes nowhere.
    const std::lock_guard hold(lock);
    // A stored function proves that the request reached the handler and was not lost on the way.
    ASSERT_TRUE(kept);
    kept(0);
}

TEST(GeneratorWriteStopTest, TheGuardsEndDoesNotWaitForAnAnswer)
{
    testing::TTemporaryFolder temporary;
    std::function<void(std::int32_t)> kept;
    std::mutex lock;
    std::condition_variable asked;
    std::thread sender;
    const auto start = std::chrono::steady_clock::now();
    {
        TSingleInstanceGuard guard((temporary.Path() / "guard").string(), "/opt/a/kelvara");
        guard.SetGeneratorWriteHandler([&](std::string, std::function<void(std::int32_t)> answer) {
            const std::lock_guard hold(lock);
            kept = std::move(answer);
            asked.notify_all();
        });
        ASSERT_FALSE(guard.CheckPreviousInstance({}, nullptr));
        // The path is copied because this thread outlives the guard.
        sender = std::thread([path = guard.SocketPath()] {
            std::int32_t answer = 0;
            EXPECT_FALSE(SendGeneratorWrites(path, 0, TWrites{{1, 3}}, answer, 20s));
        });
        // Declared after the guard, this lock is released before the guard's destructor runs at
        // the end of the block.
        std::unique_lock hold(lock);
        // The predicate also covers a handler that ran before the wait began, whose notification
        // would otherwise be missed.
        asked.wait_for(hold, 10s, [&] { return static_cast<bool>(kept); });
    }
    // The request is still unanswered here, so a destructor that waited for it would have used up
    // the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, TSingleInstanceGuard::GeneratorWriteTimeout);
    sender.join();
    // Answers after the guard is gone, which the function has to survive.
    kept(0);
}

} // namespace
} // namespace kelvara
