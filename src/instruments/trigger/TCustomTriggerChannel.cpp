/*
 * Gives a channel its own trigger, whose values live with the parent instrument: a put or get on
 * the trigger's settings runs through the four Put and Get methods here, which add the channel
 * number. CreateSubObjects builds the trigger and its items and hooks the notifications; the hold,
 * load and save methods need it to have run, because they use FTrig. Changes of level mode, range,
 * coupling or unit flow back into SetLevelAttributes and SetLevelRanges, which rescale the
 * displayed items. A free function copies trigger settings between two channels, also across
 * instruments.
 */
#include "instruments/trigger/TCustomTriggerChannel.h"

#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TCustomTriggerHW.h"
#include "instruments/trigger/TriggerLists.h"
#include "signals/SignalFlags.h"

#include <cmath>
#include <utility>
#include <vector>

namespace kelvara {

namespace cht = channel_trigger_index;

namespace {

constexpr std::uint32_t PercentUnitID = 0x1000A7;

bool Relative(TChannelTriggerSettings &settings)
{
    return settings.GetLevelMode() == static_cast<std::int32_t>(TTriggerLevelMode::tlmRelative);
}

} // namespace

TCustomTriggerChannel::TCustomTriggerChannel(TCustomTriggerHW *parentHW, std::int32_t channelNr)
    : TCustomChannel(parentHW, channelNr)
{}

TCustomTriggerChannel::~TCustomTriggerChannel() = default;

TCustomTriggerHW *TCustomTriggerChannel::TriggerHW() const noexcept
{
    // The constructor takes the parent as a TCustomTriggerHW, which is what makes this downcast
    // valid. The result can be null, so callers test it before use.
    return static_cast<TCustomTriggerHW *>(ParentHW());
}

HRESULT TCustomTriggerChannel::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    // Once the trigger exists it answers the trigger interfaces itself; until then the request
    // falls through to the base channel.
    if (FTrig && (iid == ITrigger::IID || iid == IChannelTrigger::IID)) {
        return FTrig->QueryInterface(iid, obj);
    }
    return TCustomChannel::QueryInterface(iid, obj);
}

HRESULT TCustomTriggerChannel::PutTriggerCurrent(TSettingIndex setting, std::int64_t value)
{
    // Without an instrument there is nowhere to route the value, so this and the three methods
    // below fail with E_ACCESSDENIED; the getters then leave `value` untouched.
    return TriggerHW() ? TriggerHW()->PutTriggerIndexCurrent(setting, GetChannelNr(), value)
                       : E_ACCESSDENIED;
}

HRESULT TCustomTriggerChannel::GetTriggerCurrent(TSettingIndex setting, std::int64_t &value)
{
    return TriggerHW() ? TriggerHW()->GetTriggerIndexCurrent(setting, GetChannelNr(), value)
                       : E_ACCESSDENIED;
}

HRESULT TCustomTriggerChannel::PutTriggerNext(TSettingIndex setting, std::int64_t value)
{
    return TriggerHW() ? TriggerHW()->PutTriggerIndexNext(setting, GetChannelNr(), value)
                       : E_ACCESSDENIED;
}

HRESULT TCustomTriggerChannel::GetTriggerNext(TSettingIndex setting, std::int64_t &value)
{
    return TriggerHW() ? TriggerHW()->GetTriggerIndexNext(setting, GetChannelNr(), value)
                       : E_ACCESSDENIED;
}

void TCustomTriggerChannel::CreateSubObjects()
{
    TCustomChannel::CreateSubObjects();
    // A pointer to an inherited member has the type of the base class that declares it, so the
    // support queries are bound to the channel as TCustomChannel, while the put and get functions
    // declared in this class take `this` directly.
    FTrig = CreateOwned<TChannelTrigger>(
        Self(),
        TGetSupports(static_cast<TCustomChannel *>(this), &TCustomTriggerChannel::GetNativeSupportsCurrent),
        TGetSupports(static_cast<TCustomChannel *>(this), &TCustomTriggerChannel::GetNativeSupportsNext),
        TPutFunction(this, &TCustomTriggerChannel::PutTriggerCurrent),
        TGetFunction(this, &TCustomTriggerChannel::GetTriggerCurrent),
        TPutFunction(this, &TCustomTriggerChannel::PutTriggerNext),
        TGetFunction(this, &TCustomTriggerChannel::GetTriggerNext));
    FTrig->SetOnCurrentChangedCalled(
        TNotifySettingMask(this, &TCustomTriggerChannel::CurrentTriggerChangedCalled));
    TChannelTriggerSettings &next = *FTrig->TriggerSettingsObject(TSettingsGroup::sgNext);
    FTriggerItems = std::make_unique<TTriggerItems>(InterfaceItems(), next, "");
    // Stands in for the instrument's category counter when there is no instrument. It starts at
    // 3500, the upper end of the category range that the instrument forwards from channel lists.
    TUICategory ownCounter = 3500;
    FTriggerItems->Register(u"Not used",
                            TriggerHW() ? TriggerHW()->UICategoryTriggerSource() : ownCounter);
    // Has to follow Register, because SetLevelAttributes looks the level items up by name and
    // skips those it does not find.
    if (next.GetNativeSupportsSet().Contains(cht::LevelMode)) {
        SetLevelAttributes();
    }
    FTriggerItems->HookNext({this, &TCustomTriggerChannel::NextTriggerChanged});
}

