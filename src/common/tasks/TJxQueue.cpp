#include "common/tasks/TJxQueue.h"

#include <mutex>
#include <thread>
#include <utility>

namespace kelvara {

namespace {

// The nodes a thread freed, kept for its next adds (at most CacheLimit), so that a queue
// used by one thread back and forth allocates nothing. Plain data with the initial-exec
// model: our libraries are linked into programs only, and each access is one load.
constexpr int CacheLimit = 256;

struct TNodeCache
{
    TJxQueueNode *Top;
    int Count;
    bool ReleaseRegistered;
};

[[gnu::tls_model("initial-exec")]] thread_local TNodeCache NodeCache{};

// Frees the thread's cached nodes when the thread ends.
struct TNodeCacheRelease
{
    ~TNodeCacheRelease()
    {
        while (NodeCache.Top != nullptr) {
            delete std::exchange(NodeCache.Top, NodeCache.Top->Next);
        }
        NodeCache.Count = 0;
    }
};

thread_local TNodeCacheRelease NodeCacheRelease;

TJxQueueNode *NewNode(void *item, TJxQueueNode *next)
{
    TNodeCache &cache = NodeCache;
    if (cache.Top == nullptr) {
        return new TJxQueueNode{item, next};
    }
    TJxQueueNode *node = std::exchange(cache.Top, cache.Top->Next);
    --cache.Count;
    *node = {item, next};
    return node;
}

void FreeNode(TJxQueueNode *node) noexcept
{
    TNodeCache &cache = NodeCache;
    if (cache.Count >= CacheLimit) {
        delete node;
        return;
    }
    if (!cache.ReleaseRegistered) {
        cache.ReleaseRegistered = true;
        // The first use registers the release at the thread's end.
        static_cast<void>(&NodeCacheRelease);
    }
    node->Next = cache.Top;
    cache.Top = node;
    ++cache.Count;
}

void FreeList(TJxQueueNode *node) noexcept
{
    while (node != nullptr) {
        FreeNode(std::exchange(node, node->Next));
    }
}

} // namespace

void TJxQueue::TRemoveLock::lock() noexcept
{
    while (FHeld.exchange(true, std::memory_order_acquire)) {
        while (FHeld.load(std::memory_order_relaxed)) {
            std::this_thread::yield();
        }
    }
}

TJxQueue::~TJxQueue()
{
    FreeList(FHead.load());
    FreeList(FFronts.load());
    FreeList(FBacks.load());
}

TJxQueue::TNode *TJxQueue::Push(std::atomic<TNode *> &stack, void *item)
{
    // A push only ever links a new node in front of whatever is on top, and never reads a
    // node that is already there, so a top that changed and came back does no harm.
    // Once the exchange has published the node, a removal may take and free it: the old
    // top is kept in a local.
    TNode *top = stack.load();
    TNode *node = NewNode(item, top);
    while (!stack.compare_exchange_weak(top, node)) {
        node->Next = top;
    }
    return top;
}

void TJxQueue::AddFirst(void *item)
{
    Push(FFronts, item);
}

void TJxQueue::AddLast(void *item)
{
    Push(FBacks, item);
}

bool TJxQueue::AddLastStartsBurst(void *item)
{
    return Push(FBacks, item) == nullptr;
}

void TJxQueue::TakeFronts()
{
    // The newest AddFirst is on top and comes out first: the stack as it stands goes in
    // front of the list.
    TNode *fronts = FFronts.load() != nullptr ? FFronts.exchange(nullptr) : nullptr;
    if (fronts == nullptr) {
        return;
    }
    TNode *last = fronts;
    while (last->Next != nullptr) {
        last = last->Next;
    }
    last->Next = FHead.load();
    if (last->Next == nullptr) {
        FTail = last;
    }
    FHead.store(fronts, std::memory_order_release);
}

void TJxQueue::TakeBacks()
{
    // Every AddLast still on the stack came after every item in the list.
    TNode *backs = FBacks.load() != nullptr ? FBacks.exchange(nullptr) : nullptr;
    if (backs == nullptr) {
        return;
    }
    TNode *first = nullptr;
    TNode *const last = backs;
    while (backs != nullptr) {
        TNode *next = backs->Next;
        backs->Next = first;
        first = backs;
        backs = next;
    }
    if (FHead.load() == nullptr) {
        FHead.store(first, std::memory_order_release);
    } else {
        FTail->Next = first;
    }
    FTail = last;
}

void *TJxQueue::PopFirst()
{
    TNode *node = nullptr;
    {
        const std::lock_guard lock(FRemoveLock);
        TakeFronts();
        if (FHead.load() == nullptr) {
            TakeBacks();
        }
        node = FHead.load();
        if (node == nullptr) {
            return nullptr;
        }
        FHead.store(node->Next, std::memory_order_release);
        if (node->Next == nullptr) {
            FTail = nullptr;
        }
    }
    void *item = node->Item;
    FreeNode(node);
    return item;
}

bool TJxQueue::IsEmpty() const
{
    if (FFronts.load() != nullptr || FBacks.load() != nullptr || FHead.load() != nullptr) {
        return false;
    }
    // A removal may be moving the stacks into its list right now.
    const std::lock_guard lock(FRemoveLock);
    return FFronts.load() == nullptr && FBacks.load() == nullptr && FHead.load() == nullptr;
}

} // namespace kelvara
