/*
 * Adds a trigger, trigger inputs and trigger outputs to a function generator and keeps the inputs'
 * published items in step with their settings. CreateTriggerLists has to run before
 * CreateSubObjects, which walks both lists by count and notes the item paths of the inputs.
 * AfterInitialize then shows each input's present state and connects the change handler. From
 * there a change arrives at TriggerSettingsChanging, which turns the sender into a part number,
 * and ends in TriggerSettingsChanged, which updates that input's items.
 */
#include "generator/model/TCustomTriggerFG.h"

#include "common/TextTable.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "instruments/settings/SettingBit.h"
#include "instruments/trigger/TriggerItems.h"
#include "instruments/trigger/TriggerLists.h"
#include "instruments/trigger/TriggerTexts.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

namespace {

constexpr TUICategory TriggerItemsCategory = 5000;
// The input of one product that has a name of its own.
constexpr std::uint32_t NamedInputProductID = 13;
constexpr std::uint32_t NamedInputID = 0x300200;
constexpr std::uint32_t NamedInputTextID = 0x10043E;

namespace tin = trigger_input_index;

} // namespace

TCustomTriggerFG::TCustomTriggerFG(const WideString &path)
    : TCustomFG(path)
{
}

TCustomTriggerFG::~TCustomTriggerFG()
{
    // The parts go while the base generator is still whole, trigger first. Left to the members'
    // own destruction they would go in the opposite order, outputs first.
    FTrig.reset();
    FTriggerInputs.reset();
    FTriggerOutputs.reset();
}

HRESULT TCustomTriggerFG::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    // The trigger interfaces are those of the owned objects, asked of them so that the
    // reference is taken through them.
    IInterface *owner = nullptr;
    if (iid == ITrigger::IID) {
        owner = FTrig ? FTrig->Self() : nullptr;
    } else if (iid == ITriggerInputs::IID) {
        owner = FTriggerInputs ? FTriggerInputs->Self() : nullptr;
    } else if (iid == ITriggerOutputs::IID) {
        owner = FTriggerOutputs ? FTriggerOutputs->Self() : nullptr;
    } else {
        return TCustomFG::QueryInterface(iid, obj);
    }
    // A part that was not made and a generator being destroyed give the same answer, with the
    // result pointer cleared.
    if (!owner || Destroying()) {
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    return owner->QueryInterface(iid, obj);
}

// A count of 0 leaves its list null: QueryInterface tests the pointer, and the loops run by the
// count and so do not touch a null list. The counts must therefore be set before this call and not
// raised after it.
void TCustomTriggerFG::CreateTriggerLists()
{
    TCustomFG *self = this;
    if (FTriggerInputCount > 0) {
        FTriggerInputs = CreatePartsInputs(Self(),
                                           TGetSupports(self, &TCustomFG::GetNativeSupports),
                                           TGetSupports(self, &TCustomFG::GetNativeSupportsNext),
                                           FChannelCount,
                                           FTriggerInputCount);
    }
    if (FTriggerOutputCount > 0) {
        FTriggerOutputs = CreatePartsOutputs(Self(), FTriggerOutputClass, FTriggerOutputCount);
    }
}

// With FChannelCount 0 and two inputs the upper bound is 0 + 2 - 1 = 1, so -1, 0 and 1 pass and 2
// is refused. Destruction is tested first and wins over a bad index. On success the value is left
// untouched.
HRESULT TCustomTriggerFG::CheckTriggerPart(std::int32_t nIndex, std::int64_t *value) const noexcept
{
    HRESULT result = S_OK;
    if (Destroying()) {
        result = E_ACCESSDENIED;
    } else if (nIndex < -1 || nIndex > FChannelCount + FTriggerInputCount - 1) {
        result = E_INVALIDARG;
    }
    if (result != S_OK && value) {
        *value = 0;
    }
    return result;
}

