#pragma once

#include "app/desktop/DesktopLoad.h"

namespace kelvara {

class IFunctionGenerator;
class IInstrument;
class IInterface;

// The generator a device is or carries; nil when none.
TComPtr<IFunctionGenerator> GeneratorOf(IInterface *aDevice);

// The open devices of the device list, in its order.
std::vector<TComPtr<IInstrument>> GetOpenOscilloscopes();
std::vector<TComPtr<IFunctionGenerator>> GetOpenGenerators();

// Demonstration devices entered in the device list at the demonstration location: made from
// a record's settings text (nil when it is empty or describes no device), or an oscilloscope
// with that many channels (nil for 0 or less).
TComPtr<IInstrument> CreateDemoInstrumentFromInfo(const TDemoDeviceChunkInfo &aInfo);
TComPtr<IInstrument> CreateDemoInstrumentWithChannels(std::int32_t nCount);
TComPtr<IFunctionGenerator> CreateDemoGeneratorFromInfo(const TDemoDeviceChunkInfo &aInfo);

// The program's devices as a desktop load sees them.
class TDeviceListDesktopDevices final : public IDesktopDevices
{
public:
    std::vector<TComPtr<IInstrument>> GetOpenOscilloscopes() override;
    std::vector<TComPtr<IFunctionGenerator>> GetOpenGenerators() override;
    TComPtr<IInstrument> CreateDemoInstrumentFromInfo(const TDemoDeviceChunkInfo &aInfo) override;
    TComPtr<IFunctionGenerator>
    CreateDemoGeneratorFromInfo(const TDemoDeviceChunkInfo &aInfo) override;
};

} // namespace kelvara
