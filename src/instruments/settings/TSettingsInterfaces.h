#pragma once

#include "foundation/CommonInterfaces.h"
#include "foundation/TOwnInterfacedObject.h"

#include <cstdint>

namespace kelvara {

// Adds the typed settings interface `Iface` (derived from ISettings, possibly through
// interfaces without methods of their own, `Middles`) to the settings class `Base`, routing
// every method of ISettings and IInterface to Base, so all share one object and one count.
template <class Base, class Iface, class... Middles>
class TSettingsInterfaces : public TInterfaced<Base, Iface>
{
public:
    using TInterfaced<Base, Iface>::TInterfaced;

    void AddChangeHandler(const TSettingsChangeHandler &handler) override
    {
        Base::AddChangeHandler(handler);
    }
    void RemoveChangeHandler(const TSettingsChangeHandler &handler) override
    {
        Base::RemoveChangeHandler(handler);
    }
    void HoldChanges() override { Base::HoldChanges(); }
    void ReleaseChanges() override { Base::ReleaseChanges(); }
    TComPtr<IInterface> GetController() noexcept override { return Base::GetController(); }
    TSettingMask GetSupportsGet() override { return Base::GetSupportsGet(); }
    TSettingMask GetSupportsSet() override { return Base::GetSupportsSet(); }
    TSettingMask GetNativeSupportsGet() override { return Base::GetNativeSupportsGet(); }
    TSettingMask GetNativeSupportsSet() override { return Base::GetNativeSupportsSet(); }
    [[nodiscard]] HRESULT Put(TSettingIndex setting, std::int64_t value) override
    {
        return Base::Put(setting, value);
    }
    [[nodiscard]] HRESULT Get(TSettingIndex setting, std::int64_t &value) override
    {
        return Base::Get(setting, value);
    }

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override
    {
        return (OfferMiddle<Middles>(iid, obj) || ...)
               || TInterfaced<Base, Iface>::GetInterface(iid, obj);
    }

private:
    template <class Middle>
    bool OfferMiddle(const TGUID &iid, void **obj) noexcept
    {
        if (iid != Middle::IID) {
            return false;
        }
        *obj = static_cast<Middle *>(static_cast<Iface *>(this));
        return true;
    }
};

} // namespace kelvara
