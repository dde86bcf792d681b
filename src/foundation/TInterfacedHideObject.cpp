/*
 * Gives an object a connection-point container and a hide event source built on it, and answers
 * container queries from the former. Hide and destruction both go through HideNotify, so sinks
 * hear of either the same way.
 */
#include "foundation/TInterfacedHideObject.h"

#include "foundation/THideEventsSrc.h"
#include "platform/com/TConnectionPoints.h"

namespace kelvara {

// FHideEvents is built from the dereferenced FConnectionPoints, so the container must stay
// declared first.
TInterfacedHideObject::TInterfacedHideObject(IInterface *controller)
    : TInterfaced(controller)
    , FConnectionPoints(std::make_unique<TConnectionPoints>(Self()))
    , FHideEvents(std::make_unique<THideEventsSrc>(Self(), *FConnectionPoints))
{}

TInterfacedHideObject::~TInterfacedHideObject()
{
    // The event source goes before the container it was built on.
    FHideEvents.reset();
    FConnectionPoints.reset();
}

HRESULT
TInterfacedHideObject::EnumConnectionPoints(std::vector<TComPtr<IConnectionPoint>> &points) noexcept
{
    return FConnectionPoints->EnumConnectionPoints(points);
}

HRESULT TInterfacedHideObject::FindConnectionPoint(const TGUID &iid,
                                                   TComPtr<IConnectionPoint> &point) noexcept
{
    return FConnectionPoints->FindConnectionPoint(iid, point);
}

void TInterfacedHideObject::Hide() noexcept
{
    HideNotify();
}

void TInterfacedHideObject::HideNotify() noexcept
{
    // Holders release their references during the notification; this one keeps the
    // object until it is over.
    TComPtr<IInterface> keep(Self());
    FHideEvents->HideNotify();
}

void TInterfacedHideObject::BeforeDestruction() noexcept
{
    MarkDestroying();
    // Sinks are told before the inherited step, while the container still exists.
    HideNotify();
    TInterfaced::BeforeDestruction();
}

} // namespace kelvara