void TCustomTriggerFG::CreateSubObjects()
{
    TTriggerParts *parts = this;
    FTrig = CreateOwned<TStdGetSetTrigger>(
        Self(),
        TGetSupports(static_cast<TCustomFG *>(this), &TCustomFG::GetNativeSupports),
        TGetSupports(static_cast<TCustomFG *>(this), &TCustomFG::GetNativeSupportsNext),
        TPutFunction(parts, &TTriggerParts::PutTriggerCurrent),
        TGetFunction(parts, &TTriggerParts::GetTriggerCurrent),
        TPutFunction(parts, &TTriggerParts::PutTriggerNext),
        TGetFunction(parts, &TTriggerParts::GetTriggerNext));
    TJxInterfaceItemListObjectForward &items = InterfaceItems();
    // Emptied first so that entry n belongs to input n even if this method runs again;
    // TriggerSettingsChanged relies on that match.
    FInputItems.clear();
    for (std::int32_t n = 0; n < FTriggerInputCount; ++n) {
        TTriggerInput *input = FTriggerInputs->GetInputObject(n);
        // Product and identifier must both match for the special name. Either way the English text
        // is used, as the name becomes part of the item path.
        const WideString name = FProductID == NamedInputProductID && input->GetID() == NamedInputID
                                    ? EnglishTexts.GetItem(NamedInputTextID)
                                    : TriggerInputName(input->GetID(), {}, /*english=*/true);
        TInputItems names{
            BuildInterfaceItemPath("Used", {Variant(TriggerInputItemsTextID), Variant(name)}),
            BuildInterfaceItemPath("Kind", {Variant(TriggerInputItemsTextID), Variant(name)})};
        TCachedSettings *settings = input->SettingsObject(TSettingsGroup::sgCur);
        // An input whose kind can be set gets two items with general texts. Otherwise Used alone
        // is registered and carries the input's own name. The choice rests on native support, not
        // on what can be set at the moment.
        if ((settings->GetNativeSupportsSet().Bits() & SettingBit(tin::Kind)) != 0) {
            items.RegisterInterfaceItem(
                settings, names.Used, TriggerItemOnTextID, TriggerItemsCategory);
            items.RegisterInterfaceItem(
                settings, names.Kind, TriggerItemKindTextID, TriggerItemsCategory);
        } else {
            items.RegisterInterfaceItem(settings, names.Used, name, TriggerItemsCategory);
        }
        FInputItems.push_back(std::move(names));
    }
    for (std::int32_t n = 0; n < FTriggerOutputCount; ++n) {
        TCustomTriggerOutput *output = FTriggerOutputs->GetOutputObject(n);
        const WideString name = TriggerOutputName(output->GetID(), {}, /*english=*/true);
        const Variant base(TriggerOutputItemsTextID);
        items.RegisterInterfaceItem(output,
                                    BuildInterfaceItemPath("Enabled", {base, Variant(name)}),
                                    TriggerItemOnTextID,
                                    TriggerItemsCategory);
        items.RegisterInterfaceItem(output,
                                    BuildInterfaceItemPath("Event", {base, Variant(name)}),
                                    TriggerItemKindTextID,
                                    TriggerItemsCategory);
    }
    TCustomFG::CreateSubObjects();
}

void TCustomTriggerFG::InitSubObjects()
{
    // The defaults are written only while the user count is exactly 1; with any other count the
    // current trigger settings stay as they are.
    if (GetUserCount() == 1) {
        TCachedSettings &current = *FTrig->SettingsObject(TSettingsGroup::sgCur);
        current.HoldChanges();
        // Time-out 0.1 s, no trigger sources.
        (void)current.Put(TSettingIndex::si5, 429496730);
        (void)current.Put(TSettingIndex::si6, 0);
        (void)current.Put(TSettingIndex::si7, 0);
        current.ReleaseChanges();
    }
    TCustomFG::InitSubObjects();
}

