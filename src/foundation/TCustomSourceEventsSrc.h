#pragma once

#include "foundation/TCustomEventSrc.h"

#include <cstdint>

namespace kelvara {

// The change notification of a data source, in the source's connection-point container
// (ISourceEvents and IJXSourceEvents points). A change is announced (OnChanging) and then
// reported with its flags (OnChanged). While held, reported flags are only ORed together;
// the last release delivers them in one OnChanged. Holds nest. Firing is synchronous.
// Owned by the source. Main thread only.
class TCustomSourceEventsSrc : public TCustomEventSrc
{
public:
    TCustomSourceEventsSrc(IInterface *controller, TConnectionPoints &connectionPoints);

    // Adds a hold; with `fireChanging`, announces the change (once per change).
    void HoldChanges(bool fireChanging);
    // Ends a hold; the last one delivers the collected flags, or a change that was
    // announced, in one OnChanged. A release without a hold is ignored.
    void ReleaseChanges();
    // Announces a change, unless one is announced already.
    void DoChanging();
    // Reports `changes`; while held they are only collected. Unheld, nothing is fired for
    // 0 unless a change was announced.
    void DoChanged(std::uint32_t changes);

    std::int32_t HoldCount() const noexcept { return FHoldCount; }
    bool IsChanging() const noexcept { return FIsChanging; }
    std::uint32_t PendingChanges() const noexcept { return FSavedChanges; }

private:
    std::int32_t FHoldCount = 0;
    bool FIsChanging = false;
    std::uint32_t FSavedChanges = 0;
};

// The class that signals create.
class TSourceEventsSrc : public TCustomSourceEventsSrc
{
public:
    using TCustomSourceEventsSrc::TCustomSourceEventsSrc;
};

} // namespace kelvara
