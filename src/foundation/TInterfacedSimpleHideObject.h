#pragma once

#include "foundation/IHide.h"
#include "foundation/TOwnInterfacedObject.h"
#include "platform/com/IConnectionPoint.h"

#include <memory>

namespace kelvara {

class TConnectionPointsAndHide;

// A lighter hide object, for objects that live by their interface references alone (data
// objects): it cannot be aggregated, and its connection points, with the hide points, are
// made when a sink first asks for them. Before it goes away it fires the hide notification
// when points exist.
class TInterfacedSimpleHideObject
    : public TInterfaced<TOwnInterfacedObject, IHide, IConnectionPointContainer>
{
public:
    TInterfacedSimpleHideObject() noexcept;
    ~TInterfacedSimpleHideObject() override;

    HRESULT EnumConnectionPoints(std::vector<TComPtr<IConnectionPoint>> &points) noexcept override;
    HRESULT FindConnectionPoint(const TGUID &iid,
                                TComPtr<IConnectionPoint> &point) noexcept override;
    // Fires the hide notification when connection points exist; nothing otherwise.
    void Hide() noexcept override;

    // The container, created on first use.
    TConnectionPointsAndHide &GetConnectionPoints();

protected:
    void BeforeDestruction() noexcept override;

private:
    std::unique_ptr<TConnectionPointsAndHide> FConnectionPoints;
};

} // namespace kelvara
