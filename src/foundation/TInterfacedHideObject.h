#pragma once

#include "foundation/IHide.h"
#include "foundation/TOwnInterfacedObject.h"
#include "platform/com/IConnectionPoint.h"

#include <memory>

namespace kelvara {

class TConnectionPoints;
class THideEventsSrc;

// Base object with a connection-point container and the hide notification. Before the
// object goes away (and whenever IHide::Hide asks) every sink on its hide points is told,
// in connection order, and drops its reference; so holders keep weak references, never raw
// pointers. Descendants add the points of their own events to ConnectionPoints().
class TInterfacedHideObject
    : public TInterfaced<TOwnInterfacedObject, IConnectionPointContainer, IHide, IHideNotify>
{
public:
    KELVARA_CLASS_GUID("{1D328B3D-2D91-40B0-BFF8-6B248B36F647}")

    explicit TInterfacedHideObject(IInterface *controller = nullptr);
    ~TInterfacedHideObject() override;

    HRESULT EnumConnectionPoints(std::vector<TComPtr<IConnectionPoint>> &points) noexcept override;
    HRESULT FindConnectionPoint(const TGUID &iid,
                                TComPtr<IConnectionPoint> &point) noexcept override;
    void Hide() noexcept override;
    // Fires the hide notification; the object stays alive. May run any number of times.
    // Overrides call the inherited one.
    void HideNotify() noexcept override;

    TConnectionPoints &ConnectionPoints() noexcept { return *FConnectionPoints; }

protected:
    void BeforeDestruction() noexcept override;

private:
    std::unique_ptr<TConnectionPoints> FConnectionPoints;
    std::unique_ptr<THideEventsSrc> FHideEvents;
};

} // namespace kelvara
