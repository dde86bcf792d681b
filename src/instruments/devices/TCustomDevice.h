#pragma once

#include "chunkfiles/TJxObjectEx.h"
#include "foundation/ChunkIdentifiers.h"
#include "instruments/devices/IJXDevice.h"
#include "platform/rtl/WideString.h"

namespace kelvara {

// The identity fields every device writes into its chunk: its number, its name and its
// product and sub identifiers (two 32-bit words). Its class stands under the signal graph's
// class identifier.
inline constexpr TFourChars DeviceChunkNumber = TFourChars::FromText("NUM ");
inline constexpr TFourChars DeviceChunkName = TFourChars::FromText("NAME");
inline constexpr TFourChars DeviceChunkProduct = TFourChars::FromText("DVID");

// Base of every device the program opens: a named, persistent object that publishes
// interface items, offers the "Close" action and reports its calibration date and its
// driver and firmware versions (0 here; devices with a driver override them). Every
// property item registered after its own set-up is stored with the object. Made by its
// opener or the device list, lives while referenced, ends with Close. Main thread.
class TCustomDevice : public TJxObjectEx, public IJXDevice
{
public:
    KELVARA_PUBLISHED_CLASS

    // `path` locates the device; the base ignores it, subclasses interpret it.
    explicit TCustomDevice(const WideString &path = {});

    double GetCalDate() override { return FCalDate; }
    double CalDate() const noexcept { return FCalDate; }
    TVersionNumber GetDriverVersion() override { return {}; }
    TVersionNumber GetFirmwareVersion() override { return {}; }

    // Hides the device: every holder drops it, and it ends with the last reference.
    void Close();

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        return TJxObjectEx::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() noexcept override { return TJxObjectEx::_AddRef(); }
    std::int32_t _Release() noexcept override { return TJxObjectEx::_Release(); }
    bool GetAutoCreated() const override { return TJxObjectEx::GetAutoCreated(); }
    void SetAutoCreated(bool value) override { TJxObjectEx::SetAutoCreated(value); }
    std::uint32_t GetNumber() const override { return TJxObjectEx::GetNumber(); }
    WideString GetName(std::int32_t nDepth, TNameFlags options) const override
    {
        return TJxObjectEx::GetName(nDepth, options);
    }
    WideString GetName() const override { return TJxObjectEx::GetName(); }
    WideString GetNameShort() const override { return TJxObjectEx::GetNameShort(); }
    WideString GetAlias() const override { return TJxObjectEx::GetAlias(); }
    void SetAlias(const WideString &value) override { TJxObjectEx::SetAlias(value); }
    WideString GetDescription() const override { return TJxObjectEx::GetDescription(); }
    std::int32_t GetImageIndex() const override { return TJxObjectEx::GetImageIndex(); }
    std::int32_t GetHelpContext() const override { return TJxObjectEx::GetHelpContext(); }

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override;
    void CreateSubObjects() override;

    // Set by subclasses that know it.
    double FCalDate = 0;
};

} // namespace kelvara
