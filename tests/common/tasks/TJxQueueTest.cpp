/*
 * Tests a queue that takes items at both ends and gives them out at the front, and a variant that
 * hands its items to ProcessItem when the message loop runs. Items are untyped pointers which the
 * queue passes on without following them, so most tests use plain numbers in their place. A null
 * pointer means an empty queue, and for that reason item numbers start at 1. With several threads
 * the overall order is open, so those tests check that each item arrives once and, for the
 * one-consumer variant, in its producer's order.
 */
#include "common/tasks/TJxQueue.h"

#include "common/tasks/TJxQueueOneConsumer.h"
#include "platform/messages/TManualMessageLoop.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

// The result is never followed. Zero must not be added as an item, since it would become the null
// pointer that stands for an empty queue.
void *Item(std::uintptr_t n)
{
    return reinterpret_cast<void *>(n);
}

std::uintptr_t Number(void *item)
{
    return reinterpret_cast<std::uintptr_t>(item);
}

// Stops at the first null, so the list is complete only when no other thread is still adding.
std::vector<std::uintptr_t> PopAll(TJxQueue &queue)
{
    std::vector<std::uintptr_t> items;
    while (void *item = queue.PopFirst()) {
        items.push_back(Number(item));
    }
    return items;
}

// Adds: 'L' n is AddLast(n), 'F' n is AddFirst(n), 'P' pops and expects n (0: empty).
struct TStep
{
    char Op;
    std::uintptr_t N;
};

// Rest is what the queue must still hold after the steps, in the order in which it is popped.
struct TQueueCase
{
    const char *Name;
    std::vector<TStep> Steps;
    std::vector<std::uintptr_t> Rest;
};

TEST(TJxQueueTest, AddsAndRemovesInQueueOrder)
{
    // In "AddFirst after a pop" the queue goes 1 2 3, then 2 3 after the pop, 4 2 3 after AddFirst
    // and 4 2 3 5 after AddLast. {'P', 0} expects an empty queue, whose null result turns into the
    // number 0.
    const std::vector<TQueueCase> cases = {
        {"empty", {{'P', 0}}, {}},
        {"one AddLast", {{'L', 1}}, {1}},
        {"one AddFirst", {{'F', 1}}, {1}},
        {"AddLast keeps order", {{'L', 1}, {'L', 2}, {'L', 3}}, {1, 2, 3}},
        {"AddFirst before all", {{'L', 1}, {'L', 2}, {'F', 3}}, {3, 1, 2}},
        {"newest AddFirst first", {{'F', 1}, {'F', 2}, {'L', 3}}, {2, 1, 3}},
        {"AddFirst after a pop",
         {{'L', 1}, {'L', 2}, {'L', 3}, {'P', 1}, {'F', 4}, {'L', 5}},
         {4, 2, 3, 5}},
        {"AddLast after a pop", {{'L', 1}, {'L', 2}, {'P', 1}, {'L', 3}}, {2, 3}},
        {"empties and fills again", {{'L', 1}, {'P', 1}, {'P', 0}, {'F', 2}}, {2}},
    };
    for (const TQueueCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TJxQueue queue;
        for (const TStep &step : c.Steps) {
            if (step.Op == 'L') {
                queue.AddLast(Item(step.N));
            } else if (step.Op == 'F') {
                queue.AddFirst(Item(step.N));
            } else {
                EXPECT_EQ(Number(queue.PopFirst()), step.N);
            }
        }
        // Has to come before PopAll, which empties the queue and would hide a wrong answer.
        EXPECT_EQ(queue.IsEmpty(), c.Rest.empty());
        EXPECT_EQ(PopAll(queue), c.Rest);
        EXPECT_TRUE(queue.IsEmpty());
    }
}

TEST(TJxQueueTest, ItemsLeftAtDestructionAreNotTheQueues)
{
    // The nodes go with the queue (LeakSanitizer); the items stay with their owner.
    std::vector<int> owned(3);
    // Held by a unique_ptr so that the test can destroy the queue at a chosen point, before the
    // items.
    auto queue = std::make_unique<TJxQueue>();
    queue->AddLast(&owned[0]);
    queue->AddFirst(&owned[1]);
    queue->AddLast(&owned[2]);
    EXPECT_EQ(queue->PopFirst(), &owned[1]);
    // The order was 1, 0, 2 by index and the first is popped, so two items are still queued at
    // this point.
    queue.reset();
    EXPECT_EQ(owned.size(), 3u);
}

