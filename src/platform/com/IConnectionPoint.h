#pragma once

#include "platform/com/TComPtr.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class IConnectionPointContainer;

// One outgoing event interface of an object: sinks are advised to it and receive its
// events until they are unadvised.
class IConnectionPoint : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{B196B286-BAB4-101A-B69C-00AA00341D07}");

    virtual HRESULT GetConnectionInterface(TGUID *iid) noexcept = 0;
    virtual HRESULT
    GetConnectionPointContainer(TComPtr<IConnectionPointContainer> &container) noexcept = 0;
    // Keeps a reference to `sink` and hands back the cookie that names the connection.
    virtual HRESULT Advise(IInterface *sink, std::uint32_t *cookie) noexcept = 0;
    // Releases the sink of `cookie`; CONNECT_E_NOCONNECTION when the cookie names none.
    virtual HRESULT Unadvise(std::uint32_t cookie) noexcept = 0;

protected:
    ~IConnectionPoint() = default;
};

// An object with outgoing event interfaces, each reached through its connection point.
class IConnectionPointContainer : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{B196B284-BAB4-101A-B69C-00AA00341D07}");

    // All points in creation order.
    virtual HRESULT
    EnumConnectionPoints(std::vector<TComPtr<IConnectionPoint>> &points) noexcept = 0;
    // The point of event interface `iid`; nil and CONNECT_E_NOCONNECTION when absent.
    virtual HRESULT FindConnectionPoint(const TGUID &iid,
                                        TComPtr<IConnectionPoint> &point) noexcept = 0;

protected:
    ~IConnectionPointContainer() = default;
};

} // namespace kelvara