void TCustomTriggerChannel::InitSubObjects()
{
    // Defaults are written only while the instrument has exactly one user; with a higher count the
    // current trigger settings stay as they are, so a further user does not reset them.
    if (TriggerHW() && TriggerHW()->GetUserCount() == 1) {
        TChannelTriggerSettings &current = *FTrig->TriggerSettingsObject(TSettingsGroup::sgCur);
        // The three writes share one hold, so that they are reported together and not as three
        // separate changes.
        WithHeldChanges(static_cast<IChannelTriggerSettings &>(current), [&] {
            current.SetKind(TTriggerKind::tkRisingEdge);
            current.SetLevel(0.5);
            current.SetHysteresis(0.05);
        });
    }
    // The full mask contains PreTrigger, so the pre-sample count is announced once at start even
    // if no default was written above.
    CurrentTriggerChanged(TSettingMask::All());
    TCustomChannel::InitSubObjects();
}

void TCustomTriggerChannel::CurrentTriggerChangedCalled(TObject * /*sender*/, TSettingMask changes)
{
    // The notification is bound to this non-virtual method; passing it on to the virtual one lets
    // a subclass override the reaction.
    CurrentTriggerChanged(changes);
}

void TCustomTriggerChannel::CurrentTriggerChanged(TSettingMask changes)
{
    if (changes.Contains(cht::PreTrigger)) {
        Changed(ChangePreSamples);
    }
}

// The ratio is stored as a fixed-point number with FixedFineBits fraction bits. A data size of
// 1000 and a stored ratio of 0.2 give 200 samples. A missing trigger, a failed read, a product
// that is not finite or one that FixedFromDouble cannot convert gives 0.
std::int64_t TCustomTriggerChannel::GetPreSamples()
{
    if (!FTrig) {
        return 0;
    }
    std::int64_t stored = 0;
    if (Failed(FTrig->SettingsObject(TSettingsGroup::sgCur)->Get(cht::PreTrigger, stored))) {
        stored = 0;
    }
    const double samples =
        static_cast<double>(GetDataSize()) * FixedToDouble(stored, FixedFineBits);
    return std::isfinite(samples) ? FixedFromDouble(samples, 0).value_or(0) : 0;
}

void TCustomTriggerChannel::Changed(std::uint32_t dwChanges)
{
    TCustomChannel::Changed(dwChanges);
    // The unit is part of the level ranges, so a new unit means setting them again. FTrig is
    // tested because SetLevelRanges reads the level mode from it.
    if ((dwChanges & ChangeUnit) && FTrig) {
        SetLevelRanges();
    }
}

void TCustomTriggerChannel::NextTriggerChanged(TSettingMask changes)
{
    if (changes.Contains(cht::LevelMode)) {
        SetLevelAttributes();
    }
}

void TCustomTriggerChannel::NextSettingsChanged(TSettingMask changes)
{
    TCustomChannel::NextSettingsChanged(changes);
    // The bounds of the next range depend on these channel settings, and the level and hysteresis
    // items are scaled by those bounds.
    if (FTrig && (changes.Contains(channel_index::Coupling) || changes.Contains(channel_index::Range))) {
        SetLevelRanges();
    }
}

