#pragma once

#include "platform/com/IDispatch.h"

namespace kelvara {

// Sink side of the interface-item events: the item `source` (its identity) became enabled or
// disabled, visible or invisible.
class IInterfaceItemEvents : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{7AA74F0E-5257-4B8C-8267-96AF099DAB61}");
    virtual HRESULT OnEnabledChanged(IInterface *source, VARIANT_BOOL newState) = 0;
    virtual HRESULT OnVisibleChanged(IInterface *source, VARIANT_BOOL newState) = 0;

protected:
    ~IInterfaceItemEvents() = default;
};

// The same events as a dispatch interface: members 201 and 202, with the identity and the
// state as a Boolean.
class IJXInterfaceItemEvents : public IDispatch
{
public:
    static constexpr TGUID IID = TGUID::FromText("{D6E03CCC-8F47-4214-BC42-9666B279D507}");
    static constexpr DISPID DispIdOnEnabledChanged = 201;
    static constexpr DISPID DispIdOnVisibleChanged = 202;

protected:
    ~IJXInterfaceItemEvents() = default;
};

} // namespace kelvara
