/*
 * Implements an object's outgoing event connections: a container owns one point per created event
 * interface, and each point keeps counted references to its sinks in numbered slots. Points have
 * no reference count of their own but pass counting on to the container's controller, so holding a
 * point holds that object. Slots never move, which keeps the cookies of other sinks valid when one
 * is unadvised.
 */
#include "platform/com/TConnectionPoints.h"

#include <algorithm>
#include <utility>

namespace kelvara {

TConnectionPoint::TConnectionPoint(TConnectionPoints &container, const TGUID &iid) noexcept
    : FContainer(container)
    , FIid(iid)
{}

TConnectionPoint::~TConnectionPoint()
{
    // Empty each slot before releasing its sink, so a sink that reacts cannot see itself.
    for (IInterface *&slot : FSinks) {
        if (IInterface *sink = std::exchange(slot, nullptr)) {
            sink->_Release();
        }
    }
}

HRESULT TConnectionPoint::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    // Both interfaces are answered with the point itself, so its identity differs from the
    // controller's although they share a count.
    if (iid == IInterface::IID || iid == IConnectionPoint::IID) {
        *obj = static_cast<IConnectionPoint *>(this);
        _AddRef();
        return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

std::int32_t TConnectionPoint::_AddRef() noexcept
{
    // Without a controller nothing is counted and 1 is answered; the point's lifetime is the
    // container's affair either way.
    IInterface *controller = FContainer.Controller();
    return controller ? controller->_AddRef() : 1;
}

std::int32_t TConnectionPoint::_Release() noexcept
{
    IInterface *controller = FContainer.Controller();
    return controller ? controller->_Release() : 1;
}

HRESULT TConnectionPoint::GetConnectionInterface(TGUID *iid) noexcept
{
    if (!iid) {
        return E_POINTER;
    }
    *iid = FIid;
    return S_OK;
}

HRESULT TConnectionPoint::GetConnectionPointContainer(
    TComPtr<IConnectionPointContainer> &container) noexcept
{
    // Asks the controller, not the container member, so a nil controller gives nil and
    // E_NOINTERFACE.
    return container.QueryFrom(FContainer.Controller());
}

HRESULT TConnectionPoint::Advise(IInterface *sink, std::uint32_t *cookie) noexcept
{
    // Cleared before the checks, so a failed call leaves 0, which Unadvise rejects.
    if (cookie) {
        *cookie = 0;
    }
    if (!sink || !cookie) {
        return E_POINTER;
    }
    // With cookies 1, 2 and 3 given out, Unadvise(2) empties slot 1, and the next Advise fills it
    // and answers 2 again.
    auto slot = std::find(FSinks.begin(), FSinks.end(), nullptr);
    if (slot == FSinks.end()) {
        FSinks.push_back(nullptr);
        // Appending may move the storage, so the iterator is taken anew.
        slot = FSinks.end() - 1;
    }
    sink->_AddRef();
    *slot = sink;
    *cookie = static_cast<std::uint32_t>(slot - FSinks.begin()) + 1;
    return S_OK;
}

HRESULT TConnectionPoint::Unadvise(std::uint32_t cookie) noexcept
{
    if (cookie == 0 || cookie > FSinks.size() || !FSinks[cookie - 1]) {
        return CONNECT_E_NOCONNECTION;
    }
    // The slot is emptied before the release, so code run by the sink's release finds it already
    // free.
    std::exchange(FSinks[cookie - 1], nullptr)->_Release();
    return S_OK;
}

TConnectionPoints::TConnectionPoints(IInterface *controller) noexcept
    : FController(controller)
{}

TConnectionPoints::~TConnectionPoints()
{
    // Last created first, as the event sources that made them are torn down.
    while (!FPoints.empty()) {
        // Taken off the list before it is destroyed, so a lookup made while its sinks are released
        // no longer finds it.
        std::unique_ptr<TConnectionPoint> point = std::move(FPoints.back());
        FPoints.pop_back();
    }
}

TConnectionPoint *TConnectionPoints::CreateConnectionPoint(const TGUID &iid)
{
    FPoints.push_back(std::make_unique<TConnectionPoint>(*this, iid));
    return FPoints.back().get();
}

void TConnectionPoints::FreeConnectionPoint(TConnectionPoint *point) noexcept
{
    auto it = std::find_if(
        FPoints.begin(), FPoints.end(), [point](const auto &p) { return p.get() == point; });
    if (it != FPoints.end()) {
        // The point dies at the end of this block, after its entry has been erased.
        std::unique_ptr<TConnectionPoint> owned = std::move(*it);
        FPoints.erase(it);
    }
}

HRESULT TConnectionPoints::EnumConnectionPoints(
    std::vector<TComPtr<IConnectionPoint>> &points) const noexcept
{
    points.clear();
    for (const auto &point : FPoints) {
        // Each entry adds a reference, counted on the controller.
        points.emplace_back(point.get());
    }
    return S_OK;
}

HRESULT TConnectionPoints::FindConnectionPoint(const TGUID &iid,
                                               TComPtr<IConnectionPoint> &point) const noexcept
{
    for (const auto &candidate : FPoints) {
        if (candidate->Iid() == iid) {
            point = candidate.get();
            return S_OK;
        }
    }
    point = nullptr;
    return CONNECT_E_NOCONNECTION;
}

} // namespace kelvara
