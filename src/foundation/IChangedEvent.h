#pragma once

#include "platform/com/IDispatch.h"

namespace kelvara {

// Sink side of the changed event: the value of `source` (a property item or attribute,
// given by its identity) or one of its attributes changed.
class IChangedEvent : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{33C7A5BB-93B8-4DD7-A2B8-EC928BF319C8}");
    virtual HRESULT OnChanged(IInterface *source) = 0;

protected:
    ~IChangedEvent() = default;
};

// The changed event as a dispatch interface: OnChanged is member 501 with the identity.
class IJXChangedEvent : public IDispatch
{
public:
    static constexpr TGUID IID = TGUID::FromText("{E86B26C5-8C2A-469A-A45F-6C2E7A08EBFC}");
    static constexpr DISPID DispIdOnChanged = 501;

protected:
    ~IJXChangedEvent() = default;
};

} // namespace kelvara
