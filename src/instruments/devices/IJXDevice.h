#pragma once

#include "foundation/IJXObject.h"
#include "instruments/devices/JxDevices.h"

namespace kelvara {

// A device the program has opened, oscilloscope or generator.
class IJXDevice : public IJXObject
{
public:
    static constexpr TGUID IID = TGUID::FromText("{FE601A96-6D83-4AD3-85A2-70505A650CF1}");

    // Days since 1899-12-30; 0 when unknown.
    virtual double GetCalDate() = 0;
    virtual TVersionNumber GetDriverVersion() = 0;
    virtual TVersionNumber GetFirmwareVersion() = 0;

protected:
    ~IJXDevice() = default;
};

} // namespace kelvara
