#pragma once

#include "platform/com/HResult.h"
#include "platform/com/TGUID.h"

namespace kelvara {

// Root of every interface: identity and intrusive, atomic reference counting.
// Interfaces are abstract classes with a static IID; an object implements several by
// (non-virtual) multiple inheritance and supplies one final implementation of these three
// methods. The interface asked for IInterface::IID is the object's identity.
class IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{00000000-0000-0000-C000-000000000046}");

    // On success stores an added reference to the interface `iid` in *obj and answers S_OK;
    // otherwise stores nullptr and answers E_NOINTERFACE.
    virtual HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept = 0;
    virtual std::int32_t _AddRef() noexcept = 0;
    virtual std::int32_t _Release() noexcept = 0;

protected:
    IInterface() = default;
    IInterface(const IInterface &) = default;
    IInterface &operator=(const IInterface &) = default;
    ~IInterface() = default;
};

} // namespace kelvara
