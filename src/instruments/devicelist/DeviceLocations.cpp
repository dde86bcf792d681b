/*
 * Makes the location object that demonstration instruments share on the first request and keeps it
 * in a function-local static until it is freed, after which the next request makes a new one that
 * reads its name again.
 */
#include "instruments/devicelist/DeviceLocations.h"

#include "common/TextTable.h"
#include "platform/com/TInterfacedObject.h"

namespace kelvara {

namespace {

class TDeviceLocationDemo final : public TInterfacedObject<IDeviceLocationDemo>
{
public:
    TDeviceLocationDemo()
        : FName(UITexts.GetItem(0x00100266))
    {}

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        // A query for the parent interface yields this same object, with one reference added that
        // the caller must release.
        if (iid == IDeviceLocation::IID) {
            *obj = static_cast<IDeviceLocation *>(this);
            _AddRef();
            return S_OK;
        }
        return TInterfacedObject::QueryInterface(iid, obj);
    }
    WideString GetName() override { return FName; }

private:
    WideString FName;
};

TComPtr<IDeviceLocation> &DemoLocation()
{
    static TComPtr<IDeviceLocation> location;
    return location;
}

} // namespace

TComPtr<IDeviceLocation> GetDemoDeviceLocation()
{
    TComPtr<IDeviceLocation> &location = DemoLocation();
    if (!location) {
        location = TComPtr<IDeviceLocation>(new TDeviceLocationDemo);
    }
    return location;
}

void FreeDemoDeviceLocation() noexcept
{
    DemoLocation() = nullptr;
}

} // namespace kelvara
