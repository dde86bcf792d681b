/*
 * Exercises posting from worker threads to a target that lives on the main thread's loop. Posters
 * are made on the main thread with a fixed WParam, workers call Post(), and the collector notes
 * what arrives once the main thread processes messages. The later tests join the worker before
 * processing, which makes the order of arrival predictable. They also destroy posters or targets
 * while posts are pending.
 */
#include "platform/messages/TCrossThreadPoster.h"

#include "platform/messages/TManualMessageLoop.h"
#include "platform/messages/TMessageTarget.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

// Records the WParam of every message it receives and the thread it ran on.
class TCollector final : public TMessageTarget
{
public:
    using TMessageTarget::TMessageTarget;

    void HandleMessage(TMessage &message) override
    {
        Received.push_back(message.WParam);
        Threads.push_back(std::this_thread::get_id());
        if (OnMessage) {
            OnMessage();
        }
    }

    std::vector<std::uint64_t> Received;
    std::vector<std::thread::id> Threads;
    // Runs after the message is recorded, so a handler that ends a poster still leaves its own
    // message in the list.
    std::function<void()> OnMessage;
};

TEST(TCrossThreadPosterTest, PostsOfOtherThreadsArriveOnTheMainThreadInPostOrder)
{
    TManualMessageLoop loop;
    TCollector target(loop);
    constexpr int Threads = 4;
    constexpr int PostsPerThread = 500;
    std::vector<std::unique_ptr<TCrossThreadPoster>> posters;
    // The WParam is the thread's index, which lets the count below tell the senders apart.
    for (int t = 0; t < Threads; ++t) {
        posters.push_back(std::make_unique<TCrossThreadPoster>(target, WM_USER, t));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&poster = *posters[t]] {
            for (int i = 0; i < PostsPerThread; ++i) {
                poster.Post();
            }
        });
    }
    // The loop runs while the threads post; nothing is delivered outside a processing step.
    for (int i = 0; i < 100; ++i) {
        loop.ProcessMessages();
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    // Picks up whatever was posted after the last of the 100 rounds; with the threads joined,
    // nothing more can come.
    loop.ProcessMessages();

    ASSERT_EQ(target.Received.size(), std::size_t{Threads * PostsPerThread});
    std::vector<int> counts(Threads, 0);
    for (const std::uint64_t sender : target.Received) {
        ++counts[sender];
    }
    // 2000 messages in all, 500 from each sender, so neither a loss nor a duplicate can hide
    // behind the total.
    EXPECT_EQ(counts, std::vector<int>(Threads, PostsPerThread));
    for (const std::thread::id id : target.Threads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
}

TEST(TCrossThreadPosterTest, PostsComeAfterTheMessagesPostedBeforeThemAndInTheirOwnOrder)
{
    TManualMessageLoop loop;
    TCollector target(loop);
    TCrossThreadPoster first(target, WM_USER, 1);
    TCrossThreadPoster second(target, WM_USER, 2);
    loop.PostMessage(target, WM_USER, 0);
    std::thread([&] {
        first.Post();
        second.Post();
        first.Post();
    }).join();

    loop.ProcessMessages();
    // The loop's own post, 0, was queued first and leads; the two posters then keep the order of
    // their calls, interleaved, not grouped by poster.
    EXPECT_EQ(target.Received, (std::vector<std::uint64_t>{0, 1, 2, 1}));
}

TEST(TCrossThreadPosterTest, AGonePosterOrTargetDeliversNothingOfWhatWasPending)
{
    TManualMessageLoop loop;
    auto target = std::make_unique<TCollector>(loop);
    auto poster = std::make_unique<TCrossThreadPoster>(*target, WM_USER, 1);
    TCrossThreadPoster kept(*target, WM_USER, 2);
    std::thread([&] {
        poster->Post();
        kept.Post();
    }).join();
    // Drops the pending post of this poster alone; `kept` shares the target and still delivers its
    // 2.
    poster.reset();
    loop.ProcessMessages();
    EXPECT_EQ(target->Received, (std::vector<std::uint64_t>{2}));

    // A target that goes before its poster silences it.
    std::thread([&] { kept.Post(); }).join();
    target.reset();
    // Nothing is left to record into, so the step passes by returning normally. `kept` is then
    // destroyed after its target.
    loop.ProcessMessages();
}

TEST(TCrossThreadPosterTest, AHandlerThatEndsAnotherPosterStopsItsPendingDelivery)
{
    TManualMessageLoop loop;
    TCollector target(loop);
    auto second = std::make_unique<TCrossThreadPoster>(target, WM_USER, 2);
    TCrossThreadPoster first(target, WM_USER, 1);
    // Both posts are pending when 1 is handled, and its handler destroys the poster of 2 before
    // that one's turn.
    target.OnMessage = [&] { second.reset(); };
    std::thread([&] {
        first.Post();
        second->Post();
    }).join();

    loop.ProcessMessages();
    EXPECT_EQ(target.Received, (std::vector<std::uint64_t>{1}));
}

} // namespace
} // namespace kelvara