void TCustomTriggerFG::AfterInitialize()
{
    FTrig->SettingsObject(TSettingsGroup::sgCur)
        ->SetOnChanging(TNotifyEvent(this, &TCustomTriggerFG::TriggerSettingsChanging));
    for (std::int32_t n = 0; n < FTriggerInputCount; ++n) {
        // Called directly with every bit set, because the items need their first visible and
        // enabled state before any change is reported.
        TriggerSettingsChanged(FChannelCount + n, TSettingMask::All());
        FTriggerInputs->GetInputObject(n)->SettingsObject(TSettingsGroup::sgCur)->SetOnChanging(
            TNotifyEvent(this, &TCustomTriggerFG::TriggerSettingsChanging));
    }
    TCustomFG::AfterInitialize();
}

void TCustomTriggerFG::TriggerSettingsChanging(TObject *sender)
{
    // The sender is recognised by comparing pointers. Part -1 has no items here, but an override
    // of TriggerSettingsChanged receives it too.
    TCachedSettings *own = FTrig->SettingsObject(TSettingsGroup::sgCur);
    if (own == sender) {
        TriggerSettingsChanged(-1, own->PendingChanges());
        return;
    }
    for (std::int32_t n = 0; n < FTriggerInputCount; ++n) {
        TCachedSettings *settings =
            FTriggerInputs->GetInputObject(n)->SettingsObject(TSettingsGroup::sgCur);
        if (settings == sender) {
            TriggerSettingsChanged(FChannelCount + n, settings->PendingChanges());
            return;
        }
    }
}

void TCustomTriggerFG::TriggerSettingsChanged(std::int32_t nIndex, TSettingMask changes)
{
    const std::int32_t position = nIndex - FChannelCount;
    // Turns away -1 and channels, which give negative positions, and inputs whose paths are not
    // stored yet, as the list is empty before CreateSubObjects.
    if (position < 0 || position >= static_cast<std::int32_t>(FInputItems.size())) {
        return;
    }
    const TInputItems &names = FInputItems[static_cast<std::size_t>(position)];
    TCachedSettings *settings =
        FTriggerInputs->GetInputObject(position)->SettingsObject(TSettingsGroup::sgCur);
    TJxInterfaceItemListObjectForward &items = InterfaceItems();
    const std::uint64_t m = changes.Bits();
    // Bit 0 has the readable settings looked up again; an item that cannot be read is hidden.
    if (m & 1) {
        const std::uint64_t canRead = settings->GetSupportsGet().Bits();
        items.SetVisible(names.Used, (canRead & SettingBit(tin::Used)) != 0);
        items.SetVisible(names.Kind, (canRead & SettingBit(tin::Kind)) != 0);
    }
    // Bit 1 does the same for the writable settings; an item that cannot be written is disabled,
    // not hidden.
    if (m & 2) {
        const std::uint64_t canWrite = settings->GetSupportsSet().Bits();
        items.SetEnabled(names.Used, (canWrite & SettingBit(tin::Used)) != 0);
        items.SetEnabled(names.Kind, (canWrite & SettingBit(tin::Kind)) != 0);
    }
    if (m & SettingBit(tin::Used)) {
        items.Changed(names.Used);
    }
    if (m & SettingBit(tin::Kind)) {
        items.Changed(names.Kind);
    }
}

std::uint32_t
TCustomTriggerFG::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomFG::LoadData(aIFF, aChunk, dwOptions);
    // Runs after the base data, in the same order as SaveData. A list that was not made is passed
    // as null, and the result returned is that of the base data alone.
    LoadTriggerAndLists(
        *FTrig, FTriggerInputs.get(), FTriggerOutputs.get(), aIFF, aChunk, dwOptions);
    return result;
}

std::uint32_t
TCustomTriggerFG::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomFG::SaveData(aIFF, aChunk, dwOptions);
    SaveTriggerAndLists(
        *FTrig, FTriggerInputs.get(), FTriggerOutputs.get(), aIFF, aChunk, dwOptions);
    return result;
}

} // namespace kelvara
