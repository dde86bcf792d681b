#pragma once

#include "platform/com/IInterface.h"

#include <concepts>
#include <cstddef>
#include <utility>

namespace kelvara {

template <class I>
concept ComInterface = std::derived_from<I, IInterface> && requires
{
    I::IID;
};

// An interface reference with the semantics of an interface variable: copying adds a
// reference, destruction and reassignment release it, and a query fills it from any
// other interface of an object. A raw pointer handed in is borrowed and gets its own
// reference; Attach takes over a reference the caller already holds.
template <class I>
class TComPtr
{
public:
    TComPtr() noexcept = default;
    TComPtr(std::nullptr_t) noexcept {}

    TComPtr(I *p) noexcept
        : FPtr(p)
    {
        if (FPtr) {
            FPtr->_AddRef();
        }
    }

    TComPtr(const TComPtr &other) noexcept
        : TComPtr(other.FPtr)
    {}

    TComPtr(TComPtr &&other) noexcept
        : FPtr(std::exchange(other.FPtr, nullptr))
    {}

    // Up-casts: a reference to a derived interface is a reference to its base.
    template <class J>
    requires std::convertible_to<J *, I *> TComPtr(const TComPtr<J> &other)
    noexcept
        : TComPtr(static_cast<I *>(other.Get()))
    {}

    template <class J>
    requires std::convertible_to<J *, I *> TComPtr(TComPtr<J> &&other)
    noexcept
        : FPtr(other.Detach())
    {}

    ~TComPtr() { Reset(); }

    TComPtr &operator=(const TComPtr &other) noexcept
    {
        Assign(other.FPtr);
        return *this;
    }

    TComPtr &operator=(TComPtr &&other) noexcept
    {
        if (this != &other) {
            I *old = std::exchange(FPtr, std::exchange(other.FPtr, nullptr));
            if (old) {
                old->_Release();
            }
        }
        return *this;
    }

    TComPtr &operator=(I *p) noexcept
    {
        Assign(p);
        return *this;
    }

    TComPtr &operator=(std::nullptr_t) noexcept
    {
        Reset();
        return *this;
    }

    // Takes over a reference the caller already holds, without adding one.
    static TComPtr Attach(I *p) noexcept
    {
        TComPtr result;
        result.FPtr = p;
        return result;
    }

    // Hands the reference to the caller, who must release it.
    [[nodiscard]] I *Detach() noexcept { return std::exchange(FPtr, nullptr); }

    void Reset() noexcept
    {
        if (I *old = std::exchange(FPtr, nullptr)) {
            old->_Release();
        }
    }

    // Queries `source` for I; nil when source is nil or lacks the interface.
    // Answers the query's result code (E_NOINTERFACE for a nil source).
    HRESULT QueryFrom(IInterface *source) noexcept
    {
        void *obj = nullptr;
        HRESULT result = source ? source->QueryInterface(I::IID, &obj) : E_NOINTERFACE;
        if (Failed(result)) {
            obj = nullptr;
        }
        I *old = std::exchange(FPtr, static_cast<I *>(obj));
        if (old) {
            old->_Release();
        }
        return result;
    }

    I *Get() const noexcept { return FPtr; }
    I *operator->() const noexcept { return FPtr; }
    I &operator*() const noexcept { return *FPtr; }
    explicit operator bool() const noexcept { return FPtr != nullptr; }

    friend bool operator==(const TComPtr &a, const TComPtr &b) noexcept { return a.FPtr == b.FPtr; }
    friend bool operator==(const TComPtr &a, std::nullptr_t) noexcept { return !a.FPtr; }
    friend bool operator==(const TComPtr &a, const I *b) noexcept { return a.FPtr == b; }

private:
    void Assign(I *p) noexcept
    {
        if (p) {
            p->_AddRef();
        }
        if (I *old = std::exchange(FPtr, p)) {
            old->_Release();
        }
    }

    I *FPtr = nullptr;
};

// The interface I of `source`, or nil.
template <ComInterface I>
TComPtr<I> Query(IInterface *source) noexcept
{
    TComPtr<I> result;
    (void)result.QueryFrom(source);
    return result;
}

template <ComInterface I, class J>
TComPtr<I> Query(const TComPtr<J> &source) noexcept
{
    return Query<I>(static_cast<IInterface *>(source.Get()));
}

// True when `source` offers I; fills `out` with it (nil otherwise).
template <ComInterface I>
bool Supports(IInterface *source, TComPtr<I> &out) noexcept
{
    return Succeeded(out.QueryFrom(source));
}

template <ComInterface I>
bool Supports(IInterface *source) noexcept
{
    return static_cast<bool>(Query<I>(source));
}

// The object's identity: its interface for IInterface::IID. Two references name one
// object exactly when their identities are the same pointer.
inline TComPtr<IInterface> Identity(IInterface *source) noexcept
{
    return Query<IInterface>(source);
}

} // namespace kelvara