TEST(TJxQueueTest, SeveralRemoversTakeEveryItemOnceWhileOthersAdd)
{
    constexpr std::uintptr_t PerAdder = 20000;
    constexpr int Adders = 3;
    constexpr int Removers = 3;
    TJxQueue queue;
    std::atomic<int> addersRunning{Adders};
    std::vector<std::vector<std::uintptr_t>> taken(Removers);
    std::vector<std::thread> threads;
    for (int a = 0; a < Adders; ++a) {
        threads.emplace_back([&, a] {
            for (std::uintptr_t i = 1; i <= PerAdder; ++i) {
                // Gives each adder its own range: adder 0 has 1 to 20000, adder 1 has 20001 to
                // 40000, adder 2 has 40001 to 60000. No number occurs twice, so a double can only
                // come from the queue.
                const std::uintptr_t n = a * PerAdder + i;
                // Every seventh item goes to the front, so that adders work on the same end as the
                // removers.
                if (i % 7 == 0) {
                    queue.AddFirst(Item(n));
                } else {
                    queue.AddLast(Item(n));
                }
            }
            --addersRunning;
        });
    }
    for (int r = 0; r < Removers; ++r) {
        threads.emplace_back([&, r] {
            while (true) {
                // Must be read before the pop. If no adder was left before an empty pop, nothing
                // can follow and the thread may stop. Read afterwards, an item added between the
                // two would be left behind.
                const bool last = addersRunning.load() == 0;
                void *item = queue.PopFirst();
                if (item != nullptr) {
                    // Each remover writes to its own list, created before the threads start, so no
                    // lock is needed.
                    taken[r].push_back(Number(item));
                } else if (last) {
                    break;
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    std::vector<int> seen(Adders * PerAdder + 1, 0);
    for (const auto &items : taken) {
        for (const std::uintptr_t n : items) {
            ++seen[n];
        }
    }
    // Number 0 is never added. Setting its place to 1 lets the count be compared with the full
    // size of 60001; a lost item leaves a 0 and a doubled one a 2, and both lower the count.
    seen[0] = 1;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(seen.size()));
    EXPECT_TRUE(queue.IsEmpty());
}

// Records what the main thread's drain receives.
class TRecordingQueue final : public TJxQueueOneConsumer
{
public:
    using TJxQueueOneConsumer::TJxQueueOneConsumer;

    // Filled without a lock, because items are processed on the thread that runs the loop, which
    // is also the one that reads the list.
    std::vector<std::uintptr_t> Received;
    // The default of 0 matches no item, so nothing fails unless a test asks for it.
    std::uintptr_t Failing = 0;

protected:
    void ProcessItem(void *item) override
    {
        // Recorded before the throw, so the failing item shows up in the list too.
        Received.push_back(Number(item));
        if (Number(item) == Failing) {
            throw std::runtime_error("item failed");
        }
    }
};

TEST(TJxQueueOneConsumerTest, ManyProducersEachItemArrivesOnceInItsProducersOrder)
{
    constexpr int Producers = 8;
    constexpr std::uintptr_t PerProducer = 10000;
    TManualMessageLoop loop;
    TRecordingQueue queue(loop);
    std::atomic<int> running{Producers};
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p) {
        producers.emplace_back([&, p] {
            // Item numbers carry the producer in their high part and count from 1.
            for (std::uintptr_t i = 1; i <= PerProducer; ++i) {
                // Producer 2's fifth item is 0x200000005, which needs 64-bit pointers. Counting
                // from 1 also keeps the first item of producer 0 from being null.
                queue.Add(Item((std::uintptr_t(p) << 32) | i));
            }
            --running;
        });
    }
    // Drains while the producers are still adding, so posting and draining overlap.
    while (running.load() > 0) {
        loop.ProcessMessages();
    }
    for (std::thread &producer : producers) {
        producer.join();
    }
    // Collects what was added after the last pass of the loop above. After the joins nothing more
    // can come.
    loop.ProcessMessages();

    ASSERT_EQ(queue.Received.size(), Producers * PerProducer);
    std::vector<std::uintptr_t> last(Producers, 0);
    for (const std::uintptr_t n : queue.Received) {
        const std::uintptr_t p = n >> 32;
        ASSERT_LT(p, std::uintptr_t{Producers});
        // Within one producer each number must be one above the last, so a lost, doubled or
        // swapped item is caught at the place where it happens.
        ASSERT_EQ(n & 0xFFFFFFFFu, last[p] + 1) << "producer " << p;
        last[p] = n & 0xFFFFFFFFu;
    }
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(loop.PendingMessageCount(), 0u);
}

TEST(TJxQueueOneConsumerTest, OneMessageServesABurstAndAFailingItemDoesNotStopTheDrain)
{
    TManualMessageLoop loop;
    TRecordingQueue queue(loop);
    std::vector<std::string> errors;
    // Receives what ProcessItem throws, so the exception does not leave ProcessMessages and its
    // text can be compared.
    loop.SetExceptionHook([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            errors.emplace_back(e.what());
        }
    });
    queue.Failing = 2;
    // The items come from another thread, which is joined first. They are all queued before the
    // loop runs, and none may be delivered until then.
    std::thread([&] {
        for (std::uintptr_t i = 1; i <= 4; ++i) {
            queue.Add(Item(i));
        }
    }).join();
    EXPECT_TRUE(queue.Received.empty());
    loop.ProcessMessages();
    // Item 2 fails in the middle, yet 3 and 4 arrive in the same ProcessMessages call.
    EXPECT_EQ(queue.Received, (std::vector<std::uintptr_t>{1, 2, 3, 4}));
    EXPECT_EQ(errors, std::vector<std::string>{"item failed"});

    // The queue fills again after a drain: a new burst posts a new message.
    queue.Add(Item(5));
    loop.ProcessMessages();
    EXPECT_EQ(queue.Received.back(), 5u);
}

TEST(TJxQueueOneConsumerTest, AQueueDestroyedWithItemsAndItsDrainPendingLeavesNothingBehind)
{
    // The drain posted by the producer finds the queue gone (AddressSanitizer).
    TManualMessageLoop loop;
    auto queue = std::make_unique<TRecordingQueue>(loop);
    std::thread([&] {
        queue->Add(Item(1));
        queue->Add(Item(2));
    }).join();
    // Destroys the queue while two items and the message for them are still waiting, so the
    // message outlives its queue.
    queue.reset();
    loop.ProcessMessages();
    EXPECT_EQ(loop.PendingMessageCount(), 0u);
}

} // namespace
} // namespace kelvara
