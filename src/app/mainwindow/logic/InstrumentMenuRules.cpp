/*
 * Lists the closed devices that an "open" submenu offers and sorts changes of an instrument's
 * settings into work for the main window. OpenDeviceEntries takes a snapshot of the list, while
 * TOfferedDevice follows one entry through its OnDestroy event, so a later click never reaches a
 * freed item. The other two functions keep no state and work from their arguments alone.
 */
#include "app/mainwindow/logic/InstrumentMenuRules.h"

#include "instruments/devicelist/TDeviceList.h"
#include "platform/rtl/NumberFormat.h"

namespace kelvara {

namespace {

constexpr std::uint64_t ChannelSetChanged = 0x4;
constexpr std::uint64_t MeasuringStateChanged = 0x10;

} // namespace

TOfferedDevice::TOfferedDevice(TCustomDeviceListItem &item)
    : FItem(&item)
{
    // The handler holds this object's address, so the object must stay in place until its
    // destructor removes the same pair.
    FItem->OnDestroy.Add({this, &TOfferedDevice::ItemDestroyed});
}

TOfferedDevice::~TOfferedDevice()
{
    if (FItem != nullptr) {
        FItem->OnDestroy.Remove({this, &TOfferedDevice::ItemDestroyed});
    }
}

bool TOfferedDevice::Open()
{
    // The state is read again at the click, as the device may have been opened since the menu was
    // built.
    if (FItem == nullptr || FItem->GetIsOpen()) {
        return false;
    }
    FItem->Open();
    return true;
}

void TOfferedDevice::ItemDestroyed(TObject *)
{
    FItem = nullptr;
}

std::vector<TOpenDeviceEntry> OpenDeviceEntries(const TCustomDeviceList &list, TDeviceKind kind)
{
    std::vector<TOpenDeviceEntry> entries;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        TCustomDeviceListItem *item = list.Items(i);
        if (item == nullptr || !item->Kinds().Contains(kind) || item->GetIsOpen()) {
            continue;
        }
        TOpenDeviceEntry entry;
        entry.Item = item;
        entry.Caption = item->Name() + u" (" + IntToStr(item->Number()) + u")";
        const TScopeType model = ScopeTypeFromProductID(static_cast<std::int32_t>(item->ID()),
                                                        static_cast<std::int32_t>(item->SubID()));
        entry.ImageIndex = GetDeviceImageIndex(model, TDeviceKinds{kind});
        entry.Enabled = item->CanOpen();
        entries.push_back(std::move(entry));
    }
    return entries;
}

TInstrumentChange InstrumentChangeOf(std::uint64_t changes,
                                     bool streamMode,
                                     bool askLoadSeriesIndex,
                                     TDateTime dataTime) noexcept
{
    // Tested first, so changes of 0x14, with both bits set, rebuild the toolbars and offer no
    // index.
    if ((changes & ChannelSetChanged) != 0) {
        return TInstrumentChange::icRebuildToolbars;
    }
    if ((changes & MeasuringStateChanged) != 0 && streamMode && askLoadSeriesIndex
        && dataTime > 0) {
        return TInstrumentChange::icOfferSeriesIndex;
    }
    return TInstrumentChange::icNone;
}

WideString SeriesIndexFileName(const WideString &folder, TDateTime dataTime)
{
    WideString name = folder;
    if (name.empty() || name.back() != u'/') {
        name += u'/';
    }
    TDateTimeParts parts;
    // A time that cannot be decoded falls back to default parts, so a name still results.
    if (!TryDecodeDateTime(dataTime, parts)) {
        parts = {};
    }
    for (const char c : CompactDateTimeText(parts)) {
        name += static_cast<char16_t>(c);
    }
    return name + u".jxidx";
}

} // namespace kelvara
