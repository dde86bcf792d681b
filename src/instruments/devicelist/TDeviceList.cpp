/*
 * Keeps the known devices as list items and turns the notices of each device into events of its
 * item, which the owning list fires again as its own. An item reaches its device through a
 * TObjectRef, whose hiding and removed notices drive the closing. The list frees an item by
 * deleting it, and the item's destructor then takes it out of the list through Extract.
 */
#include "instruments/devicelist/TDeviceList.h"

#include "common/FieldReplace.h"
#include "foundation/IHide.h"
#include "foundation/IJXObject.h"
#include "foundation/TObjectRef.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/combined/II2CHost.h"
#include "instruments/devicelist/TDeviceOpeners.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/CategoryLog.h"

#include <algorithm>

namespace kelvara {

TDeviceKinds DeviceKindsOf(IInterface *device) noexcept
{
    TDeviceKinds kinds;
    if (Supports<IInstrument>(device)) {
        kinds.Include(TDeviceKind::dkScope);
    }
    if (Supports<IFunctionGenerator>(device) || Supports<IFunctionGeneratorProvider>(device)) {
        kinds.Include(TDeviceKind::dkGenerator);
    }
    if (Supports<II2CHost>(device)) {
        kinds.Include(TDeviceKind::dkI2CHost);
    }
    return kinds;
}

TCustomDeviceListItem::TCustomDeviceListItem()
    : FDeviceRef(new TObjectRef(nullptr, /*keepAlive=*/true))
{
    FDeviceRef->OnObjectHiding = TNotifyEvent(this, &TCustomDeviceListItem::DeviceHiding);
    FDeviceRef->OnObjectRemoved = TNotifyEvent(this, &TCustomDeviceListItem::DeviceRemoved);
}

TCustomDeviceListItem::~TCustomDeviceListItem()
{
    FDestroying = true;
    OnDestroy.Fire(this);
    try {
        FDeviceRef->SetIFace(nullptr);
    } catch (...) {
        // The reference is dropped all the same; nothing can be reported from here.
    }
    // The reference may be inside its own hide notice (the device's end frees this item):
    // it goes when that is over and must not call this item any more.
    FDeviceRef->OnObjectHiding = {};
    FDeviceRef->OnObjectRemoved = {};
    FDeviceRef->Free();
    // Leaving the list comes last, so notices raised while the reference is dropped still reach
    // the list's listeners before OnItemRemoved.
    if (FOwnerList != nullptr) {
        FOwnerList->Extract(this);
    }
}

bool TCustomDeviceListItem::GetIsOpen() const
{
    return FDeviceRef->HasRef();
}

IInterface *TCustomDeviceListItem::GetDevice() const noexcept
{
    return FDeviceRef->IFace();
}

void TCustomDeviceListItem::Open() noexcept
{
    try {
        TComPtr<IInterface> device = CreateDevice();
        // A nil device leaves the item closed, and OnOpened stays silent. Can-open is updated
        // first, so that listeners of OnOpened see the new state.
        SetDevice(device.Get());
        UpdateCanOpen();
        if (GetIsOpen()) {
            OnOpened.Fire(this);
        }
    } catch (...) {
        // Opening never raises and reports nothing.
    }
}

void TCustomDeviceListItem::Close()
{
    // This counted reference keeps the device in being during HideNotify, whose notice can free
    // this item; nothing after the call may touch a member. A device without IHideNotify stays
    // open.
    TComPtr<IHideNotify> hide;
    if (GetIsOpen() && Supports(GetDevice(), hide)) {
        hide->HideNotify();
    }
}

void TCustomDeviceListItem::UpdateCanOpen()
{
    SetCanOpen(!GetIsOpen());
}

void TCustomDeviceListItem::DeviceHiding(TObject *)
{
    OnClosing.Fire(this);
}

void TCustomDeviceListItem::DeviceRemoved(TObject *)
{
    OnClosed.Fire(this);
    // An item being destroyed is no longer of its own class; its can-open state is moot.
    if (!FDestroying) {
        UpdateCanOpen();
    }
}

void TCustomDeviceListItem::SetCanOpen(bool value)
{
    if (Replace(FCanOpen, value)) {
        OnCanOpenChanged.Fire(this);
    }
}

void TCustomDeviceListItem::SetDevice(IInterface *device)
{
    FDeviceRef->SetIFace(device);
}

TCustomDeviceList::~TCustomDeviceList()
{
    // Each delete shrinks FItems through the item's destructor and Extract, which is why the loop
    // tests for empty and does not iterate.
    while (!FItems.empty()) {
        delete FItems.back();
    }
}

TCustomDeviceListItem *TCustomDeviceList::Items(std::int32_t index) const
{
    return FItems.at(static_cast<std::size_t>(index));
}

void TCustomDeviceList::Add(std::unique_ptr<TCustomDeviceListItem> item)
{
    if (!item) {
        return;
    }
    TCustomDeviceListItem *added = item.release();
    FItems.push_back(added);
    added->FOwnerList = this;
    added->OnCanOpenChanged.Add(TItemEvent::THandler(this, &TCustomDeviceList::ItemCanOpenChanged));
    added->OnOpened.Add(TItemEvent::THandler(this, &TCustomDeviceList::ItemOpened));
    added->OnClosing.Add(TItemEvent::THandler(this, &TCustomDeviceList::ItemClosing));
    added->OnClosed.Add(TItemEvent::THandler(this, &TCustomDeviceList::ItemClosed));
    // Taken before OnItemAdded because a handler may open the item: ItemOpened has then reported
    // it already, and wasOpen, being false, prevents a second report.
    const bool wasOpen = added->GetIsOpen();
    OnItemAdded.Fire(this, added);
    // A handler of OnItemAdded may have closed, and so freed, the item.
    if (wasOpen && std::find(FItems.begin(), FItems.end(), added) != FItems.end()
        && added->GetIsOpen()) {
        OnDeviceOpened.Fire(this, added);
    }
}

void TCustomDeviceList::Delete(TCustomDeviceListItem *item)
{
    // Only the address is compared, so a pointer that is not in the list is never followed. The
    // destructor does the removal from FItems.
    if (std::find(FItems.begin(), FItems.end(), item) != FItems.end()) {
        delete item;
    }
}

void TCustomDeviceList::Extract(TCustomDeviceListItem *item) noexcept
{
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end()) {
        return;
    }
    // The item is out of FItems before OnItemRemoved fires, so handlers see the reduced count.
    // They run inside the item's base destructor and may use only its base members.
    FItems.erase(it);
    Unsubscribe(*item);
    item->FOwnerList = nullptr;
    OnItemRemoved.Fire(this, item);
}

