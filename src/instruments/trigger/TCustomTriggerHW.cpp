/*
 * Adds triggering to an instrument: its own trigger, optional lists of trigger inputs and outputs,
 * and the interface items through which they are shown. CreateSubObjects registers items just for
 * the lists that exist by then, so CreateTriggerInputs and CreateTriggerOutputs have to run
 * earlier. Changes to the next trigger settings arrive in InstrumentTriggerChanging and update the
 * items, while a new sample frequency or data size rescales the pre-sample item. Loading is
 * bracketed by BeforeLoad and AfterLoad, which hold and release the trigger and the inputs so that
 * a setup takes effect as a whole.
 */
#include "instruments/trigger/TCustomTriggerHW.h"

#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TJxInterfaceItemForwarder.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "instruments/hw/InstrumentShared_p.h"
#include "instruments/trigger/TriggerLists.h"
#include "instruments/trigger/TriggerTexts.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Variant.h"

#include <cmath>

namespace kelvara {

namespace itr = instrument_trigger_index;

namespace {

// Also the upper bound of the categories that ForwardChannelTriggerItems accepts from channel
// lists.
constexpr TUICategory InstrumentTriggerCategory = 3500;
constexpr TUICategory TriggerOutputCategory = 3000;
// Channel trigger items take categories from 3500 down; the forwarded ones lie from here up.
constexpr TUICategory ChannelTriggerCategoryLow = 3000;
constexpr std::uint32_t SamplesTextID = 0x10006A;

// Ratios of the data size, not sample counts: 0.2 of 5000 samples puts 1000 before the trigger.
constexpr double PreSamplesSet[] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1};
constexpr std::int32_t HoldOffSet[] = {-1, 0};
// Keys and texts are parallel arrays: the text at a position replaces the value at the same
// position, so both must keep the same length and order.
constexpr std::int32_t HoldOffAliasKeys[] = {-1, 0};
constexpr std::uint32_t HoldOffAliasTexts[] = {0x100239, 0x100010};
constexpr double TimeOutSet[] = {-1, 0, 0.01, 0.1, 1, 10};
constexpr double TimeOutAliasKeys[] = {-1};
constexpr std::uint32_t TimeOutAliasTexts[] = {0x100074};

// Items of the instrument trigger and the bit of each in the settings.
struct TInstrumentTriggerItem
{
    TSettingIndex Index;
    const char *Name;
};
constexpr TInstrumentTriggerItem InstrumentItems[] = {{itr::PreSamples, "PreSamples"},
                                                      {itr::HoldOff, "HoldOff"},
                                                      {itr::Delay, "Delay"},
                                                      {itr::TimeOut, "TimeOut"}};

// The result is a prefix to which the caller appends an item name such as "Enabled", so equal item
// names of several inputs or outputs stay apart.
std::string PathPrefix(std::int32_t pathID, const WideString &name)
{
    return BuildInterfaceItemPath("", {Variant(pathID), Variant(name)});
}

} // namespace

TCustomTriggerHW::TCustomTriggerHW(const WideString &path)
    : TCustomHW(path)
    , FSupportsTrigGet(1)
    , FSupportsTrigSet(1)
{}

TCustomTriggerHW::~TCustomTriggerHW() = default;

HRESULT TCustomTriggerHW::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    // Each trigger interface is answered by the sub-object that implements it, once that exists;
    // the rest goes to the base instrument.
    if (FTrig && (iid == ITrigger::IID || iid == IInstrumentTrigger::IID)) {
        return FTrig->QueryInterface(iid, obj);
    }
    if (FTriggerInputs && iid == ITriggerInputs::IID) {
        return FTriggerInputs->QueryInterface(iid, obj);
    }
    if (FTriggerOutputs && iid == ITriggerOutputs::IID) {
        return FTriggerOutputs->QueryInterface(iid, obj);
    }
    return TCustomHW::QueryInterface(iid, obj);
}

