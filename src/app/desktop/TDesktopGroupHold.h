#pragma once

#include "signals/IMSMO.h"
#include "signals/TCustomMSMO.h"

namespace kelvara {

// The temporary group of a desktop save or load: holds its updates from the start and
// empties it on every way out.
class TDesktopGroupHold
{
public:
    TDesktopGroupHold()
        : FHold(CreateObject<TCustomSignalGroup>())
    {
        Group().BeginUpdate();
    }
    ~TDesktopGroupHold()
    {
        if (FUpdating) {
            Group().EndUpdate();
        }
        Group().Clear();
    }
    TDesktopGroupHold(const TDesktopGroupHold &) = delete;
    TDesktopGroupHold &operator=(const TDesktopGroupHold &) = delete;

    TCustomSignalGroup &Group() const { return *static_cast<TCustomSignalGroup *>(FHold.Get()); }
    IMSMO *MSMO() const { return FHold.Get(); }
    void EndUpdate()
    {
        FUpdating = false;
        Group().EndUpdate();
    }

private:
    TComPtr<IMSMO> FHold;
    bool FUpdating = true;
};

} // namespace kelvara