void TCustomDeviceList::Unsubscribe(TCustomDeviceListItem &item)
{
    item.OnCanOpenChanged.Remove(
        TItemEvent::THandler(this, &TCustomDeviceList::ItemCanOpenChanged));
    item.OnOpened.Remove(TItemEvent::THandler(this, &TCustomDeviceList::ItemOpened));
    item.OnClosing.Remove(TItemEvent::THandler(this, &TCustomDeviceList::ItemClosing));
    item.OnClosed.Remove(TItemEvent::THandler(this, &TCustomDeviceList::ItemClosed));
}

std::vector<TComPtr<IInterface>> TCustomDeviceList::GetOpenDevices(TDeviceKinds kinds) const
{
    std::vector<TComPtr<IInterface>> devices;
    for (TCustomDeviceListItem *item : FItems) {
        // One shared kind is enough: an oscilloscope with a generator is returned when only
        // dkGenerator is asked for. An empty set returns nothing.
        if (!(item->Kinds() & kinds).Empty() && item->GetIsOpen()) {
            devices.emplace_back(item->GetDevice());
        }
    }
    return devices;
}

void TCustomDeviceList::ItemCanOpenChanged(TObject *sender)
{
    // Items fire their events with themselves as the sender, so the cast down from TObject holds
    // here and in the three handlers below.
    OnItemCanOpenChanged.Fire(this, static_cast<TCustomDeviceListItem *>(sender));
}