// Relative mode shows the stored fraction times 100, so 0.5 appears as 50 percent. In the other
// mode gain, offset and unit depend on the range and are left to SetLevelRanges at the end.
void TCustomTriggerChannel::SetLevelAttributes()
{
    const bool relative = Relative(*FTrig->TriggerSettingsObject(TSettingsGroup::sgNext));
    for (const char *name : {"Level", "Level2"}) {
        auto *item = dynamic_cast<TJxPropertyObject *>(InterfaceItems().InterfaceItemObjectOf(name));
        // An item that was not registered, or is not a property object, is skipped, so a channel
        // without a second level needs no special case.
        if (!item) {
            continue;
        }
        if (relative) {
            item->AddAttributeFloatGain(100, true);
            item->AddAttributeFloatOffset(0, true);
            item->AddAttributeIntDecimalCount(2, true);
            item->AddAttributeUnitPrefixAllowed(false, true);
            item->AddAttributeJxUnit(GlobalUnitText(PercentUnitID), true);
        } else {
            item->AddAttributeIntDecimalCount(3, true);
            item->AddAttributeUnitPrefixAllowed(true, true);
            // Empty lists drop the alternative ranges left over from relative mode; SetLevelRanges
            // writes none for the level items in this mode.
            item->AddAttributeAlternativeRanges({}, {}, {}, true);
        }
    }
    SetLevelRanges();
}

// Maps the stored fractions onto the next range with gain high - low and offset low. For a range
// of -10 to 10 the gain is 20 and the offset -10, so a level of 0.5 shows as 0 and one of 0.75 as
// 5.
void TCustomTriggerChannel::SetLevelRanges()
{
    double low = 0;
    double high = 0;
    // Without known bounds the items keep the attributes they had.
    if (!GetRangeBounds(TSettingsGroup::sgNext, low, high)) {
        return;
    }
    const bool relative = Relative(*FTrig->TriggerSettingsObject(TSettingsGroup::sgNext));
    const WideString unit = GetUnit();
    const double gains[] = {high - low};
    const double lowOffsets[] = {low};
    // A hysteresis is a width and not a position, so its offset is zero: 0.05 of a range from -10
    // to 10 is 1, wherever the level lies.
    const double zeroOffsets[] = {0};
    const WideString units[] = {unit};
    auto &items = InterfaceItems();
    for (const char *name : {"Level", "Level2"}) {
        auto *item = dynamic_cast<TJxPropertyObject *>(items.InterfaceItemObjectOf(name));
        if (!item) {
            continue;
        }
        // In relative mode percent stays the main display and the range values become the
        // alternative; otherwise the range values are the main display.
        if (relative) {
            item->AddAttributeAlternativeRanges(gains, lowOffsets, units, true);
        } else {
            item->AddAttributeFloatGain(high - low, true);
            item->AddAttributeFloatOffset(low, true);
            item->AddAttributeJxUnit(unit, true);
        }
    }
    for (const char *name : {"Hysteresis", "Hysteresis2"}) {
        if (auto *item = dynamic_cast<TJxPropertyObject *>(items.InterfaceItemObjectOf(name))) {
            item->AddAttributeAlternativeRanges(gains, zeroOffsets, units, true);
        }
    }
}

void TCustomTriggerChannel::HoldAllChanges(bool bFireChanging)
{
    TCustomChannel::HoldAllChanges(bFireChanging);
    FTrig->SettingsObject(TSettingsGroup::sgCur)->HoldChanges();
    FTrig->SettingsObject(TSettingsGroup::sgNext)->HoldChanges();
}

void TCustomTriggerChannel::ReleaseAllChanges()
{
    // Releases in the opposite nesting to HoldAllChanges: the trigger settings first, the channel
    // last, so trigger changes are reported while the channel is still held.
    FTrig->SettingsObject(TSettingsGroup::sgCur)->ReleaseChanges();
    FTrig->SettingsObject(TSettingsGroup::sgNext)->ReleaseChanges();
    TCustomChannel::ReleaseAllChanges();
}

void TCustomTriggerChannel::BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    TCustomChannel::BeforeLoad(aIFF, aChunk, dwOptions);
    // Paired with ReleaseAfterLoad in AfterLoad, which lets go of the trigger before the base
    // channel finishes its own load.
    FTrig->HoldForLoad(dwOptions);
}

std::uint32_t
TCustomTriggerChannel::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomChannel::LoadData(aIFF, aChunk, dwOptions);
    // A channel has a trigger but no input or output lists, hence the two nulls. The returned
    // result is that of the base channel alone.
    LoadTriggerAndLists(*FTrig, /*inputs=*/nullptr, /*outputs=*/nullptr, aIFF, aChunk, dwOptions);
    return result;
}

void TCustomTriggerChannel::AfterLoad(TIFFStream *aIFF,
                                      PChunkItem aChunk,
                                      std::uint32_t dwOptions,
                                      std::uint32_t &result)
{
    FTrig->ReleaseAfterLoad(dwOptions);
    TCustomChannel::AfterLoad(aIFF, aChunk, dwOptions, result);
}

