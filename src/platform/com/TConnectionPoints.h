#pragma once

#include "platform/com/IConnectionPoint.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class TConnectionPoints;

// A connection point that accepts any number of sinks. Sinks sit in an ordered list of
// slots: Advise fills the first empty slot or appends one and answers cookie = slot + 1;
// Unadvise empties its slot without moving the others. Event sources read the slots
// directly (SinkCount, Sink) and skip empty ones.
// The point belongs to its container; its reference count is the container's controller's.
class TConnectionPoint final : public IConnectionPoint
{
public:
    TConnectionPoint(TConnectionPoints &container, const TGUID &iid) noexcept;
    ~TConnectionPoint();
    TConnectionPoint(const TConnectionPoint &) = delete;
    TConnectionPoint &operator=(const TConnectionPoint &) = delete;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;
    std::int32_t _AddRef() noexcept override;
    std::int32_t _Release() noexcept override;

    HRESULT GetConnectionInterface(TGUID *iid) noexcept override;
    HRESULT
    GetConnectionPointContainer(TComPtr<IConnectionPointContainer> &container) noexcept override;
    HRESULT Advise(IInterface *sink, std::uint32_t *cookie) noexcept override;
    HRESULT Unadvise(std::uint32_t cookie) noexcept override;

    const TGUID &Iid() const noexcept { return FIid; }
    // Number of slots, empty ones included.
    std::size_t SinkCount() const noexcept { return FSinks.size(); }
    // The sink in slot `index`, borrowed; nil for an empty slot or an index past the end.
    IInterface *Sink(std::size_t index) const noexcept
    {
        return index < FSinks.size() ? FSinks[index] : nullptr;
    }

private:
    TConnectionPoints &FContainer;
    TGUID FIid;
    std::vector<IInterface *> FSinks;
};

// The connection points of one object, in creation order. The container is owned by the
// object (its controller, not counted) and owns its points; the object answers its
// IConnectionPointContainer methods through it.
class TConnectionPoints
{
public:
    explicit TConnectionPoints(IInterface *controller) noexcept;
    virtual ~TConnectionPoints();
    TConnectionPoints(const TConnectionPoints &) = delete;
    TConnectionPoints &operator=(const TConnectionPoints &) = delete;

    IInterface *Controller() const noexcept { return FController; }

    // Creates the point of event interface `iid`; it lives until FreeConnectionPoint or
    // the container's end.
    TConnectionPoint *CreateConnectionPoint(const TGUID &iid);
    // Frees `point` with its connections; nil is ignored.
    void FreeConnectionPoint(TConnectionPoint *point) noexcept;

    HRESULT EnumConnectionPoints(std::vector<TComPtr<IConnectionPoint>> &points) const noexcept;
    HRESULT FindConnectionPoint(const TGUID &iid, TComPtr<IConnectionPoint> &point) const noexcept;

private:
    IInterface *FController;
    std::vector<std::unique_ptr<TConnectionPoint>> FPoints;
};

} // namespace kelvara
