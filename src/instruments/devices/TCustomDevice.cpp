/*
 * Gives opened devices their published members, the IJXDevice interface and a "Close" item. Close
 * only calls Hide and deletes nothing itself, as the object's life depends on its references.
 */
#include "instruments/devices/TCustomDevice.h"

#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TypeInfo.h"

namespace kelvara {

namespace {

constexpr std::uint32_t CloseTextID = 0x10009A;
constexpr TUICategory CloseCategory = 1300;

constexpr TTypeInfo TypeInfoVersionNumber{.Name = "TVersionNumber", .Kind = TTypeKind::tkRecord};

} // namespace

constexpr TPublishedProperty CustomDeviceProperties[] = {
    PublishedProperty<&TCustomDevice::CalDate>("CalDate", TypeInfoDateTime),
    PublishedDescription("DriverVersion", TypeInfoVersionNumber),
    PublishedDescription("FirmwareVersion", TypeInfoVersionNumber),
};
constexpr TPublishedMethod CustomDeviceMethods[] = {PublishedMethod<&TCustomDevice::Close>("Close")};
constinit const TPublishedClass TCustomDevice::Published{
    &TJxObjectEx::Published, CustomDeviceProperties, CustomDeviceMethods};

TCustomDevice::TCustomDevice(const WideString &)
    : TJxObjectEx(nullptr)
{
}

bool TCustomDevice::GetInterface(const TGUID &iid, void **obj) noexcept
{
    // The cast matters because IJXDevice is a second base with its own address within the object;
    // a plain `this` stored through the void pointer would be wrong. Other interfaces are left to
    // TJxObjectEx.
    if (iid == IJXDevice::IID) {
        *obj = static_cast<IJXDevice *>(this);
        return true;
    }
    return TJxObjectEx::GetInterface(iid, obj);
}

void TCustomDevice::CreateSubObjects()
{
    TJxObjectEx::CreateSubObjects();
    InterfaceItems().RegisterInterfaceItem(this, "Close", CloseTextID, CloseCategory);
    // Set after "Close" is registered, so this handler sees only items added later, such as those
    // of subclasses that call this method first.
    InterfaceItems().OnNewItem = SetIsStoredTrueHandler();
}

void TCustomDevice::Close()
{
    Hide();
}

} // namespace kelvara