HRESULT TCustomTriggerHW::CheckTriggerPart(std::int32_t index, std::int64_t *value) const noexcept
{
    // Channels and trigger inputs share one index space, inputs following the channels. If
    // LastChannel() is 3 and there are 2 inputs, the limit is 5.
    return CheckPart(index, LastChannel() + FTriggerInputCount, value);
}

void TCustomTriggerHW::CreateTriggerInputs(std::int32_t count)
{
    TCustomHW *self = this;
    // The channel count is handed over because the input parts are numbered after the channels.
    FTriggerInputs = CreatePartsInputs(Self(),
                                       TGetSupports(self, &TCustomHW::GetNativeSupportsCurrent),
                                       TGetSupports(self, &TCustomHW::GetNativeSupportsNext),
                                       GetChannelCount(),
                                       count);
    // The count is read back from the list and not taken from the parameter, so CheckTriggerPart
    // works with what was really created.
    FTriggerInputCount = FTriggerInputs->GetCount();
}

void TCustomTriggerHW::CreateTriggerOutputs(std::int32_t count, TTriggerOutputClass outputClass)
{
    FTriggerOutputs = CreatePartsOutputs(Self(), outputClass, count);
    FTriggerOutputCount = FTriggerOutputs->GetCount();
}

// Counts back from now by the time taken by the samples after the trigger. With 1000 samples at
// 1000 Hz and a pre-sample ratio of 0.2, that is 800 samples or 0.8 s.
TDateTime TCustomTriggerHW::GetMeasurementStartTime()
{
    const TDateTime now = NowDateTime();
    TInstrumentSettings *current = InstrumentSettingsObject(TSettingsGroup::sgCur);
    if (!current || !FTrig) {
        return now;
    }
    const double frequency = current->GetSampleFrequency();
    const double after = static_cast<double>(current->GetDataSize())
                         * (1 - FTrig->TriggerSettingsObject(TSettingsGroup::sgCur)->GetPreSamples());
    const double seconds = after / frequency;
    // TDateTime counts in days, hence the division by 86400. A zero frequency yields infinity or
    // NaN above, and this test then returns the plain current time.
    return frequency > 0 && std::isfinite(seconds) ? now - seconds / 86400.0 : now;
}

void TCustomTriggerHW::SetPartCountPlus2(std::int32_t n)
{
    // The base call comes first because it sets the size of the general support masks, which the
    // trigger masks must match entry for entry.
    TCustomHW::SetPartCountPlus2(n);
    FSupportsTrigGet.resize(FSupportsGet.size());
    FSupportsTrigSet.resize(FSupportsSet.size());
}

void TCustomTriggerHW::SetPartCountPlus1(std::int32_t n)
{
    TCustomHW::SetPartCountPlus1(n);
    FSupportsTrigGet.resize(FSupportsGet.size());
    FSupportsTrigSet.resize(FSupportsSet.size());
}

