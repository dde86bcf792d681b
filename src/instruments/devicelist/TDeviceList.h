#pragma once

#include "foundation/TMultiCastEvent.h"
#include "foundation/TObject.h"
#include "instruments/devicelist/DeviceLocations.h"
#include "instruments/devices/JxDevices.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {

class TCustomDeviceList;
class TObjectRef;
class IFunctionGenerator;

// An object that stands for a generator (a device that carries one); the device list uses
// it only to recognise generators.
class IFunctionGeneratorProvider : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{92EC1403-06C2-4E1C-94A7-0889D4DEEE1F}");
    virtual TComPtr<IFunctionGenerator> GetFunctionGenerator() = 0;

protected:
    ~IFunctionGeneratorProvider() = default;
};

// The kinds of device `device` is, by the interfaces it offers: an instrument (IInstrument)
// is an oscilloscope, a generator or generator provider a generator.
TDeviceKinds DeviceKindsOf(IInterface *device) noexcept;

class TCustomDeviceListItem;
using TItemEvent = TMultiCastEvent<TObject *>;
// Handlers of the list's events: (Sender = the list, the item).
using TMultiCastDeviceListEvent = TMultiCastEvent<TObject *, TCustomDeviceListItem *>;

// One device the program knows: an oscilloscope, generator or I2C host that can be opened,
// or is open. While open, the item holds one counted reference to the device through its
// weak reference; the device's hide notice closes the item. Owned by its device list (or
// by its creator before it is added). Main thread.
class TCustomDeviceListItem : public TObject
{
public:
    TCustomDeviceListItem();
    ~TCustomDeviceListItem() override;
    TCustomDeviceListItem(const TCustomDeviceListItem &) = delete;
    TCustomDeviceListItem &operator=(const TCustomDeviceListItem &) = delete;

    TDeviceKinds Kinds() const noexcept { return FKinds; }
    const WideString &Name() const noexcept { return FName; }
    const WideString &NameShort() const noexcept { return FNameShort; }
    std::uint32_t Number() const noexcept { return FNumber; }
    std::uint32_t ID() const noexcept { return FID; }
    std::uint32_t SubID() const noexcept { return FSubID; }
    const TComPtr<IDeviceLocation> &Location() const noexcept { return FLocation; }
    bool CanOpen() const noexcept { return FCanOpen; }
    virtual bool GetIsOpen() const;
    // The opened device; nil when not open.
    IInterface *GetDevice() const noexcept;

    // Opens the device and fires OnOpened; never raises.
    void Open() noexcept;
    // Asks an open device to hide, which closes the item (OnClosing, then OnClosed).
    void Close();

    TItemEvent OnDestroy;
    TItemEvent OnOpened;
    TItemEvent OnClosing;
    TItemEvent OnClosed;
    TItemEvent OnCanOpenChanged;

protected:
    virtual void UpdateCanOpen();
    // Opens the device; nil when it cannot be opened.
    virtual TComPtr<IInterface> CreateDevice() = 0;
    virtual void DeviceHiding(TObject *sender);
    virtual void DeviceRemoved(TObject *sender);
    void SetCanOpen(bool value);
    void SetDevice(IInterface *device);
    // True from the start of the destructor.
    bool Destroying() const noexcept { return FDestroying; }
    TCustomDeviceList *OwnerList() const noexcept { return FOwnerList; }

    TDeviceKinds FKinds;
    WideString FName;
    WideString FNameShort;
    std::uint32_t FNumber = 0;
    std::uint32_t FID = 0;
    std::uint32_t FSubID = 0;
    TComPtr<IDeviceLocation> FLocation;
    bool FCanOpen = true;

private:
    friend class TCustomDeviceList;
    TObjectRef *FDeviceRef;
    TCustomDeviceList *FOwnerList = nullptr;
    bool FDestroying = false;
};

// The register of the devices the program knows; it re-fires the events of all its items
// as its own (Sender = the list). It owns its items. Main thread.
class TCustomDeviceList : public TObject
{
public:
    TCustomDeviceList() = default;
    ~TCustomDeviceList() override;
    TCustomDeviceList(const TCustomDeviceList &) = delete;
    TCustomDeviceList &operator=(const TCustomDeviceList &) = delete;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FItems.size()); }
    TCustomDeviceListItem *Items(std::int32_t index) const;
    // Takes the item; fires OnItemAdded and, when the item was open before and still is
    // after that, OnDeviceOpened.
    void Add(std::unique_ptr<TCustomDeviceListItem> item);
    // Deletes the item (freeing it); nothing when it is not in the list.
    void Delete(TCustomDeviceListItem *item);
    // The open devices whose kinds share a kind with `kinds`, in list order.
    std::vector<TComPtr<IInterface>> GetOpenDevices(TDeviceKinds kinds) const;

    // Finds devices.
    virtual void Update() = 0;

    TMultiCastDeviceListEvent OnItemAdded;
    TMultiCastDeviceListEvent OnItemRemoved;
    TMultiCastDeviceListEvent OnItemCanOpenChanged;
    TMultiCastDeviceListEvent OnDeviceOpened;
    TMultiCastDeviceListEvent OnDeviceClosing;
    TMultiCastDeviceListEvent OnDeviceClosed;

private:
    friend class TCustomDeviceListItem;
    void ItemCanOpenChanged(TObject *sender);
    void ItemOpened(TObject *sender);
    void ItemClosing(TObject *sender);
    void ItemClosed(TObject *sender);
    void Unsubscribe(TCustomDeviceListItem &item);
    // The item leaves the list without being freed (its destructor runs).
    void Extract(TCustomDeviceListItem *item) noexcept;

    std::vector<TCustomDeviceListItem *> FItems;
};

// A searcher adds items for the devices it finds and removes those that disappeared.
class TDeviceSearcher
{
public:
    virtual ~TDeviceSearcher() = default;
    virtual void Search(TCustomDeviceList &list) = 0;
};

// The program's device list: Update runs its searchers in order (none exist here: devices
// are opened by the program and entered as items of unknown origin).
class TDeviceList final : public TCustomDeviceList
{
public:
    ~TDeviceList() override;
    void Update() override;
    std::vector<std::unique_ptr<TDeviceSearcher>> &Searchers() noexcept { return FSearchers; }

private:
    std::vector<std::unique_ptr<TDeviceSearcher>> FSearchers;
};

// The item of a device that was opened by some other route; it can never be opened
// through the list, and the device's end removes (frees) the item.
class TDeviceListItemUnknownOrigin final : public TCustomDeviceListItem
{
public:
    // Name, short name, number and kinds come from the device (when it is an IJXObject).
    TDeviceListItemUnknownOrigin(IInterface *device, TComPtr<IDeviceLocation> location);

protected:
    void UpdateCanOpen() override;
    TComPtr<IInterface> CreateDevice() override { return nullptr; }
    void DeviceHiding(TObject *sender) override;
};

// How the log names a device: its kinds, short name and number, and whether it stands at
// the demonstration location, e.g. "oscilloscope Demo CS31 serial 0 (demonstration)".
std::string DeviceLogText(const TCustomDeviceListItem &item);

// The program-wide device list, made on first use. Main thread.
TDeviceList &GetDeviceList();
// Frees the device list: its openers first, then its items (each releasing its device).
void FreeDeviceList() noexcept;

} // namespace kelvara
