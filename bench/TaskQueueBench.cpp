// The task pool's queues beside a std::deque behind a std::mutex doing the same work:
// add-and-remove pairs on one thread, and four producer threads feeding the main thread's
// one-consumer queue while the main thread drains it.
#include "common/tasks/TJxQueue.h"
#include "common/tasks/TJxQueueOneConsumer.h"
#include "platform/messages/TManualMessageLoop.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace kelvara;

constexpr int Producers = 4;
constexpr std::uintptr_t ItemsPerProducer = 20000;
constexpr std::uintptr_t AllItems = Producers * ItemsPerProducer;

// The program always runs several threads. While a process has only one, the C library
// takes a mutex without atomic instructions, which would make the reference unlike any real
// use: one thread is started and ended before the benchmarks run.
const bool MultiThreaded = [] {
    std::thread([] {}).join();
    return true;
}();

void *Item(std::uintptr_t n)
{
    return reinterpret_cast<void *>(n);
}

// The reference: a deque of pointers behind one mutex, taken for every add and removal.
class TLockedDeque
{
public:
    void AddLast(void *item)
    {
        const std::lock_guard lock(FLock);
        FItems.push_back(item);
    }
    void *PopFirst()
    {
        const std::lock_guard lock(FLock);
        if (FItems.empty()) {
            return nullptr;
        }
        void *item = FItems.front();
        FItems.pop_front();
        return item;
    }

private:
    std::mutex FLock;
    std::deque<void *> FItems;
};

template <typename TQueue>
void AddAndRemovePairs(benchmark::State &state)
{
    benchmark::DoNotOptimize(MultiThreaded);
    TQueue queue;
    std::uintptr_t n = 1;
    for (auto _ : state) {
        queue.AddLast(Item(n++));
        benchmark::DoNotOptimize(queue.PopFirst());
    }
}

void BM_PairsLockedDeque(benchmark::State &state)
{
    AddAndRemovePairs<TLockedDeque>(state);
}
BENCHMARK(BM_PairsLockedDeque);

void BM_PairsJxQueue(benchmark::State &state)
{
    AddAndRemovePairs<TJxQueue>(state);
}
BENCHMARK(BM_PairsJxQueue);

std::vector<std::thread> StartProducers(const std::function<void(void *)> &add)
{
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p) {
        producers.emplace_back([add] {
            for (std::uintptr_t i = 1; i <= ItemsPerProducer; ++i) {
                add(Item(i));
            }
        });
    }
    return producers;
}

void BM_FourProducersLockedDeque(benchmark::State &state)
{
    for (auto _ : state) {
        TLockedDeque queue;
        auto producers = StartProducers([&](void *item) { queue.AddLast(item); });
        std::uintptr_t received = 0;
        while (received < AllItems) {
            if (queue.PopFirst() != nullptr) {
                ++received;
            }
        }
        for (std::thread &producer : producers) {
            producer.join();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * AllItems));
}
BENCHMARK(BM_FourProducersLockedDeque)->UseRealTime()->Unit(benchmark::kMillisecond);

// Counts what the main thread's drain receives.
class TCountingQueue final : public TJxQueueOneConsumer
{
public:
    using TJxQueueOneConsumer::TJxQueueOneConsumer;
    std::uintptr_t Received = 0;

protected:
    void ProcessItem(void *) override { ++Received; }
};

void BM_FourProducersOneConsumerQueue(benchmark::State &state)
{
    for (auto _ : state) {
        TManualMessageLoop loop;
        TCountingQueue queue(loop);
        auto producers = StartProducers([&](void *item) { queue.Add(item); });
        while (queue.Received < AllItems) {
            loop.ProcessMessages();
        }
        for (std::thread &producer : producers) {
            producer.join();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * AllItems));
}
BENCHMARK(BM_FourProducersOneConsumerQueue)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
