#pragma once

#include "instruments/devices/JxDevices.h"
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TCustomDeviceList;
class TCustomDeviceListItem;
class TObject;

// A device-list entry that an "open" submenu offers. It keeps the entry it was made for,
// not its place in the list, so devices that arrive or go while the menu is open never
// shift a click onto another device; an entry that was freed meanwhile opens nothing.
// Main thread.
class TOfferedDevice
{
public:
    explicit TOfferedDevice(TCustomDeviceListItem &item);
    ~TOfferedDevice();
    TOfferedDevice(const TOfferedDevice &) = delete;
    TOfferedDevice &operator=(const TOfferedDevice &) = delete;

    // The entry; nil once it was freed.
    TCustomDeviceListItem *Item() const noexcept { return FItem; }
    // Opens the entry while it exists and is not open; false when nothing was asked.
    bool Open();

private:
    void ItemDestroyed(TObject *sender);

    TCustomDeviceListItem *FItem;
};

// One entry of an "open" submenu: the device's name and serial number, the picture of its
// model and whether it can be opened now.
struct TOpenDeviceEntry
{
    TCustomDeviceListItem *Item = nullptr;
    WideString Caption;
    std::int32_t ImageIndex = -1;
    bool Enabled = false;
};

// The entries of the list that are of `kind` and not open, in list order: caption
// name + " (" + serial number + ")", the picture of the model for that kind.
std::vector<TOpenDeviceEntry> OpenDeviceEntries(const TCustomDeviceList &list, TDeviceKind kind);

// What a change of an instrument's current settings asks of the main window.
enum class TInstrumentChange : std::uint8_t {
    icNone,
    // The channel set changed: the instrument's toolbars are built anew.
    icRebuildToolbars,
    // A stream recording that the loaded measurement template watches ended: its series
    // index is offered.
    icOfferSeriesIndex,
};

// `changes`: the changed setting indexes as bits. The measuring state (bit 4) offers the
// series index only in stream mode, when the template asked for it and channel 1 holds data
// of a known time (`dataTime` above 0). The channel set (bit 2) goes first.
TInstrumentChange InstrumentChangeOf(std::uint64_t changes,
                                     bool streamMode,
                                     bool askLoadSeriesIndex,
                                     TDateTime dataTime) noexcept;

// The series index file of a recording made at `dataTime` in `folder`:
// folder + "/" (once) + "yyyymmdd_hhmmss" + ".jxidx".
WideString SeriesIndexFileName(const WideString &folder, TDateTime dataTime);

} // namespace kelvara
