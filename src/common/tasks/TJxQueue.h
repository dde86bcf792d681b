#pragma once

#include <atomic>

namespace kelvara {

// One queued item.
struct TJxQueueNode
{
    void *Item;
    TJxQueueNode *Next;
};

// First-in first-out queue of untyped pointers, shared between threads. The queue owns its
// nodes, not its items: whatever is still queued when it is destroyed is the owner's to
// free (PopFirst it first).
//
// Adds never wait: any number of threads may call AddFirst and AddLast at the same time,
// each costing one node and one compare-exchange. Removals are serialised by a short lock,
// so that several removing threads never read a node another one freed, nor take a node
// whose address was freed and used again.
//
// An add is complete when it returns: a PopFirst that starts afterwards, on any thread, can
// take the item.
class TJxQueue
{
public:
    TJxQueue() = default;
    virtual ~TJxQueue();
    TJxQueue(const TJxQueue &) = delete;
    TJxQueue &operator=(const TJxQueue &) = delete;

    // Puts `item` in front of every item queued now.
    void AddFirst(void *item);
    // Puts `item` behind every item queued now.
    void AddLast(void *item);
    // Removes and answers the front item; nullptr when the queue is empty.
    void *PopFirst();
    bool IsEmpty() const;

protected:
    // AddLast, answering true when it is the first add since a removal last gathered the
    // added items. A removal that starts after such an add sees it and every add that
    // answered false after it, so one drain per true answer takes every item.
    bool AddLastStartsBurst(void *item);

private:
    using TNode = TJxQueueNode;

    // The removal lock: removals hold it only for a few pointer moves, so a waiting remover
    // spins, yielding its time slice.
    class TRemoveLock
    {
    public:
        void lock() noexcept;
        void unlock() noexcept { FHeld.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> FHeld{false};
    };

    static TNode *Push(std::atomic<TNode *> &stack, void *item);
    void TakeFronts();
    void TakeBacks();

    // Items added by AddFirst, newest on top: the order in which they come out.
    std::atomic<TNode *> FFronts{nullptr};
    // Items added by AddLast, newest on top: the reverse of their order.
    std::atomic<TNode *> FBacks{nullptr};
    // The removers' list in queue order, under FRemoveLock; FHead is atomic only for
    // IsEmpty's quick answer.
    mutable TRemoveLock FRemoveLock;
    std::atomic<TNode *> FHead{nullptr};
    TNode *FTail = nullptr;
};

} // namespace kelvara
