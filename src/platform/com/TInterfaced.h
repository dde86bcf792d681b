#pragma once

#include "platform/com/IInterface.h"

#include <cstdint>

namespace kelvara {

// Names an interface that TInterfaced inherits virtually, so that the classes along one
// hierarchy that implement it, and the interfaces that refine it virtually, share one part.
template <class I>
class TVirtualInterface : public virtual I
{
public:
    using Interface = I;

protected:
    TVirtualInterface() = default;
    ~TVirtualInterface() = default;
};

// The interface a TInterfaced entry offers: the interface itself or the one it names virtually.
template <class Entry>
struct TOfferedInterface
{
    using Type = Entry;
};
template <class I>
struct TOfferedInterface<TVirtualInterface<I>>
{
    using Type = I;
};

// Adds the interfaces `Interfaces` to `Base`'s interface table and routes their IInterface
// methods to Base's, so a class implements several interfaces with one count. Base answers
// its table in a protected virtual GetInterface, as TOwnInterfacedObject does:
//   class TFoo : public TInterfaced<TInterfacedHideObject, IFoo, IBar> { ... };
// An entry TVirtualInterface<IFoo> makes IFoo a virtual base.
template <class Base, class... Interfaces>
class TInterfaced : public Base, public Interfaces...
{
public:
    using Base::Base;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        return Base::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() noexcept override { return Base::_AddRef(); }
    std::int32_t _Release() noexcept override { return Base::_Release(); }

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override
    {
        return (Offer<Interfaces>(iid, obj) || ...) || Base::GetInterface(iid, obj);
    }

private:
    template <class Entry>
    bool Offer(const TGUID &iid, void **obj) noexcept
    {
        using I = typename TOfferedInterface<Entry>::Type;
        if (iid != I::IID) {
            return false;
        }
        *obj = static_cast<I *>(this);
        return true;
    }
};

} // namespace kelvara
