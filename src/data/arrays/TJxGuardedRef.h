#pragma once

#include "platform/com/TComPtr.h"

#include <atomic>
#include <thread>
#include <utility>

namespace kelvara {

// A counted interface reference that one thread may replace while others read it. Reading
// takes a reference of its own under a tiny spin guard, so the object read cannot be freed
// between loading the pointer and counting it. The guard is held only for one pointer copy
// and one reference-count change, never while calling into the object (the release of a
// replaced reference happens after the guard is given back).
template <class I>
class TJxGuardedRef
{
public:
    TJxGuardedRef() = default;
    explicit TJxGuardedRef(TComPtr<I> value) noexcept
        : FValue(std::move(value))
    {}
    TJxGuardedRef(const TJxGuardedRef &) = delete;
    TJxGuardedRef &operator=(const TJxGuardedRef &) = delete;

    TComPtr<I> Load() const noexcept
    {
        Lock();
        TComPtr<I> result = FValue;
        Unlock();
        return result;
    }

    void Store(TComPtr<I> value) noexcept
    {
        Lock();
        std::swap(FValue, value);
        Unlock();
        // `value` now holds the old reference and releases it here, outside the guard.
    }

    // The reference held; when none is held, `fresh` is stored and answered. Two threads
    // calling this on an empty reference answer the same object.
    TComPtr<I> LoadOrStore(TComPtr<I> fresh) noexcept
    {
        Lock();
        if (!FValue) {
            std::swap(FValue, fresh);
        }
        TComPtr<I> result = FValue;
        Unlock();
        // `fresh`, when not stored, releases its reference here, outside the guard.
        return result;
    }

    // True when the reference held is `p`; compares pointers only.
    bool Holds(const I *p) const noexcept
    {
        Lock();
        bool result = FValue.Get() == p;
        Unlock();
        return result;
    }

    bool Empty() const noexcept { return Holds(nullptr); }

private:
    void Lock() const noexcept
    {
        while (FGuard.test_and_set(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
    }
    void Unlock() const noexcept { FGuard.clear(std::memory_order_release); }

    mutable std::atomic_flag FGuard;
    TComPtr<I> FValue;
};

} // namespace kelvara
