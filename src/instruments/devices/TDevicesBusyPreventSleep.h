#pragma once

#include "foundation/TObject.h"

namespace kelvara {

class IKeepAwakeService;
class TDeviceBusyCounter;

// Keeps the computer awake while any instrument is busy: binds itself to the events of a
// busy counter and requests the keep-awake service from the first cookie to the end of the
// last (with away mode, and without it when that fails). Unbinds the events when it goes.
// Counter and service are borrowed and must outlive it. One process-wide object is made by
// RegisterInstruments.
class TDevicesBusyPreventSleep : public TObject
{
public:
    TDevicesBusyPreventSleep(TDeviceBusyCounter &counter, IKeepAwakeService &service);
    TDevicesBusyPreventSleep(const TDevicesBusyPreventSleep &) = delete;
    TDevicesBusyPreventSleep &operator=(const TDevicesBusyPreventSleep &) = delete;
    ~TDevicesBusyPreventSleep() override;

private:
    void SomethingBusy(TObject *sender);
    void NothingBusy(TObject *sender);

    TDeviceBusyCounter &FDeviceBusyCounter;
    IKeepAwakeService &FService;
};

} // namespace kelvara
