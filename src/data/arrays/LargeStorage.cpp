#include "data/arrays/TArrayNew.h"

#include <bit>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kelvara {
namespace {

// Large blocks come in sizes of whole huge pages, rounded up to one of eight steps per
// doubling (at most an eighth more than asked for; pages never touched cost nothing), so that
// storage made again at about the same size meets a block of the same size.
std::size_t BlockSize(std::size_t bytes) noexcept
{
    const std::size_t pages = (bytes + HugePageBytes - 1) / HugePageBytes;
    if (pages <= 8) {
        return pages * HugePageBytes;
    }
    const int shift = std::bit_width(pages) - 4;
    const std::size_t step = std::size_t{1} << shift;
    return (pages + step - 1) / step * step * HugePageBytes;
}

// Released blocks kept for the next storage of their size: memory touched once is not
// faulted in and cleared again by every block of a stream. Few and bounded in total; their
// pages stay with the program while they wait (pages the system could take back would have
// to be faulted in again exactly when memory is short).
class TBlockCache
{
public:
    void *Take(std::size_t size) noexcept
    {
        const std::lock_guard lock(FMutex);
        for (std::size_t k = FBlocks.size(); k-- > 0;) {
            if (FBlocks[k].nSize == size) {
                void *p = FBlocks[k].p;
                FBytes -= size;
                FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(k));
                return p;
            }
        }
        return nullptr;
    }

    // Keeps the block, giving up the longest kept ones where the bounds ask for it; false
    // for a block larger than all the cache may hold.
    bool Keep(void *p, std::size_t size) noexcept
    {
        if (size > MaxBytes) {
            return false;
        }
        const std::lock_guard lock(FMutex);
        while (!FBlocks.empty() && (FBlocks.size() >= MaxBlocks || FBytes + size > MaxBytes)) {
            Release(FBlocks.front());
            FBytes -= FBlocks.front().nSize;
            FBlocks.erase(FBlocks.begin());
        }
        try {
            FBlocks.push_back(TBlock{p, size});
        } catch (...) {
            return false;
        }
        FBytes += size;
        return true;
    }

private:
    static constexpr std::size_t MaxBlocks = 16;
    static constexpr std::size_t MaxBytes = std::size_t{512} << 20;

    struct TBlock
    {
        void *p;
        std::size_t nSize;
    };
    static void Release(const TBlock &block) noexcept
    {
        ::operator delete(block.p, std::align_val_t{HugePageBytes});
    }
    std::mutex FMutex;
    std::vector<TBlock> FBlocks;
    std::size_t FBytes = 0;
};

TBlockCache &Cache() noexcept
{
    // Never destroyed: storage may be released during the program's exit.
    static TBlockCache *cache = new TBlockCache;
    return *cache;
}

// The blocks of line-aligned storage a thread freed last, newest at the end, handed out again
// for storage of exactly their size. Few and small, so that a thread never sits on much
// memory; trivially destructible, so that storage freed while the thread ends (after the
// closer below has run) finds it closed rather than gone.
struct TLineBlocks
{
    static constexpr int MaxBlocks = 4;
    static constexpr std::size_t MaxBytes = std::size_t{2} << 20;

    struct TBlock
    {
        void *p;
        std::size_t nSize;
    };
    TBlock Blocks[MaxBlocks];
    int nCount;
    std::size_t nBytes;
    bool bClosed;
};
constinit thread_local TLineBlocks LineBlocks{};

// A kept block is closed to reads and writes while it waits, so that the address checker of
// the test builds still reports a use of storage after its array let it go.
void CloseKeptBlock([[maybe_unused]] void *p, [[maybe_unused]] std::size_t size) noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(p, size);
#endif
}

void OpenKeptBlock([[maybe_unused]] void *p, [[maybe_unused]] std::size_t size) noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#endif
}

void ReleaseLineBlock(void *p, std::size_t size) noexcept
{
    OpenKeptBlock(p, size);
    ::operator delete(p, std::align_val_t{CacheLineBytes});
}

// Gives the thread's kept blocks back when the thread ends.
struct TLineBlocksCloser
{
    ~TLineBlocksCloser()
    {
        TLineBlocks &kept = LineBlocks;
        for (int k = 0; k < kept.nCount; ++k) {
            ReleaseLineBlock(kept.Blocks[k].p, kept.Blocks[k].nSize);
        }
        kept.nCount = 0;
        kept.nBytes = 0;
        kept.bClosed = true;
    }
};
thread_local TLineBlocksCloser LineBlocksCloser;

} // namespace

void *AllocateLineStorage(std::size_t bytes)
{
    TLineBlocks &kept = LineBlocks;
    for (int k = kept.nCount; k-- > 0;) {
        if (kept.Blocks[k].nSize == bytes) {
            void *p = kept.Blocks[k].p;
            kept.nBytes -= bytes;
            --kept.nCount;
            for (int i = k; i < kept.nCount; ++i) {
                kept.Blocks[i] = kept.Blocks[i + 1];
            }
            OpenKeptBlock(p, bytes);
            return p;
        }
    }
    return ::operator new(bytes, std::align_val_t{CacheLineBytes});
}

void FreeLineStorage(void *p, std::size_t bytes) noexcept
{
    TLineBlocks &kept = LineBlocks;
    if (kept.bClosed || bytes > TLineBlocks::MaxBytes) {
        ::operator delete(p, std::align_val_t{CacheLineBytes});
        return;
    }
    // Registers the closer of this thread before the first block is kept.
    if (kept.nCount == 0) {
        static_cast<void>(&LineBlocksCloser);
    }
    // The oldest blocks make room.
    int drop = 0;
    std::size_t bytesLeft = kept.nBytes;
    while (drop < kept.nCount
           && (kept.nCount - drop >= TLineBlocks::MaxBlocks
               || bytesLeft + bytes > TLineBlocks::MaxBytes)) {
        bytesLeft -= kept.Blocks[drop].nSize;
        ReleaseLineBlock(kept.Blocks[drop].p, kept.Blocks[drop].nSize);
        ++drop;
    }
    if (drop > 0) {
        for (int i = drop; i < kept.nCount; ++i) {
            kept.Blocks[i - drop] = kept.Blocks[i];
        }
        kept.nCount -= drop;
    }
    CloseKeptBlock(p, bytes);
    kept.Blocks[kept.nCount++] = TLineBlocks::TBlock{p, bytes};
    kept.nBytes = bytesLeft + bytes;
}

void *AllocateLargeStorage(std::size_t bytes)
{
    const std::size_t size = BlockSize(bytes);
    if (void *p = Cache().Take(size)) {
        return p;
    }
    void *p = ::operator new(size, std::align_val_t{HugePageBytes});
#if defined(__linux__)
    // Only advice: where the system keeps huge pages off, the memory is the same.
    ::madvise(p, size, MADV_HUGEPAGE);
#endif
    return p;
}

void FreeLargeStorage(void *p, std::size_t bytes) noexcept
{
    const std::size_t size = BlockSize(bytes);
    if (!Cache().Keep(p, size)) {
        ::operator delete(p, std::align_val_t{HugePageBytes});
    }
}

} // namespace kelvara
