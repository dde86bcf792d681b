#pragma once

#include "platform/com/IInterface.h"

#include <atomic>
#include <cstdint>

namespace kelvara {

// Plain reference-counted object implementing the interfaces `Interfaces` (each derived
// from IInterface, each with single inheritance down to it). The count starts at 0 and
// changes atomically; the object deletes itself when the last reference goes. Its identity
// is its first interface. Interfaces without an IID are implemented but not offered to
// queries.
template <class First, class... Rest>
class TInterfacedObject : public First, public Rest...
{
public:
    TInterfacedObject() = default;
    TInterfacedObject(const TInterfacedObject &) = delete;
    TInterfacedObject &operator=(const TInterfacedObject &) = delete;
    virtual ~TInterfacedObject() = default;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == IInterface::IID) {
            *obj = static_cast<IInterface *>(static_cast<First *>(this));
        } else if (!(Offer<First>(iid, obj) || (Offer<Rest>(iid, obj) || ...))) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        _AddRef();
        return S_OK;
    }

    std::int32_t _AddRef() noexcept override { return FRefCount.fetch_add(1) + 1; }

    std::int32_t _Release() noexcept override
    {
        std::int32_t count = FRefCount.fetch_sub(1) - 1;
        if (count == 0) {
            delete this;
        }
        return count;
    }

    std::int32_t RefCount() const noexcept { return FRefCount.load(); }

private:
    template <class I>
    bool Offer(const TGUID &iid, void **obj) noexcept
    {
        if constexpr (requires { I::IID; }) {
            if (iid == I::IID) {
                *obj = static_cast<I *>(this);
                return true;
            }
        }
        return false;
    }

    std::atomic<std::int32_t> FRefCount{0};
};

} // namespace kelvara
