/*
 * Opens devices of a device list without a user command, by rule. Each opener hooks its ItemAdded
 * into the list's OnItemAdded for as long as it exists. That handler and OpenAllAllowed both skip
 * open items and ask the virtual Allowed before opening, so a subclass changes only the rule.
 */
#include "instruments/devicelist/TDeviceOpeners.h"

#include "instruments/devicelist/TDeviceList.h"

namespace kelvara {

TCustomDeviceOpener::TCustomDeviceOpener(TCustomDeviceList &deviceList)
    : FDeviceList(deviceList)
{
    FDeviceList.OnItemAdded.Add(
        TMultiCastDeviceListEvent::THandler(this, &TCustomDeviceOpener::ItemAdded));
}

TCustomDeviceOpener::~TCustomDeviceOpener()
{
    // The handler is built from the same object and method as in the constructor, so that it
    // matches the one added there.
    FDeviceList.OnItemAdded.Remove(
        TMultiCastDeviceListEvent::THandler(this, &TCustomDeviceOpener::ItemAdded));
}

void TCustomDeviceOpener::OpenAllAllowed()
{
    for (std::int32_t i = 0; i < FDeviceList.Count(); ++i) {
        TCustomDeviceListItem *item = FDeviceList.Items(i);
        // Allowed is asked right before each opening rather than for all items up front, because a
        // limiting rule depends on what is open by then.
        if (!item->GetIsOpen() && Allowed(*item)) {
            item->Open();
        }
    }
}

bool TCustomDeviceOpener::Allowed(const TCustomDeviceListItem &) const
{
    return true;
}

void TCustomDeviceOpener::ItemAdded(TObject *, TCustomDeviceListItem *item)
{
    if (item != nullptr && !item->GetIsOpen() && Allowed(*item)) {
        item->Open();
    }
}

bool TDeviceOpenerSubID::Allowed(const TCustomDeviceListItem &item) const
{
    // One common bit is enough: 0x6 against 0x2 gives 0x2 and is accepted. With AllowedSubIDs at
    // its initial 0 no item passes.
    return (item.SubID() & AllowedSubIDs) != 0;
}

bool TDeviceOpenerLimited::Allowed(const TCustomDeviceListItem &item) const
{
    if (!TDeviceOpenerSubID::Allowed(item)) {
        return false;
    }
    for (const TDeviceKind kind :
         {TDeviceKind::dkScope, TDeviceKind::dkGenerator, TDeviceKind::dkI2CHost}) {
        if (!item.Kinds().Contains(kind)) {
            continue;
        }
        const std::int32_t limit = Limits[static_cast<std::size_t>(kind)];
        // Tested before the check for limits below 1, which would otherwise take -1 as "none".
        if (limit == -1) {
            return true;
        }
        if (limit < 1) {
            continue;
        }
        // Counted anew on each call. The callers here ask only about items not yet open, so the
        // candidate is not in the count: with a limit of 2, one open device leaves room and two do
        // not.
        const auto open = DeviceList().GetOpenDevices(TDeviceKinds{kind}).size();
        if (open < static_cast<std::size_t>(limit)) {
            return true;
        }
    }
    return false;
}

TDeviceOpenerLimited *TDeviceOpenerList::FirstLimited() const noexcept
{
    for (const auto &opener : FOpeners) {
        if (auto *limited = dynamic_cast<TDeviceOpenerLimited *>(opener.get())) {
            return limited;
        }
    }
    return nullptr;
}

void TDeviceOpenerList::OpenAll()
{
    for (std::size_t i = 0; i < FOpeners.size(); ++i) {
        FOpeners[i]->OpenAllAllowed();
    }
}

void TDeviceOpenerList::Clear() noexcept
{
    FOpeners.clear();
}

TDeviceOpenerList &GetDeviceOpenerList()
{
    // Openers still held at program end are destroyed with this static and then access their
    // device list, so Clear has to run before that list goes.
    static TDeviceOpenerList list;
    return list;
}

} // namespace kelvara
