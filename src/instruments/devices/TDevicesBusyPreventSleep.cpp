/*
 * Turns the two transitions of a busy counter into one awake request and one release, so
 * overlapping cookies cause no further service calls.
 */
#include "instruments/devices/TDevicesBusyPreventSleep.h"

#include "instruments/devices/TDeviceBusyCounter.h"
#include "platform/system/IKeepAwakeService.h"

namespace kelvara {

TDevicesBusyPreventSleep::TDevicesBusyPreventSleep(TDeviceBusyCounter &counter,
                                                   IKeepAwakeService &service)
    : FDeviceBusyCounter(counter)
    , FService(service)
{
    FDeviceBusyCounter.SetOnSomethingBusy({this, &TDevicesBusyPreventSleep::SomethingBusy});
    FDeviceBusyCounter.SetOnNothingBusy({this, &TDevicesBusyPreventSleep::NothingBusy});
}

TDevicesBusyPreventSleep::~TDevicesBusyPreventSleep()
{
    FDeviceBusyCounter.SetOnSomethingBusy({});
    FDeviceBusyCounter.SetOnNothingBusy({});
}

void TDevicesBusyPreventSleep::SomethingBusy(TObject *)
{
    // The second try without away mode is made only after a refusal, and its own result is dropped
    // because nothing further can be tried.
    if (!FService.RequestAwake(/*awayMode=*/true)) {
        (void)FService.RequestAwake(/*awayMode=*/false);
    }
}

void TDevicesBusyPreventSleep::NothingBusy(TObject *)
{
    FService.ReleaseAwake();
}

} // namespace kelvara
