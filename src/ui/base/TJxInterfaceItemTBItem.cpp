/*
 * Keeps the caption, hint, check mark and drop-down of a toolbar item in step with the property it
 * is bound to. CreateInterfaceItemTBItem chooses the class and binds it. Binding builds the
 * presets in UpdateSubItems before PropertyBound composes the caption, because the caption reads
 * FIsBool and the check mark that UpdateSubItems sets. Later change events refresh the same state,
 * and a click toggles a Boolean or opens the value dialog. Setters report through Changed, which
 * reaches the observer of the top entry.
 */
#include "ui/base/TJxInterfaceItemTBItem.h"

#include "common/FieldReplace.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "foundation/AttributeAccess.h"
#include "foundation/IJxAction.h"
#include "foundation/IJxAttribute.h"
#include "foundation/IJxProperty.h"
#include "foundation/PropertyDisplayText.h"
#include "foundation/TJxPropertyUIValues.h"
#include "ui/base/PropertyValueEditing.h"

namespace kelvara {

namespace {

// Keys into UITexts for the value part of a Boolean's hint; the caption of a Boolean never shows
// these texts.
constexpr std::uint32_t JXID_BooleanSet = 0x10030E;
constexpr std::uint32_t JXID_BooleanCleared = 0x10034C;

} // namespace

void TJxInterfaceItemTBItem::SetHint(const WideString &value)
{
    if (Replace(FHint, value)) {
        Changed();
    }
}

void TJxInterfaceItemTBItem::SetAllowShrinking(bool value)
{
    if (Replace(FAllowShrinking, value)) {
        Changed();
    }
}

void TJxInterfaceItemTBItem::SetSubmenu()
{
    if (!FSubmenu) {
        FSubmenu = true;
        Changed();
    }
}

void TJxInterfaceItemTBItem::InterfaceItemHiding(TObject *sender)
{
    // With OnEnded set, the inherited handling is skipped altogether: what happens to the item is
    // then up to the owner.
    if (!OnEnded) {
        TJxInterfaceItemMenuItem::InterfaceItemHiding(sender);
        return;
    }
    // The owner frees this item later, so that an item may end from inside its own click.
    std::function<void(TJxInterfaceItemTBItem &)> onEnded = std::move(OnEnded);
    // The callback runs from a local, so it stays alive even if the owner resets OnEnded or frees
    // this item meanwhile. With the member emptied, a second ending takes the branch above instead
    // of telling the owner twice.
    OnEnded = nullptr;
    onEnded(*this);
}

void TJxPropertyTBItem::PropertyBound()
{
    UpdateCaption();
}

void TJxPropertyTBItem::SetShortCaption(bool value)
{
    if (Replace(FShortCaption, value)) {
        UpdateCaption();
    }
}

void TJxPropertyTBItem::SetSeperateLines(bool value)
{
    if (Replace(FSeperateLines, value)) {
        UpdateCaption();
    }
}

void TJxPropertyTBItem::UpdateSubItems()
{
    Clear();
    const TComPtr<IJxProperty> property = GetJxProperty();
    if (!property) {
        return;
    }
    const TJxPropertyUIValues values(property.Get());
    SetChecked(values.Checked());
    SetEnabled(property->GetEnabled() && values.Enabled());
    // UpdateCaption, PropertyChanged and Click all branch on this flag, so it has to be set before
    // the early return for a property without presets.
    FIsBool = values.IsBool();
    if (values.Count() == 0) {
        return;
    }
    // Entries of a set are checked each on their own; any other entries exclude each other.
    const bool exclusive = !PropertyIsSet(property.Get());
    // Each entry is filled while it has no parent, so its setters reach no observer and checking a
    // radio entry unchecks no sibling. The check marks therefore stand exactly as the presets give
    // them.
    for (std::int32_t i = 0; i < values.Count(); ++i) {
        const TJxPropertyUISubValue &preset = values.GetItem(i);
        auto sub = std::make_unique<TJxInterfaceItemTBItemSub>();
        sub->SetCaption(preset.Caption());
        sub->SetRadioItem(exclusive);
        sub->SetChecked(preset.Checked());
        sub->Value = preset.Value();
        sub->OnClick = [this](TJxMenuItemEx &sender) { SubItemClick(sender); };
        Add(std::move(sub));
    }
    // Reached only with at least one preset, so a property that never had any stays a plain
    // button.
    SetSubmenu();
}

void TJxPropertyTBItem::UpdateCaption()
{
    const TComPtr<IJxProperty> property = GetJxProperty();
    if (!property) {
        return;
    }
    TPropertyTBCaptionInput input;
    input.Name = DisplayName.empty() ? property->GetItemDisplayName() : DisplayName;
    input.Unassigned = VarIsEmpty(property->GetValue());
    // For a Boolean the check mark supplies the value, so callers update it before they come here.
    // An assigned value of any other kind is shown by its display text.
    input.IsBool = FIsBool;
    input.Checked = Checked();
    if (!input.Unassigned && !FIsBool) {
        input.DisplayText = GetPropertyDisplayText(property.Get());
    }
    input.ShortCaption = FShortCaption;
    input.SeperateLines = FSeperateLines;
    // The current caption goes in because PropertyTBCaption leaves it untouched for a Boolean; an
    // empty string here would wipe the button's text.
    WideString caption = Caption();
    WideString hint;
    PropertyTBCaption(input, caption, hint);
    SetCaption(caption);
    SetHint(hint);
}

void TJxPropertyTBItem::PropertyChanged(TObject *)
{
    const TComPtr<IJxProperty> property = GetJxProperty();
    if (!property) {
        return;
    }
    if (FIsBool) {
        SetChecked(property->GetValue().AsBoolean());
    } else if (Count() > 0) {
        // PresetOf casts every entry to TJxInterfaceItemMenuItemSub without a check, so nothing
        // else, not even a separator, may be added below this item.
        CheckPresetEntries(property.Get(), *this, PresetOf);
    }
    UpdateCaption();
}

void TJxPropertyTBItem::UnitChanged(TObject *)
{
    // UpdateSubItems does not write the caption, whose value text may depend on the unit, so the
    // caption is refreshed here as well.
    UpdateCaption();
    UpdateSubItems();
}

void TJxPropertyTBItem::Click()
{
    const TComPtr<IJxProperty> property = GetJxProperty();
    if (property && FIsBool) {
        property->SetValue(Variant(!property->GetValue().AsBoolean()));
        // The value is read back after the write, so the check mark shows what the property holds
        // rather than what was asked for.
        const bool value = property->GetValue().AsBoolean();
        SetChecked(value);
        GlobalUsageStatistics().TraceValue(TracePrefix + Utf8ToWide(property->GetItemName()),
                                           property->GetValue().AsBoolean());
    } else if (property && Count() == 0) {
        EditPropertyValue(property.Get());
    }
    // OnClick runs after the property's own handling, and also when no property is bound or the
    // item has presets.
    TJxInterfaceItemTBItem::Click();
}

void PropertyTBCaption(const TPropertyTBCaptionInput &input, WideString &caption, WideString &hint)
{
    // For the name "Width" and the text "5 mm", the caption is "Width: 5 mm", or "5 mm" when
    // short; the hint is "Width: 5 mm" in both cases. Unassigned gives the caption "Width", or "-"
    // when short, and the hint "Width: -". An assigned value with empty text shows as two single
    // quotes, which keeps it apart from an unassigned one.
    WideString value;
    if (input.Unassigned) {
        value = u"-";
        if (!input.IsBool) {
            caption = input.ShortCaption ? value : input.Name;
        }
    } else if (input.IsBool) {
        value = UITexts.GetItem(input.Checked ? JXID_BooleanSet : JXID_BooleanCleared);
    } else if (!input.DisplayText.empty()) {
        value = input.DisplayText;
        const WideString separator = input.SeperateLines ? WideString(u":\n\r") : u": ";
        caption = input.ShortCaption ? value : input.Name + separator + value;
    } else {
        value = u"''";
        caption = input.ShortCaption ? value : input.Name;
    }
    hint = input.Name + u": " + value;
}

std::unique_ptr<TJxInterfaceItemTBItem> CreateInterfaceItemTBItem(IInterface *item)
{
    // An attribute answers the property interface through its property (its controller),
    // so it has to be told apart before the property is asked for.
    if (Supports<IJxAttribute>(item)) {
        return nullptr;
    }
    if (const TComPtr<IJxAction> action = Query<IJxAction>(item)) {
        auto result = std::make_unique<TJxActionTBItem>();
        result->SetJxAction(action.Get());
        return result;
    }
    const TComPtr<IJxProperty> property = Query<IJxProperty>(item);
    if (property && TJxPropertyTBItem::AllowedType(property.Get())) {
        auto result = std::make_unique<TJxPropertyTBItem>();
        result->SetJxProperty(property.Get());
        return result;
    }
    return nullptr;
}

} // namespace kelvara
