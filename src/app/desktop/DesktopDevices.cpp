/*
 * Connects a desktop load to the global device list: open devices are filtered down to those that
 * offer the wanted interface, and demonstration devices are made from settings text. The creators
 * go through AddDemoDevice, which enters the new device in the list before answering it.
 * TDeviceListDesktopDevices holds no state and forwards to the free functions of the same names.
 */
#include "app/desktop/DesktopDevices.h"

#include "common/StringRoutines.h"
#include "generator/model/IFunctionGenerator.h"
#include "generator/model/TDemoFG.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/DeviceLocations.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/Exception.h"

#include <string>

namespace kelvara {
namespace {

// Enters a new device in the device list and answers it as T; nil when it cannot be made
// from the text (a damaged file's settings text refuses the device, not the load).
template <class TDevice, class T>
TComPtr<T> AddDemoDevice(const WideString &aText)
{
    if (aText.empty()) {
        return nullptr;
    }
    TDevice *device = nullptr;
    try {
        device = CreateObject<TDevice>(aText);
    } catch (const Exception &) {
        return nullptr;
    }
    // This reference is taken before the list gets the device, so the object stays alive for the
    // query below whatever Add does with its item.
    const TComPtr<IInterface> hold = device->Self();
    GetDeviceList().Add(
        std::make_unique<TDeviceListItemUnknownOrigin>(device->Self(), GetDemoDeviceLocation()));
    return Query<T>(hold.Get());
}

} // namespace

TComPtr<IFunctionGenerator> GeneratorOf(IInterface *aDevice)
{
    TComPtr<IFunctionGenerator> generator;
    if (Supports(aDevice, generator)) {
        return generator;
    }
    // A device that is no generator itself is asked for the one it carries. Its answer is passed
    // on unchecked, so it can be nil as well.
    TComPtr<IFunctionGeneratorProvider> provider;
    if (Supports(aDevice, provider)) {
        return provider->GetFunctionGenerator();
    }
    return nullptr;
}

std::vector<TComPtr<IInstrument>> GetOpenOscilloscopes()
{
    std::vector<TComPtr<IInstrument>> scopes;
    for (const TComPtr<IInterface> &device :
         GetDeviceList().GetOpenDevices({TDeviceKind::dkScope})) {
        if (TComPtr<IInstrument> scope = Query<IInstrument>(device.Get())) {
            scopes.push_back(std::move(scope));
        }
    }
    return scopes;
}

std::vector<TComPtr<IFunctionGenerator>> GetOpenGenerators()
{
    std::vector<TComPtr<IFunctionGenerator>> generators;
    for (const TComPtr<IInterface> &device :
         GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator})) {
        // A device that neither is nor carries a generator is dropped, so positions in the result
        // need not be those of the device list.
        if (TComPtr<IFunctionGenerator> generator = GeneratorOf(device.Get())) {
            generators.push_back(std::move(generator));
        }
    }
    return generators;
}

TComPtr<IInstrument> CreateDemoInstrumentFromInfo(const TDemoDeviceChunkInfo &aInfo)
{
    return AddDemoDevice<TDemoHW, IInstrument>(AnsiToWide(aInfo.sSettings));
}

TComPtr<IInstrument> CreateDemoInstrumentWithChannels(std::int32_t nCount)
{
    if (nCount <= 0) {
        return nullptr;
    }
    // For nCount 4 the text is a Scope section with the single line ChannelCount=4; everything
    // else is left to TDemoHW.
    return AddDemoDevice<TDemoHW, IInstrument>(
        Utf8ToWide("[Scope]\r\nChannelCount=" + std::to_string(nCount)));
}

TComPtr<IFunctionGenerator> CreateDemoGeneratorFromInfo(const TDemoDeviceChunkInfo &aInfo)
{
    return AddDemoDevice<TDemoFG, IFunctionGenerator>(AnsiToWide(aInfo.sSettings));
}

std::vector<TComPtr<IInstrument>> TDeviceListDesktopDevices::GetOpenOscilloscopes()
{
    // The qualified name reaches the free function; unqualified, the call would find this method
    // and recurse without end.
    return kelvara::GetOpenOscilloscopes();
}

std::vector<TComPtr<IFunctionGenerator>> TDeviceListDesktopDevices::GetOpenGenerators()
{
    return kelvara::GetOpenGenerators();
}

TComPtr<IInstrument>
TDeviceListDesktopDevices::CreateDemoInstrumentFromInfo(const TDemoDeviceChunkInfo &aInfo)
{
    return kelvara::CreateDemoInstrumentFromInfo(aInfo);
}

TComPtr<IFunctionGenerator>
TDeviceListDesktopDevices::CreateDemoGeneratorFromInfo(const TDemoDeviceChunkInfo &aInfo)
{
    return kelvara::CreateDemoGeneratorFromInfo(aInfo);
}

} // namespace kelvara
