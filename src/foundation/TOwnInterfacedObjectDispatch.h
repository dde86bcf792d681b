#pragma once

#include "foundation/TOwnInterfacedObject.h"
#include "platform/com/IDispatch.h"

namespace kelvara {

// TInterfaced for dispatch-derived interfaces `Interfaces` whose late-bound methods are not
// offered: the four IDispatch methods answer E_NOTIMPL and leave their out-parameters
// untouched. Such objects are used through their interface tables only. A descendant of a
// dispatch object that adds further dispatch interfaces derives from
// TDispatchInterfaced<ItsBase, NewInterfaces...>.
template <class Base, class... Interfaces>
class TDispatchInterfaced : public TInterfaced<Base, Interfaces...>
{
public:
    using TInterfaced<Base, Interfaces...>::TInterfaced;

    HRESULT GetTypeInfoCount(std::uint32_t *) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, void **) override { return E_NOTIMPL; }
    HRESULT
    GetIDsOfNames(const TGUID &, const char16_t *const *, std::uint32_t, LCID, DISPID *) override
    {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID,
                   const TGUID &,
                   LCID,
                   std::uint16_t,
                   TDispParams &,
                   Variant *,
                   void *,
                   std::uint32_t *) override
    {
        return E_NOTIMPL;
    }
};

// TOwnInterfacedObject with the dispatch-derived interfaces `Interfaces` (see above).
template <class... Interfaces>
class TOwnInterfacedObjectDispatch : public TDispatchInterfaced<TOwnInterfacedObject, Interfaces...>
{
public:
    using TDispatchInterfaced<TOwnInterfacedObject, Interfaces...>::TDispatchInterfaced;
};

} // namespace kelvara
