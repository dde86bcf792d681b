#pragma once

#include "instruments/devices/JxDevices.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class TCustomDeviceList;
class TCustomDeviceListItem;
class TObject;

// A rule that decides which devices of a device list are opened without a user command:
// new items as they enter the list, and all items on OpenAllAllowed. Subscribed to the
// list's OnItemAdded for its life; the list must outlive it. Owned by the opener list.
class TCustomDeviceOpener
{
public:
    explicit TCustomDeviceOpener(TCustomDeviceList &deviceList);
    virtual ~TCustomDeviceOpener();
    TCustomDeviceOpener(const TCustomDeviceOpener &) = delete;
    TCustomDeviceOpener &operator=(const TCustomDeviceOpener &) = delete;

    // Opens every item that is not open and that Allowed accepts, in list order.
    void OpenAllAllowed();
    // Every item, in this class.
    virtual bool Allowed(const TCustomDeviceListItem &item) const;

protected:
    TCustomDeviceList &DeviceList() const noexcept { return FDeviceList; }

private:
    void ItemAdded(TObject *sender, TCustomDeviceListItem *item);

    TCustomDeviceList &FDeviceList;
};

// Accepts items whose sub-identifier shares a bit with AllowedSubIDs.
class TDeviceOpenerSubID : public TCustomDeviceOpener
{
public:
    using TCustomDeviceOpener::TCustomDeviceOpener;
    bool Allowed(const TCustomDeviceListItem &item) const override;

    std::uint32_t AllowedSubIDs = 0;
};

// As TDeviceOpenerSubID, and for each of the item's kinds at most Limits[kind] open devices
// of that kind: -1 unlimited, below 1 none.
class TDeviceOpenerLimited final : public TDeviceOpenerSubID
{
public:
    using TDeviceOpenerSubID::TDeviceOpenerSubID;
    bool Allowed(const TCustomDeviceListItem &item) const override;

    std::array<std::int32_t, 3> Limits{-1, -1, -1};
};

// The program's openers, in creation order; owns them. Main thread.
class TDeviceOpenerList
{
public:
    // Takes the opener and answers it.
    template <class T>
    T &Add(std::unique_ptr<T> opener)
    {
        T &added = *opener;
        FOpeners.push_back(std::move(opener));
        return added;
    }
    std::size_t Count() const noexcept { return FOpeners.size(); }
    TCustomDeviceOpener &Items(std::size_t index) const { return *FOpeners.at(index); }
    // The first limited opener; nil when there is none.
    TDeviceOpenerLimited *FirstLimited() const noexcept;
    // OpenAllAllowed of every opener, in list order.
    void OpenAll();
    // Frees the openers.
    void Clear() noexcept;

private:
    std::vector<std::unique_ptr<TCustomDeviceOpener>> FOpeners;
};

// The program-wide opener list, made on first use; it starts empty. Main thread.
TDeviceOpenerList &GetDeviceOpenerList();

} // namespace kelvara
