#pragma once

#include "platform/com/IDispatch.h"

namespace kelvara {

// Asks an object to announce its end to every holder now (the holders drop it); the object
// stays alive and usable.
class IHide : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{5CBFD880-AC37-4286-A48A-D5B4CE01DFE9}");
    virtual void Hide() noexcept = 0;

protected:
    ~IHide() = default;
};

class IHideNotify : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{6D6B171A-68E0-4BD2-8779-2A867719AD35}");
    virtual void HideNotify() noexcept = 0;

protected:
    ~IHideNotify() = default;
};

// Sink side of the hide notification, called through the interface table. `source` is the
// hiding object's identity. A handler's failure never reaches the other sinks.
class IHideEvents : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{5AC4728B-13B0-44E2-B89C-CB8F89B08840}");
    virtual HRESULT OnHiding(IInterface *source) = 0;

protected:
    ~IHideEvents() = default;
};

// The same event as a dispatch interface: OnHiding is member 401 with the identity as its
// one argument (an interface value).
class IJXHideEvents : public IDispatch
{
public:
    static constexpr TGUID IID = TGUID::FromText("{AAE53C7E-97D8-46BC-8113-D04C64663094}");
    static constexpr DISPID DispIdOnHiding = 401;

protected:
    ~IJXHideEvents() = default;
};

} // namespace kelvara
