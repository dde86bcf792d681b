#pragma once

#include "instruments/settings/TCachedSettings.h"
#include "platform/com/TInterfacedObject.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kelvara::test {

// The values of a device behind a settings object, with a log of the calls that reached it.
// A read with -1 on entry of an index in ListIndices answers ListBase + index.
struct TFakeDevice
{
    std::array<std::int64_t, 64> Values{};
    TSettingMask NativeGet = TSettingMask::All();
    TSettingMask NativeSet = TSettingMask::All();
    std::set<int> RefusePut;
    std::set<int> RefuseGet;
    std::set<int> ListIndices;
    std::int64_t ListBase = 1000;
    std::vector<std::string> Log;
    // The controller of the settings made here unless a test gives its own, so that
    // interface references taken in tests count on it.
    TComPtr<IInterface> Owner{new TInterfacedObject<IInterface>()};

    HRESULT Put(TSettingIndex setting, std::int64_t value)
    {
        const int index = static_cast<int>(setting);
        Log.push_back("put " + std::to_string(index) + "=" + std::to_string(value));
        if (RefusePut.contains(index)) {
            return E_INVALIDARG;
        }
        Values[static_cast<std::size_t>(index)] = value;
        return S_OK;
    }
    HRESULT Get(TSettingIndex setting, std::int64_t &value)
    {
        const int index = static_cast<int>(setting);
        const bool list = value == -1 && ListIndices.contains(index);
        Log.push_back((list ? "list " : "get ") + std::to_string(index));
        if (RefuseGet.contains(index)) {
            return E_NOTIMPL;
        }
        value = list ? ListBase + index : Values[static_cast<std::size_t>(index)];
        return S_OK;
    }
    TSettingMask Supports(std::uint32_t options) { return (options & 1) ? NativeSet : NativeGet; }

    template <class T = TCachedSettings>
    TOwned<T> MakeSettings(IInterface *controller = nullptr)
    {
        return CreateOwned<T>(controller ? controller : Owner.Get(),
                              TPutFunction(this, &TFakeDevice::Put),
                              TGetFunction(this, &TFakeDevice::Get),
                              TGetSupports(this, &TFakeDevice::Supports),
                              TGetFunction{});
    }
};

// Records the masks a settings object delivers.
struct TChangeLog
{
    std::vector<std::uint64_t> Masks;
    void OnChanged(IInterface *, TSettingMask settings) { Masks.push_back(settings.Bits()); }
    TSettingsChangeHandler Handler() { return {this, &TChangeLog::OnChanged}; }
};

} // namespace kelvara::test
