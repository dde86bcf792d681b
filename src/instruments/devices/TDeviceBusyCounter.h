#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "platform/com/TComPtr.h"

#include <atomic>
#include <cstdint>

namespace kelvara {

// Counts the busy cookies alive and reports when the first is taken (OnSomethingBusy) and
// when the last goes (OnNothingBusy). Instruments hold a cookie while they measure. The
// count changes atomically, so cookies may be taken and dropped on any thread; each
// notification runs on the thread that made its transition. Bind the events before cookies
// are taken on other threads. One process-wide counter is made by RegisterInstruments.
class TDeviceBusyCounter : public TObject
{
public:
    TDeviceBusyCounter() = default;
    TDeviceBusyCounter(const TDeviceBusyCounter &) = delete;
    TDeviceBusyCounter &operator=(const TDeviceBusyCounter &) = delete;

    // A new cookie: the count is one higher while the returned reference is alive. The
    // counter must outlive its cookies.
    TComPtr<IInterface> GetBusyCookie();

    std::int32_t BusyCount() const noexcept { return FBusyCount.load(); }

    const TNotifyEvent &OnSomethingBusy() const noexcept { return FOnSomethingBusy; }
    void SetOnSomethingBusy(TNotifyEvent handler) noexcept { FOnSomethingBusy = handler; }
    const TNotifyEvent &OnNothingBusy() const noexcept { return FOnNothingBusy; }
    void SetOnNothingBusy(TNotifyEvent handler) noexcept { FOnNothingBusy = handler; }

    // Used by the cookies: add or drop one, firing the event of a transition.
    void IncBusy();
    void DecBusy();

private:
    std::atomic<std::int32_t> FBusyCount{0};
    TNotifyEvent FOnSomethingBusy;
    TNotifyEvent FOnNothingBusy;
};

} // namespace kelvara