void TCustomTriggerHW::CreateSubObjects()
{
    TCustomHW::CreateSubObjects();
    TCustomHW *self = this;
    // The put and get functions are members of TTriggerParts, so they are bound to that base; the
    // support queries are bound to TCustomHW in the same way.
    TTriggerParts *parts = this;
    FTrig =
        CreateOwned<TInstrumentTrigger>(Self(),
                                        TGetSupports(self, &TCustomHW::GetNativeSupportsCurrent),
                                        TGetSupports(self, &TCustomHW::GetNativeSupportsNext),
                                        TPutFunction(parts, &TTriggerParts::PutTriggerCurrent),
                                        TGetFunction(parts, &TTriggerParts::GetTriggerCurrent),
                                        TPutFunction(parts, &TTriggerParts::PutTriggerNext),
                                        TGetFunction(parts, &TTriggerParts::GetTriggerNext));
    FTrig->SettingsObject(TSettingsGroup::sgNext)
        ->SetOnChanging(TNotifyEvent(this, &TCustomTriggerHW::InstrumentTriggerChanging));
    auto &items = InterfaceItems();
    // Channel triggers are forwarded just when the instrument has an input list, and before the
    // inputs' own items are registered.
    if (FTriggerInputs) {
        ForwardChannelTriggerItems();
        const std::uint32_t product = GetProductID();
        for (std::int32_t i = 0; i < FTriggerInputs->GetCount(); ++i) {
            TTriggerInput &input = *FTriggerInputs->GetInputObject(i);
            // Item paths use the English name so that they do not change with the language of the
            // user interface; the name given to Register below is the input's own.
            WideString name = TriggerInputName(input.GetID(), FSubDeviceNames, /*english=*/true);
            // On these three products the input with this ID goes by the external text in its path
            // instead of the name derived from the ID.
            if ((product == 13 || product == 15 || product == 20) && input.GetID() == 0x300100) {
                name = EnglishTexts.GetItem(ExternalTextID);
            }
            auto updater =
                std::make_unique<TTriggerItems>(items,
                                                *input.SettingsObject(TSettingsGroup::sgNext),
                                                PathPrefix(TriggerInputItemsTextID, name));
            // The category counter is shared with the channels, which pass the same one to their
            // own Register calls.
            updater->Register(input.GetName(), FUICategoryTriggerSource);
            updater->HookNext();
            // The list owns the updaters, so they stay hooked to the next settings after this loop
            // ends.
            FInputItems.push_back(std::move(updater));
        }
    }
    if (FTriggerOutputs) {
        for (std::int32_t i = 0; i < FTriggerOutputs->GetCount(); ++i) {
            TCustomTriggerOutput *output = FTriggerOutputs->GetOutputObject(i);
            const std::string prefix =
                PathPrefix(TriggerOutputItemsTextID,
                           TriggerOutputName(output->GetID(), FSubDeviceNames, /*english=*/true));
            items.RegisterInterfaceItem(
                output, prefix + "Enabled", TriggerItemOnTextID, TriggerOutputCategory);
            items.RegisterInterfaceItem(
                output, prefix + "Event", TriggerItemKindTextID, TriggerOutputCategory);
        }
    }
    RegisterInstrumentTriggerItems();
}

// Makes the trigger items of the channels reachable from the instrument's list, under a path with
// the channel's one-based number: channel index 0 gets the channel text followed by 1.
void TCustomTriggerHW::ForwardChannelTriggerItems()
{
    const WideString channelText = EnglishTexts.GetItem(ChannelTextID);
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
        const auto channelItems = Query<IJxInterfaceItemList>(GetChannel(c).Get());
        if (!channelItems) {
            continue;
        }
        const std::string prefix =
            PathPrefix(TriggerInputItemsTextID, channelText + IntToStr(c + 1));
        const std::int32_t count = channelItems->GetCount();
        for (std::int32_t k = 0; k < count; ++k) {
            const TComPtr<IJxInterfaceItem> item = channelItems->GetInterfaceItem(k);
            const TUICategory category = item->GetCategory();
            // Both ends are included, so 3000 and 3500 pass and 2999 does not. This is how trigger
            // items are told from the channel's other items, so a channel item given a category in
            // this range would be forwarded too.
            if (category < ChannelTriggerCategoryLow || category > InstrumentTriggerCategory) {
                continue;
            }
            TComPtr<IJxInterfaceItem> forwarder = CreateItemForwarder(item.Get(), nullptr, prefix);
            if (forwarder) {
                // Registration comes before the move, because moving empties the local pointer.
                // The member list then keeps a reference to the forwarder.
                InterfaceItems().RegisterForwardInterfaceItem(forwarder.Get());
                FChannelItemForwarders.push_back(std::move(forwarder));
            }
        }
    }
}

