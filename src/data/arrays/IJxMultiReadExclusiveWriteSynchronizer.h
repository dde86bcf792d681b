#pragma once

#include "platform/com/IInterface.h"

#include <cstdint>

namespace kelvara {

// Reader/writer lock of one slice tree: any number of readers, or one writer. The writer
// may take further write levels and read locks without waiting; a reader may try to
// upgrade. Every BeginRead and successful TryBeginRead is matched by one EndRead, every
// BeginWrite and successful TryBeginWrite/TryBeginWriteWithReadLock by one EndWrite on the
// same thread. A thread holding only read locks must not call BeginWrite (it would wait for
// itself); it upgrades with TryBeginWriteWithReadLock.
class IJxMultiReadExclusiveWriteSynchronizer : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{1C3B3B12-7D49-47B6-BD88-36FD2D0CF8BA}");

    // Waits while another thread writes; the writing thread itself passes at once.
    virtual void BeginRead() noexcept = 0;
    // Takes a read lock only when nobody writes (the calling thread included); never waits.
    virtual bool TryBeginRead() noexcept = 0;
    virtual void EndRead() noexcept = 0;
    // Waits until no other thread reads or writes; re-entrant for the writer.
    virtual void BeginWrite() noexcept = 0;
    // Takes a write level when the lock is free or the caller already writes; never waits.
    virtual bool TryBeginWrite() noexcept = 0;
    // Upgrade: the caller holds `nReadLockCount` read locks. Takes a write level when those
    // are the only read locks and nobody writes, or the caller already writes; never waits.
    // The caller keeps its read locks.
    virtual bool TryBeginWriteWithReadLock(std::int32_t nReadLockCount) noexcept = 0;
    virtual void EndWrite() noexcept = 0;

protected:
    ~IJxMultiReadExclusiveWriteSynchronizer() = default;
};

} // namespace kelvara
