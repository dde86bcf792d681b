#include "instruments/devices/TDeviceBusyCounter.h"

#include "platform/com/TInterfacedObject.h"

namespace kelvara {

namespace {

// A busy cookie: counts on its counter from creation to destruction.
class TDeviceBusyReference final : public TInterfacedObject<IInterface>
{
public:
    explicit TDeviceBusyReference(TDeviceBusyCounter &counter)
        : FDeviceBusyCounter(counter)
    {
        FDeviceBusyCounter.IncBusy();
    }
    ~TDeviceBusyReference() override
    {
        // A raising handler must not end a release; the count has changed regardless.
        try {
            FDeviceBusyCounter.DecBusy();
        } catch (...) {
        }
    }

private:
    TDeviceBusyCounter &FDeviceBusyCounter;
};

} // namespace

TComPtr<IInterface> TDeviceBusyCounter::GetBusyCookie()
{
    return TComPtr<IInterface>(new TDeviceBusyReference(*this));
}

void TDeviceBusyCounter::IncBusy()
{
    if (FBusyCount.fetch_add(1) + 1 == 1 && FOnSomethingBusy) {
        FOnSomethingBusy(this);
    }
}

void TDeviceBusyCounter::DecBusy()
{
    if (FBusyCount.fetch_sub(1) - 1 == 0 && FOnNothingBusy) {
        FOnNothingBusy(this);
    }
}

} // namespace kelvara