void TCustomTriggerHW::RegisterInstrumentTriggerItems()
{
    TCachedSettings &next = *FTrig->SettingsObject(TSettingsGroup::sgNext);
    const TSettingMask writable = next.GetNativeSupportsSet();
    auto &items = InterfaceItems();
    // Returns null if the device cannot write the setting or the item is not a property object;
    // each block below is then skipped, and no attributes are set.
    auto add = [&](TSettingIndex index, const char *name, std::uint32_t textID) {
        return writable.Contains(index)
                   ? dynamic_cast<TJxPropertyObject *>(items.RegisterInterfaceItem(
                         &next, name, textID, InstrumentTriggerCategory))
                   : nullptr;
    };
    if (auto *item = add(itr::PreSamples, "PreSamples", 0x100071)) {
        item->AddAttributeAllowedSet(std::span<const double>(PreSamplesSet));
    }
    if (auto *item = add(itr::HoldOff, "HoldOff", 0x100238)) {
        // The minimum is -1 and not 0 because -1 is one of the allowed values and has its own
        // text.
        item->AddAttributeIntMin(-1);
        item->AddAttributeJxUnit(UITexts.GetItem(SamplesTextID), true);
        item->AddAttributeAllowedSet(std::span<const std::int32_t>(HoldOffSet));
        item->AddAttributeValueAliases(std::span<const std::int32_t>(HoldOffAliasKeys),
                                       std::span<const std::uint32_t>(HoldOffAliasTexts));
    }
    if (auto *item = add(itr::Delay, "Delay", 0x1002FB)) {
        item->AddAttributeFloatMin(0, true);
        item->AddAttributeJxUnit(GlobalUnitText(SecondsUnitID), true);
    }
    if (auto *item = add(itr::TimeOut, "TimeOut", 0x100072)) {
        // Times are in seconds, but -1 must stay within the limits, since TimeOutSet offers it and
        // an alias text is shown for it.
        item->AddAttributeFloatMin(-1, true);
        item->AddAttributeFloatMax(2147483648.0, true);
        item->AddAttributeJxUnit(GlobalUnitText(SecondsUnitID), true);
        item->AddAttributeAllowedSet(std::span<const double>(TimeOutSet));
        item->AddAttributeValueAliases(std::span<const double>(TimeOutAliasKeys),
                                       std::span<const std::uint32_t>(TimeOutAliasTexts));
    }
}

void TCustomTriggerHW::InstrumentTriggerChanging(TObject * /*sender*/)
{
    TCachedSettings &next = *FTrig->SettingsObject(TSettingsGroup::sgNext);
    const TSettingMask changes = next.PendingChanges();
    auto &items = InterfaceItems();
    // A change of this bit calls for a fresh look at which settings can be written. Items were
    // registered by native support; here they are enabled or disabled by the support that applies
    // at the moment.
    if (changes.Contains(TSettingIndex::si1)) {
        const TSettingMask writable = next.GetSupportsSet();
        for (const TInstrumentTriggerItem &item : InstrumentItems) {
            items.SetEnabled(item.Name, writable.Contains(item.Index));
        }
    }
    for (const TInstrumentTriggerItem &item : InstrumentItems) {
        if (changes.Contains(item.Index)) {
            items.Changed(item.Name);
        }
    }
    // The two limits have no items of their own, so a change is passed on as a new "Max" attribute
    // of the item they bound.
    if (changes.Contains(itr::HoldOffMax)) {
        items.AttributeChanged("HoldOff", "Max");
    }
    if (changes.Contains(itr::DelayMax)) {
        items.AttributeChanged("Delay", "Max");
    }
}

void TCustomTriggerHW::InitSubObjects()
{
    // As with the channels, defaults are written just for the first user, so an instrument already
    // in use keeps its current trigger settings.
    if (GetUserCount() == 1) {
        TInstrumentTriggerSettings &current = *FTrig->TriggerSettingsObject(TSettingsGroup::sgCur);
        WithHeldChanges(static_cast<IInstrumentTriggerSettings &>(current), [&] {
            current.SetPreSamples(0.2);
            current.SetTimeOut(0.1);
            // Bit 0 of the OR mask stands for channel number 0, so that channel alone is the
            // default source; the AND mask stays empty.
            current.SetSourceOR(1);
            current.SetSourceAND(0);
        });
    }
    TCustomHW::InitSubObjects();
}

