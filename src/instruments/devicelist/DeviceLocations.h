#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

namespace kelvara {

// Where a device is; the user interface shows the name.
class IDeviceLocation : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{1FB333FE-B3D9-41AA-9283-5A8975BC5D5F}");
    virtual WideString GetName() = 0;

protected:
    ~IDeviceLocation() = default;
};

// Marks the location of the demonstration (simulated) instruments.
class IDeviceLocationDemo : public IDeviceLocation
{
public:
    static constexpr TGUID IID = TGUID::FromText("{80574A04-7D07-40C7-B634-1380A5F895A9}");

protected:
    ~IDeviceLocationDemo() = default;
};

// The location shared by every demonstration instrument, made on the first call with the
// name of text 0x00100266 in the language of that moment. Main thread.
TComPtr<IDeviceLocation> GetDemoDeviceLocation();
// Drops the program-wide reference (shutdown, tests); holders keep their own.
void FreeDemoDeviceLocation() noexcept;

} // namespace kelvara
