#pragma once

#include "data/arrays/IJxMultiReadExclusiveWriteSynchronizer.h"
#include "data/arrays/TJxGuardedRef.h"
#include "platform/com/TInterfacedObject.h"

#include <atomic>
#include <cstdint>

namespace kelvara {

// The reader/writer lock of a slice tree, on one 32-bit state word: bits 0-15 count the
// read locks held by all threads together (the writer's own included), every write level
// adds 0x10000. Uncontended locking is one compare-and-swap or atomic addition; threads
// wait on two signals built on atomic wait/notify: a broadcast one for readers (stays set
// until a writer enters) and a single-wake one for writers. A thread counts itself as
// waiting and looks at the state word again before it waits, so a thread that gives a lock
// back while nobody waits sets no signal. No fairness, no time-out.
// At most 65535 read locks are held at once: a further reader waits until one is given
// back. Write levels nest up to 32767 deep.
class TJxMultiReadExclusiveWriteSynchronizer final
    : public TInterfacedObject<IJxMultiReadExclusiveWriteSynchronizer>
{
public:
    TJxMultiReadExclusiveWriteSynchronizer() = default;
    // Waits until no other thread reads or writes.
    ~TJxMultiReadExclusiveWriteSynchronizer() override;

    void BeginRead() noexcept override;
    bool TryBeginRead() noexcept override;
    void EndRead() noexcept override;
    void BeginWrite() noexcept override;
    bool TryBeginWrite() noexcept override;
    bool TryBeginWriteWithReadLock(std::int32_t nReadLockCount) noexcept override;
    void EndWrite() noexcept override;

    // The state word and the writer's thread identifier (0 when none), for inspection.
    std::int32_t Sentinel() const noexcept { return FSentinel.load(); }
    std::uint32_t WriteThreadID() const noexcept { return FWriteThreadID.load(); }

    // A stable identifier of the calling thread, never 0.
    static std::uint32_t CurrentThreadID() noexcept;

private:
    static constexpr std::int32_t WriteLevel = 0x10000;
    static constexpr std::int32_t MaxReaders = 0xFFFF;

    void ReleaseReaders() noexcept;
    void WaitReadSignal() noexcept;
    void SetReadSignal() noexcept;
    void WaitWriteSignal() noexcept;
    void SetWriteSignal() noexcept;
    // Whether a thread may wait for a signal; read after the change of the state word that
    // the signal announces.
    bool AnyWaiters() const noexcept { return FWaiters.load() != 0; }

    std::atomic<std::int32_t> FSentinel{0};
    std::atomic<std::uint32_t> FWriteThreadID{0};
    // Manual reset: 1 lets every waiting reader retry until a writer resets it.
    std::atomic<std::uint32_t> FReadSignal{0};
    // Auto reset: 1 lets one waiting writer retry, which takes it back to 0.
    std::atomic<std::uint32_t> FWriteSignal{0};
    // Threads about to wait for either signal.
    std::atomic<std::int32_t> FWaiters{0};
};

using TJxLockRef = TJxGuardedRef<IJxMultiReadExclusiveWriteSynchronizer>;

// The lock held by `current`; when it holds none, a new lock that it holds from now on
// (threads doing this at once all answer the same one).
TComPtr<IJxMultiReadExclusiveWriteSynchronizer> CurrentLock(TJxLockRef &current);
// Takes the write lock of the lock held by `current`, a lock variable that another thread
// may point at another lock while this one waits (the lock of a tree node); an empty one
// gets a new lock first. Returns once the lock taken is the one `current` holds, and
// answers it; the caller gives the write level back with EndWrite on the answer.
TComPtr<IJxMultiReadExclusiveWriteSynchronizer> BeginWriteCurrent(TJxLockRef &current);
// The same for a read lock; given back with EndRead on the answer.
TComPtr<IJxMultiReadExclusiveWriteSynchronizer> BeginReadCurrent(TJxLockRef &current);

} // namespace kelvara