// The pre-sample ratio is also offered in samples and in seconds, and both scales depend on the
// data size or the sample frequency, so a change of either sets them again.
void TCustomTriggerHW::NextSettingsChanged(TSettingMask changes)
{
    TCustomHW::NextSettingsChanged(changes);
    TInstrumentSettings *next = InstrumentSettingsObject(TSettingsGroup::sgNext);
    if (!next || !(changes.Contains(instrument_index::SampleFrequency)
                   || changes.Contains(instrument_index::DataSize))) {
        return;
    }
    const TSettingMask readable = next->GetSupportsGet();
    auto *item =
        dynamic_cast<TJxPropertyObject *>(InterfaceItems().InterfaceItemObjectOf("PreSamples"));
    // The item is absent if pre-samples cannot be written, and both settings must be readable
    // before their values are used for the scales.
    if (!item || !readable.Contains(instrument_index::SampleFrequency)
        || !readable.Contains(instrument_index::DataSize)) {
        return;
    }
    const double size = static_cast<double>(next->GetDataSize());
    // For 5000 samples at 1000 Hz the gains are 5000 and 5, so a ratio of 0.2 reads as 1000
    // samples or 1 s.
    const double gains[] = {size, size / next->GetSampleFrequency()};
    const double offsets[] = {0, 0};
    const WideString units[] = {UITexts.GetItem(SamplesTextID), GlobalUnitText(SecondsUnitID)};
    item->AddAttributeAlternativeRanges(gains, offsets, units, /*bReplaceIfPresent=*/true);
}

void TCustomTriggerHW::BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    TCustomHW::BeforeLoad(aIFF, aChunk, dwOptions);
    FTrig->HoldForLoad(dwOptions);
    if (FTriggerInputs) {
        // The hold has to precede Init, so that the reset and the values loaded afterwards are
        // reported together in AfterLoad.
        FTriggerInputs->HoldChanges();
        // Inputs that the setup does not mention end up not used.
        FTriggerInputs->Init();
    }
}

std::uint32_t
TCustomTriggerHW::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    (void)FTrig->LoadFromIFFStream(aIFF, aChunk, dwOptions);
    // The result returned is that of the base load; what the trigger loads before and after it
    // report is not passed on.
    const std::uint32_t result = TCustomHW::LoadData(aIFF, aChunk, dwOptions);
    // Again, now that the instrument settings the trigger values depend on are restored.
    LoadTriggerAndLists(
        *FTrig, FTriggerInputs.get(), FTriggerOutputs.get(), aIFF, aChunk, dwOptions);
    return result;
}

void TCustomTriggerHW::AfterLoad(TIFFStream *aIFF,
                                 PChunkItem aChunk,
                                 std::uint32_t dwOptions,
                                 std::uint32_t &result)
{
    // Mirrors BeforeLoad: inputs are released first, then the trigger, then the base, so what was
    // held last is let go first.
    if (FTriggerInputs) {
        FTriggerInputs->ReleaseChanges();
    }
    FTrig->ReleaseAfterLoad(dwOptions);
    TCustomHW::AfterLoad(aIFF, aChunk, dwOptions, result);
}

std::uint32_t
TCustomTriggerHW::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomHW::SaveData(aIFF, aChunk, dwOptions);
    // Written after the base data. Either list may be null if the instrument never created it.
    SaveTriggerAndLists(
        *FTrig, FTriggerInputs.get(), FTriggerOutputs.get(), aIFF, aChunk, dwOptions);
    return result;
}

} // namespace kelvara
