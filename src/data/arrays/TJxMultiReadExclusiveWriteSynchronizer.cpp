#include "data/arrays/TJxMultiReadExclusiveWriteSynchronizer.h"

#include "platform/rtl/AtomicCount.h"

namespace kelvara {

namespace {

std::atomic<std::uint32_t> LastThreadID{0};

using TLockStep = void (IJxMultiReadExclusiveWriteSynchronizer::*)() noexcept;

// Takes the current lock with `begin`; while the tree's lock was replaced meanwhile, gives
// the taken one back with `end` and takes the new one.
TComPtr<IJxMultiReadExclusiveWriteSynchronizer>
BeginCurrent(TJxLockRef &current, TLockStep begin, TLockStep end)
{
    TComPtr<IJxMultiReadExclusiveWriteSynchronizer> lock = CurrentLock(current);
    (lock.Get()->*begin)();
    while (!current.Holds(lock.Get())) {
        (lock.Get()->*end)();
        lock = CurrentLock(current);
        (lock.Get()->*begin)();
    }
    return lock;
}

} // namespace

std::uint32_t TJxMultiReadExclusiveWriteSynchronizer::CurrentThreadID() noexcept
{
    thread_local const std::uint32_t id = LastThreadID.fetch_add(1) + 1;
    return id;
}

TJxMultiReadExclusiveWriteSynchronizer::~TJxMultiReadExclusiveWriteSynchronizer()
{
    BeginWrite();
}

void TJxMultiReadExclusiveWriteSynchronizer::BeginRead() noexcept
{
    for (;;) {
        std::int32_t value = FSentinel.load();
        while (value < WriteLevel) {
            if (value == MaxReaders) {
                // Full: wait for a reader to leave instead of spilling into the write levels.
                FSentinel.wait(value);
                value = FSentinel.load();
            } else if (FSentinel.compare_exchange_weak(value, value + 1)) {
                return;
            }
        }
        if (FWriteThreadID.load() == CurrentThreadID()) {
            FSentinel.fetch_add(1);
            return;
        }
        WaitReadSignal();
    }
}

// One read lock when no write level is held and there is room for one more reader.
bool TJxMultiReadExclusiveWriteSynchronizer::TryBeginRead() noexcept
{
    return IncrementBelow(FSentinel, MaxReaders);
}

void TJxMultiReadExclusiveWriteSynchronizer::EndRead() noexcept
{
    std::int32_t old = FSentinel.fetch_sub(1);
    if (old == 1) {
        if (AnyWaiters()) {
            SetWriteSignal();
        }
    } else if (old == MaxReaders) {
        FSentinel.notify_all();
    }
}

void TJxMultiReadExclusiveWriteSynchronizer::BeginWrite() noexcept
{
    const std::uint32_t self = CurrentThreadID();
    for (;;) {
        std::int32_t expected = 0;
        if (FSentinel.compare_exchange_strong(expected, WriteLevel)) {
            // Only this thread compares its own identifier with the writer's, so ordering
            // by the state word is enough.
            FWriteThreadID.store(self, std::memory_order_relaxed);
            FReadSignal.store(0, std::memory_order_relaxed);
            return;
        }
        if (FWriteThreadID.load() == self) {
            FSentinel.fetch_add(WriteLevel);
            return;
        }
        WaitWriteSignal();
    }
}

bool TJxMultiReadExclusiveWriteSynchronizer::TryBeginWrite() noexcept
{
    return TryBeginWriteWithReadLock(0);
}

bool TJxMultiReadExclusiveWriteSynchronizer::TryBeginWriteWithReadLock(
    std::int32_t nReadLockCount) noexcept
{
    const std::uint32_t self = CurrentThreadID();
    std::int32_t expected = nReadLockCount;
    if (FSentinel.compare_exchange_strong(expected, nReadLockCount + WriteLevel)) {
        FWriteThreadID.store(self, std::memory_order_relaxed);
        FReadSignal.store(0, std::memory_order_relaxed);
        return true;
    }
    if (FWriteThreadID.load() == self) {
        FSentinel.fetch_add(WriteLevel);
        return true;
    }
    return false;
}

void TJxMultiReadExclusiveWriteSynchronizer::EndWrite() noexcept
{
    FWriteThreadID.store(0, std::memory_order_relaxed);
    std::int32_t old = FSentinel.fetch_sub(WriteLevel);
    if (old >= 2 * WriteLevel) {
        FWriteThreadID.store(CurrentThreadID(), std::memory_order_relaxed);
    } else if (AnyWaiters()) {
        if (old == WriteLevel) {
            SetWriteSignal();
        }
        // Otherwise the writer's own read locks remain: other readers may join them.
        ReleaseReaders();
    }
}

// Wakes the waiting readers unless a new writer got in first. A temporary read lock keeps
// writers out while the readers' signal is set, so it is never left set under a writer.
void TJxMultiReadExclusiveWriteSynchronizer::ReleaseReaders() noexcept
{
    std::int32_t value = FSentinel.load();
    for (;;) {
        if (value >= WriteLevel) {
            return;
        }
        if (value == MaxReaders) {
            // No room for the temporary lock, and no writer can enter either.
            SetReadSignal();
            return;
        }
        if (FSentinel.compare_exchange_weak(value, value + 1)) {
            break;
        }
    }
    SetReadSignal();
    EndRead();
}

// Called after finding a writer in. A writer that left before this thread counted itself
// set no signal: the state word, read again, shows that it is gone.
void TJxMultiReadExclusiveWriteSynchronizer::WaitReadSignal() noexcept
{
    FWaiters.fetch_add(1);
    if (FSentinel.load() >= WriteLevel) {
        while (FReadSignal.load() == 0) {
            FReadSignal.wait(0);
        }
    }
    FWaiters.fetch_sub(1);
}

void TJxMultiReadExclusiveWriteSynchronizer::SetReadSignal() noexcept
{
    FReadSignal.store(1);
    FReadSignal.notify_all();
}

// Called after finding the lock taken. A holder that left before this thread counted itself
// set no signal: the state word, read again, shows that it is free.
void TJxMultiReadExclusiveWriteSynchronizer::WaitWriteSignal() noexcept
{
    FWaiters.fetch_add(1);
    for (;;) {
        if (FSentinel.load() == 0) {
            break;
        }
        std::uint32_t set = 1;
        if (FWriteSignal.compare_exchange_strong(set, 0)) {
            break;
        }
        FWriteSignal.wait(0);
    }
    FWaiters.fetch_sub(1);
}

void TJxMultiReadExclusiveWriteSynchronizer::SetWriteSignal() noexcept
{
    FWriteSignal.store(1);
    FWriteSignal.notify_one();
}

TComPtr<IJxMultiReadExclusiveWriteSynchronizer> CurrentLock(TJxLockRef &current)
{
    TComPtr<IJxMultiReadExclusiveWriteSynchronizer> lock = current.Load();
    if (!lock) {
        lock = current.LoadOrStore(TComPtr<IJxMultiReadExclusiveWriteSynchronizer>(
            new TJxMultiReadExclusiveWriteSynchronizer));
    }
    return lock;
}

TComPtr<IJxMultiReadExclusiveWriteSynchronizer> BeginWriteCurrent(TJxLockRef &current)
{
    return BeginCurrent(current,
                        &IJxMultiReadExclusiveWriteSynchronizer::BeginWrite,
                        &IJxMultiReadExclusiveWriteSynchronizer::EndWrite);
}

TComPtr<IJxMultiReadExclusiveWriteSynchronizer> BeginReadCurrent(TJxLockRef &current)
{
    return BeginCurrent(current,
                        &IJxMultiReadExclusiveWriteSynchronizer::BeginRead,
                        &IJxMultiReadExclusiveWriteSynchronizer::EndRead);
}

} // namespace kelvara