std::uint32_t
TCustomTriggerChannel::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomChannel::SaveData(aIFF, aChunk, dwOptions);
    SaveTriggerAndLists(*FTrig, /*inputs=*/nullptr, /*outputs=*/nullptr, aIFF, aChunk, dwOptions);
    return result;
}

void CopyChannelTriggerSettings(IChannelTrigger *source, IChannelTrigger *destination, bool move)
{
    // Identities are compared because two different interface pointers can belong to one object;
    // copying a trigger to itself would be pointless, and with `move` it would switch it off.
    if (!source || !destination || Identity(source) == Identity(destination)) {
        return;
    }
    const TComPtr<IChannel> sourceChannel = Query<IChannel>(source);
    const TComPtr<IChannel> destinationChannel = Query<IChannel>(destination);
    if (!sourceChannel || !destinationChannel) {
        return;
    }
    const std::int32_t sourceNr = sourceChannel->GetChannelNr();
    const std::int32_t destinationNr = destinationChannel->GetChannelNr();
    // The channels may belong to different instruments, so source bits are read from one and
    // destination bits are written to the other.
    const TComPtr<IInstrumentTrigger> sourceInstrument =
        Query<IInstrumentTrigger>(sourceChannel->GetInstrument());
    const TComPtr<IInstrumentTrigger> destinationInstrument =
        Query<IInstrumentTrigger>(destinationChannel->GetInstrument());
    if (!sourceInstrument || !destinationInstrument) {
        return;
    }
    const TComPtr<ISettings> instrumentNext = destinationInstrument->GetNext();
    const TComPtr<ISettings> sourceNext = source->GetNext();
    const TComPtr<ISettings> destinationNext = destination->GetNext();
    instrumentNext->HoldChanges();
    sourceNext->HoldChanges();
    destinationNext->HoldChanges();
    // Released in this order also when a step raises, each object reporting once.
    struct TRelease
    {
        // The struct is declared after the three smart pointers, so it is destroyed before them
        // and its references are still valid when it releases.
        ISettings &First;
        ISettings &Second;
        ISettings &Third;
        ~TRelease()
        {
            First.ReleaseChanges();
            Second.ReleaseChanges();
            Third.ReleaseChanges();
        }
    } release{*sourceNext, *destinationNext, *instrumentNext};

    constexpr TSettingIndex Copied[] = {trigger_input_index::Kind,
                                        cht::Level,
                                        cht::Hysteresis,
                                        cht::ConditionTime,
                                        cht::Level2,
                                        cht::Hysteresis2,
                                        cht::Condition,
                                        cht::Conditions};
    // Values and masks are collected in full before the first Put, so no write can influence what
    // is read. A setting the source cannot deliver is left out, and the destination keeps its own
    // value.
    std::vector<std::pair<TSettingIndex, std::int64_t>> values;
    for (TSettingIndex index : Copied) {
        std::int64_t value = 0;
        if (Succeeded(sourceNext->Get(index, value))) {
            values.emplace_back(index, value);
        }
    }
    std::vector<std::pair<TSettingIndex, std::int64_t>> masks;
    const TComPtr<ISettings> sourceInstrumentNext = sourceInstrument->GetNext();
    // Masking with 63 keeps the shift within the 64 bits of the mask; channel number 2 gives bit
    // value 4.
    const auto sourceBit = std::uint64_t{1} << (sourceNr & 63);
    const auto destinationBit = std::uint64_t{1} << (destinationNr & 63);
    for (TSettingIndex index :
         {instrument_trigger_index::SourceOR, instrument_trigger_index::SourceAND}) {
        std::int64_t from = 0;
        std::int64_t to = 0;
        if (Succeeded(sourceInstrumentNext->Get(index, from))
            && Succeeded(instrumentNext->Get(index, to))) {
            // Carries over one bit and leaves those of other channels alone. Copying channel 0 to
            // channel 2 with `from` 1 and `to` 1 gives 5; with `from` 0 and `to` 5 it gives 1.
            const auto mask = (static_cast<std::uint64_t>(from) & sourceBit)
                                  ? static_cast<std::uint64_t>(to) | destinationBit
                                  : static_cast<std::uint64_t>(to) & ~destinationBit;
            masks.emplace_back(index, static_cast<std::int64_t>(mask));
        }
    }
    for (const auto &[index, value] : values) {
        (void)destinationNext->Put(index, value);
    }
    for (const auto &[index, value] : masks) {
        (void)instrumentNext->Put(index, value);
    }
    // A move is a copy followed by marking the source unused, still inside the hold, so it is
    // reported with the source's release.
    if (move) {
        (void)sourceNext->Put(trigger_input_index::Used, 0);
    }
}

} // namespace kelvara
