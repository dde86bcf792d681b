/*
 * Offers connection points that are created by the first query, and sends the hide notification
 * through them. Hide, which destruction also calls, does nothing if no query ever came.
 */
#include "foundation/TInterfacedSimpleHideObject.h"

#include "foundation/TConnectionPointsAndHide.h"

namespace kelvara {

TInterfacedSimpleHideObject::TInterfacedSimpleHideObject() noexcept = default;

TInterfacedSimpleHideObject::~TInterfacedSimpleHideObject() = default;

HRESULT TInterfacedSimpleHideObject::EnumConnectionPoints(
    std::vector<TComPtr<IConnectionPoint>> &points) noexcept
{
    // The first call allocates the container and may throw; an exception leaving a noexcept method
    // would end the program.
    try {
        return GetConnectionPoints().EnumConnectionPoints(points);
    } catch (...) {
        // A failed query hands back an empty list, never a partly filled one.
        points.clear();
        return E_UNEXPECTED;
    }
}

HRESULT TInterfacedSimpleHideObject::FindConnectionPoint(const TGUID &iid,
                                                         TComPtr<IConnectionPoint> &point) noexcept
{
    try {
        return GetConnectionPoints().FindConnectionPoint(iid, point);
    } catch (...) {
        point = nullptr;
        return E_UNEXPECTED;
    }
}

void TInterfacedSimpleHideObject::Hide() noexcept
{
    // Tests the pointer directly, since GetConnectionPoints would create a container just to
    // notify nobody.
    if (FConnectionPoints) {
        TComPtr<IInterface> keep(Self());
        FConnectionPoints->HideNotify();
    }
}

TConnectionPointsAndHide &TInterfacedSimpleHideObject::GetConnectionPoints()
{
    if (!FConnectionPoints) {
        FConnectionPoints = std::make_unique<TConnectionPointsAndHide>(Self());
    }
    return *FConnectionPoints;
}

void TInterfacedSimpleHideObject::BeforeDestruction() noexcept
{
    MarkDestroying();
    Hide();
    TInterfaced::BeforeDestruction();
}

} // namespace kelvara
