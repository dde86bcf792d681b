#pragma once

#include "foundation/TOwnInterfacedObject.h"

namespace kelvara {

// Like TInterfaced, but the interfaces are virtual bases: the data interfaces refine each
// other virtually, so a data class that adds a refinement shares the IJXData and
// IJXDataNumeric parts its base class already implements.
template <class Base, class... Interfaces>
class TJXDataInterfaced : public Base, public virtual Interfaces...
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
    template <class I>
    bool Offer(const TGUID &iid, void **obj) noexcept
    {
        if (iid != I::IID) {
            return false;
        }
        *obj = static_cast<I *>(this);
        return true;
    }
};

} // namespace kelvara