void TCustomDeviceList::ItemOpened(TObject *sender)
{
    OnDeviceOpened.Fire(this, static_cast<TCustomDeviceListItem *>(sender));
}

void TCustomDeviceList::ItemClosing(TObject *sender)
{
    OnDeviceClosing.Fire(this, static_cast<TCustomDeviceListItem *>(sender));
}

void TCustomDeviceList::ItemClosed(TObject *sender)
{
    OnDeviceClosed.Fire(this, static_cast<TCustomDeviceListItem *>(sender));
}

TDeviceList::~TDeviceList() = default;

void TDeviceList::Update()
{
    // A searcher added during the run waits for the next Update; the second bound keeps the index
    // valid if searchers are removed meanwhile.
    const std::size_t count = FSearchers.size();
    for (std::size_t i = 0; i < count && i < FSearchers.size(); ++i) {
        FSearchers[i]->Search(*this);
    }
}

TDeviceListItemUnknownOrigin::TDeviceListItemUnknownOrigin(IInterface *device,
                                                           TComPtr<IDeviceLocation> location)
{
    FLocation = std::move(location);
    FCanOpen = false;
    SetDevice(device);
    TComPtr<IJXObject> object;
    // A device that is no IJXObject leaves the item without kinds, so GetOpenDevices never returns
    // it.
    if (Supports(device, object)) {
        FName = object->GetName();
        FNameShort = object->GetNameShort();
        FNumber = object->GetNumber();
        FKinds = DeviceKindsOf(device);
    }
}

void TDeviceListItemUnknownOrigin::UpdateCanOpen()
{
    // The inherited version would make the item openable once its device is gone.
    SetCanOpen(false);
}

void TDeviceListItemUnknownOrigin::DeviceHiding(TObject *sender)
{
    // The closing event goes out first, while the item is still listed. Delete then frees this
    // object, so nothing may follow it.
    TCustomDeviceListItem::DeviceHiding(sender);
    if (!Destroying() && OwnerList() != nullptr) {
        OwnerList()->Delete(this);
    }
}

std::string DeviceLogText(const TCustomDeviceListItem &item)
{
    std::string text;
    if (item.Kinds().Contains(TDeviceKind::dkScope)) {
        text += "oscilloscope";
    }
    if (item.Kinds().Contains(TDeviceKind::dkGenerator)) {
        text += text.empty() ? "generator" : " and generator";
    }
    text += " " + WideToUtf8(item.NameShort()) + " serial " + std::to_string(item.Number());
    if (Supports<IDeviceLocationDemo>(item.Location().Get())) {
        text += " (demonstration)";
    }
    return text;
}

namespace {

std::unique_ptr<TDeviceList> &DeviceListInstance()
{
    static std::unique_ptr<TDeviceList> instance;
    return instance;
}

} // namespace

TDeviceList &GetDeviceList()
{
    std::unique_ptr<TDeviceList> &instance = DeviceListInstance();
    if (!instance) {
        instance = std::make_unique<TDeviceList>();
    }
    return *instance;
}

void FreeDeviceList() noexcept
{
    std::unique_ptr<TDeviceList> &instance = DeviceListInstance();
    if (instance) {
        GetDeviceOpenerList().Clear();
        if (LogEnabled("devices")) {
            for (std::int32_t i = 0; i < instance->Count(); ++i) {
                if (instance->Items(i)->GetIsOpen()) {
                    LogLine("devices", "closing " + DeviceLogText(*instance->Items(i)));
                }
            }
        }
        // The reset empties the pointer before it destroys the list, so a handler that calls
        // GetDeviceList during the teardown gets a new list.
        instance.reset();
    }
}

} // namespace kelvara
