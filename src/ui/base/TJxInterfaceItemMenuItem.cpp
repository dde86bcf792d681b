/*
 * Builds menu entries from interface items and keeps them in step with those items.
 * FillMenuFromInterfaceItems sorts the items into a tree and skips outer levels that hold a single
 * group; the tree is then walked recursively, giving an entry for each supported item and a
 * submenu for each group that is not empty. An entry copies its item's state when bound and
 * follows it through FBinding. Property entries take their sub-entries from TJxPropertyUIValues, a
 * click writes the property, and CheckPresetEntries derives the marks from its value. Clicks that
 * change a value are also reported to the usage statistics.
 */
#include "ui/base/TJxInterfaceItemMenuItem.h"

#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "foundation/AttributeAccess.h"
#include "foundation/IJxAction.h"
#include "foundation/IJxAttribute.h"
#include "foundation/IJxProperty.h"
#include "foundation/InterfaceItemListRoutines.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/PropertyDisplayText.h"
#include "foundation/TJxChangedEventSinkSingle.h"
#include "foundation/TJxInterfaceItemList.h"
#include "foundation/TJxPropertyUIValues.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/base/ItemActionRules.h"
#include "ui/base/PropertyValueEditing.h"

namespace kelvara {

namespace {

// Only an item of exactly this category becomes the default entry of its menu.
constexpr TUICategory DefaultCategory = 10000;

WideString ItemTraceName(const WideString &prefix, IJxInterfaceItem *item)
{
    // Uses the item's name, not the display name shown in the menu.
    return prefix + Utf8ToWide(item->GetItemName());
}

} // namespace

TJxInterfaceItemMenuItem::TJxInterfaceItemMenuItem()
    : FBinding(TNotifyEvent(this, &TJxInterfaceItemMenuItem::InterfaceItemHiding),
               TNotifyBool(this, &TJxInterfaceItemMenuItem::InterfaceItemEnabledChanged),
               TNotifyBool(this, &TJxInterfaceItemMenuItem::InterfaceItemVisibleChanged))
{}

TJxInterfaceItemMenuItem::~TJxInterfaceItemMenuItem() = default;

TComPtr<IJxInterfaceItem> TJxInterfaceItemMenuItem::GetJxInterfaceItem() const
{
    return Query<IJxInterfaceItem>(FBinding.IFace());
}

// Makes no type check; CreateInterfaceItemMenuItem picks the fitting class beforehand. Nil empties
// the caption and keeps the enabled, visible and default state.
void TJxInterfaceItemMenuItem::SetJxInterfaceItem(IJxInterfaceItem *value)
{
    FBinding.SetIFace(value);
    if (value) {
        SetCaption(value->GetItemDisplayName());
        SetEnabled(value->GetEnabled());
        SetVisible(value->GetVisible());
        SetDefault(value->GetCategory() == DefaultCategory);
    } else {
        SetCaption(WideString());
    }
}

void TJxInterfaceItemMenuItem::InterfaceItemHiding(TObject *)
{
    // Notifications stop first, so the ending item no longer changes an entry that is only waiting
    // to go.
    FBinding.StopEvents();
    EndLater();
}

void TJxInterfaceItemMenuItem::InterfaceItemEnabledChanged(TObject *, bool newState)
{
    SetEnabled(newState);
}

void TJxInterfaceItemMenuItem::InterfaceItemVisibleChanged(TObject *, bool newState)
{
    SetVisible(newState);
}

TPropertyItemSinks::TPropertyItemSinks(const TNotifyEvent &onValue,
                                       const TNotifyEvent &onUnit,
                                       const TNotifyEvent &onPresets)
    : FValue(std::make_unique<TJxChangedEventSinkSingle>())
    , FUnit(std::make_unique<TJxChangedEventSinkSingle>())
    , FPresets(std::make_unique<TJxChangedEventSinkSingle>())
{
    FValue->SetOnChanged(onValue);
    FUnit->SetOnChanged(onUnit);
    FPresets->SetOnChanged(onPresets);
}

TPropertyItemSinks::~TPropertyItemSinks()
{
    Disconnect();
}

void TPropertyItemSinks::Connect(IJxProperty *property)
{
    // The value must be connectable, whereas the two attributes are optional and go through the
    // tolerant path.
    FValue->Connect(property);
    TryConnectAttribute(*FUnit, property, "Unit");
    TryConnectAttribute(*FPresets, property, "s");
}

void TPropertyItemSinks::Disconnect() noexcept
{
    FValue->Disconnect();
    FUnit->Disconnect();
    FPresets->Disconnect();
}

Variant ShowPresetEntry(TJxMenuItemEx &entry, const TJxPropertyUISubValue &preset)
{
    // A right-aligned caption gets a blank and \b in front, so "5 mm" becomes " \b5 mm";
    // PropertyChanged puts the same mark before the value text.
    entry.SetCaption(preset.Alignment() == TAlignment::taRightJustify ? u" \b" + preset.Caption()
                                                                      : preset.Caption());
    entry.SetRadioItem(preset.RadioItem());
    entry.SetChecked(preset.Checked());
    entry.SetIsBreak(preset.IsBreak());
    // The value is returned, not stored, so the caller keeps it in whatever entry class it uses.
    return preset.Value();
}

void TJxPropertyMenuItem::UpdateSubItems()
{
    // Clearing comes before the property test, so an unbound entry loses its old sub-entries too.
    Clear();
    const TComPtr<IJxProperty> property = GetJxProperty();
    if (!property) {
        return;
    }
    const TJxPropertyUIValues values(property.Get());
    SetCaption(values.Caption());
    SetChecked(values.Checked());
    // Both the item and its presentation values must allow it.
    SetEnabled(property->GetEnabled() && values.Enabled());
    // Click and PropertyChanged choose their branch by this flag, so it has to be refreshed
    // together with the sub-entries.
    FIsBool = values.IsBool();
    for (std::int32_t i = 0; i < values.Count(); ++i) {
        const TJxPropertyUISubValue &preset = values.GetItem(i);
        auto sub = std::make_unique<TJxInterfaceItemMenuItemSub>();
        sub->Value = ShowPresetEntry(*sub, preset);
        // The sub-entry calls back into this item, which takes ownership of it in Add.
        sub->OnClick = [this](TJxMenuItemEx &sender) { SubItemClick(sender); };
        Add(std::move(sub));
    }
}

// A Boolean is toggled, a property without sub-entries opens its editor, and one with sub-entries
// leaves the choice to them. The inherited Click runs last in each case.
void TJxPropertyMenuItem::Click()
{
    const TComPtr<IJxProperty> property = GetJxProperty();
    if (property && FIsBool) {
        TTracePrefixScope scope(u"PropertyMenuItem.Click");
        const bool value = !property->GetValue().AsBoolean();
        property->SetValue(Variant(value));
        SetChecked(value);
        GlobalUsageStatistics().TraceValue(ItemTraceName(TracePrefix, property.Get()), value);
    } else if (property && Count() == 0) {
        EditPropertyValue(property.Get());
    }
    TJxMenuItemEx::Click();
}

// A Boolean changes only its mark. Others get a new caption from name and value, such as
// "Width\b(5 mm)", or the bare name when the value text is empty.
void TJxPropertyMenuItem::PropertyChanged(TObject *)
{
    const TComPtr<IJxProperty> property = GetJxProperty();
    if (!property) {
        return;
    }
    if (FIsBool) {
        SetChecked(property->GetValue().AsBoolean());
        return;
    }
    const WideString text = GetPropertyDisplayText(property.Get());
    WideString caption = GetInterfaceItemDisplayName(property.Get());
    if (!text.empty()) {
        caption += u"\b(" + text + u")";
    }
    SetCaption(caption);
    if (Count() > 0) {
        CheckPresetEntries(property.Get(), *this, PresetOf);
    }
}

// When the attribute is missing the sink is left untouched, so call Disconnect before moving a
// sink to another property or it keeps its former link.
void TryConnectAttribute(TJxChangedEventSinkSingle &sink,
                         IJxProperty *property,
                         std::string_view name)
{
    // A missing attribute, or a constant one without change events, is no error.
    if (const TComPtr<IJxAttribute> attribute = FindAttribute(property, name)) {
        static_cast<void>(sink.TryConnect(attribute.Get()));
    }
}

// An empty property value clears every mark, a set marks each member it holds, and other kinds
// look for the preset equal to the value. `valueOf` must return a reference to a value that
// outlives the call, such as one stored in the entry.
void CheckPresetEntries(IJxProperty *property,
                        TJxMenuItemEx &parent,
                        const std::function<const Variant &(TJxMenuItemEx &)> &valueOf)
{
    const Variant value = property->GetValue();
    if (VarIsEmpty(value)) {
        for (std::int32_t i = 0; i < parent.Count(); ++i) {
            parent.Items(i).SetChecked(false);
        }
    } else if (PropertyIsSet(property)) {
        const std::uint32_t image = OrdinalOfValue(value);
        for (std::int32_t i = 0; i < parent.Count(); ++i) {
            const Variant &ordinal = valueOf(parent.Items(i));
            // The emptiness test must stay in front, since an entry without a value has no ordinal
            // to ask for.
            parent.Items(i).SetChecked(!VarIsEmpty(ordinal)
                                       && SetImageHolds(image, ordinal.AsInteger()));
        }
    } else {
        for (std::int32_t i = 0; i < parent.Count(); ++i) {
            TJxMenuItemEx &entry = parent.Items(i);
            const Variant &preset = valueOf(entry);
            if (VariantValuesMatch(value, preset)) {
                entry.SetChecked(true);
                break;
            }
            // An entry without a value stands for a free choice (clicking it opens the editor), so
            // it is marked when reached before a matching preset.
            if (VarIsEmpty(preset)) {
                entry.SetChecked(true);
            }
        }
    }
}

void ExecuteActionTraced(IJxAction *action, const WideString &tracePrefix)
{
    // The name is taken before the action runs, so the record does not depend on the item's state
    // afterwards. If Execute raises, nothing is recorded.
    const WideString traceName = ItemTraceName(tracePrefix, action);
    action->Execute();
    GlobalUsageStatistics().Trace(traceName);
}

// `checked` is the entry's mark before the click and matters only for sets, where a marked member
// is cleared. An empty value opens the editor, but only for a property that is neither an
// enumeration nor a set.
void ClickPresetEntry(IJxProperty *property,
                      const WideString &tracePrefix,
                      const Variant &value,
                      bool checked)
{
    const WideString name = ItemTraceName(tracePrefix, property);
    if (PropertyIsEnumeration(property)) {
        property->SetValue(value);
        GlobalUsageStatistics().TraceValue(name, value);
    } else if (PropertyIsSet(property)) {
        if (ToggleSetMember(property, value, checked)) {
            GlobalUsageStatistics().TraceAction(name + (checked ? u".ClearBit" : u".SetBit"),
                                                value);
        }
    } else if (VarIsEmpty(value)) {
        TTracePrefixScope scope(tracePrefix);
        EditPropertyValue(property);
    } else {
        property->SetValue(value);
        GlobalUsageStatistics().TraceValue(name, value);
    }
}

// Changes one bit of the present value and keeps the others: from 5, unchecked member 1 gives 7
// and checked member 2 gives 1. The direction comes from `checked`, not from the bit itself.
bool ToggleSetMember(IJxProperty *property, const Variant &ordinal, bool checked)
{
    const std::int32_t member = ordinal.AsInteger();
    // A shift by 32 or more, or by a negative count, is undefined, so such members are refused and
    // nothing is written.
    if (member < 0 || member >= 32) {
        return false;
    }
    const std::uint32_t bit = std::uint32_t{1} << member;
    const std::uint32_t image = OrdinalOfValue(property->GetValue());
    const std::uint32_t result = checked ? image & ~bit : image | bit;
    // Member 31 makes the stored integer negative; the bits stay the same.
    property->SetValue(Variant(static_cast<std::int32_t>(result)));
    return true;
}

// Actions are tested first, so an item that is both gets an action entry. Null means that the item
// has no menu form, and the caller skips it.
std::unique_ptr<TJxInterfaceItemMenuItem> CreateInterfaceItemMenuItem(IInterface *item,
                                                                      const WideString &tracePrefix)
{
    if (const TComPtr<IJxAction> action = Query<IJxAction>(item)) {
        auto entry = std::make_unique<TJxActionMenuItem>();
        entry->SetJxAction(action.Get());
        return entry;
    }
    const TComPtr<IJxProperty> property = Query<IJxProperty>(item);
    if (property && TJxPropertyMenuItem::AllowedType(property.Get())) {
        auto entry = std::make_unique<TJxPropertyMenuItem>();
        entry->SetJxProperty(property.Get());
        entry->TracePrefix = tracePrefix;
        return entry;
    }
    return nullptr;
}

namespace {

// Puts a separator before an entry of category `category` when the one before it lies in
// another thousand (categories less one); `last` is -1 before the first entry.
void AddGroupSeparator(TJxMenuItemEx &menu, std::int32_t &last, TUICategory category)
{
    // Categories 1 to 1000 form one group and 1001 starts the next: (1000 - 1) / 1000 is 0, (1001
    // - 1) / 1000 is 1.
    if (last != -1 && (category - 1) / 1000 != (last - 1) / 1000) {
        menu.AddSeparator();
    }
    last = category;
}

WideString GroupCaption(TJxInterfaceItemList &group, std::int32_t level)
{
    const std::string part = GetFirstItemPathPart(group, level);
    std::int64_t id = 0;
    const WideString text = Utf8ToWide(part);
    // A path part that is a number is looked up as a text id; anything else is the caption itself.
    if (!text.empty() && TryStrToInt64(text, id)) {
        return UITexts.GetItem(static_cast<std::uint32_t>(id));
    }
    return text;
}

} // namespace

// Returns whether any added entry is enabled, which the recursive call uses to disable a submenu
// with nothing to choose.
bool FillMenuFromInterfaceItemTree(TJxInterfaceItemList &list,
                                   TJxMenuItemEx &menu,
                                   std::int32_t level,
                                   const WideString &tracePrefix)
{
    bool anyEnabled = false;
    std::int32_t last = -1;
    // Runs from the last item to the first, so the menu shows the list in reverse order.
    for (std::int32_t i = list.GetCount() - 1; i >= 0; --i) {
        IInterface *entry = list.Get(i).Get();
        const TComPtr<IJxInterfaceItemList> nested = Query<IJxInterfaceItemList>(entry);
        auto *group = dynamic_cast<TJxInterfaceItemList *>(nested.Get());
        if (!group) {
            std::unique_ptr<TJxInterfaceItemMenuItem> item =
                CreateInterfaceItemMenuItem(entry, tracePrefix);
            // Skipped before the separator step, so an item without an entry neither adds a
            // separator nor changes `last`.
            if (!item) {
                continue;
            }
            AddGroupSeparator(menu, last, Query<IJxInterfaceItem>(entry)->GetCategory());
            // Add must stay on the left of ||; the other way round, no entry would be added after
            // the first enabled one.
            anyEnabled = menu.Add(std::move(item)).Enabled() || anyEnabled;
            continue;
        }
        auto sub = std::make_unique<TJxMenuItemEx>();
        sub->SetCaption(GroupCaption(*group, level));
        // The submenu is filled before it is added, so its enabled state is known and an empty one
        // can be dropped.
        sub->SetEnabled(FillMenuFromInterfaceItemTree(*group, *sub, level + 1, WideString()));
        if (sub->Count() == 0) {
            continue;
        }
        AddGroupSeparator(menu, last, GetAverageCategory(*group));
        anyEnabled = menu.Add(std::move(sub)).Enabled() || anyEnabled;
    }
    return anyEnabled;
}

// `levels` limits how many single-group levels are skipped. With 2 and a tree of one group holding
// three items, one level is skipped, n ends at 1 and filling starts at level 1.
void FillMenuFromInterfaceItems(IJxInterfaceItemList *items,
                                TJxMenuItemEx &menu,
                                std::int32_t levels,
                                const WideString &tracePrefix)
{
    TComPtr<TJxInterfaceItemList> tree = CreateInterfaceItemTree(items);
    if (!tree) {
        return;
    }
    std::int32_t n = levels;
    while (n > 0 && tree->GetCount() == 1) {
        const TComPtr<IJxInterfaceItemList> nested =
            Query<IJxInterfaceItemList>(tree->Get(0).Get());
        auto *group = dynamic_cast<TJxInterfaceItemList *>(nested.Get());
        // A single plain item ends the descent, so that it still gets its entry.
        if (!group) {
            break;
        }
        // `nested` keeps the group alive while the assignment lets go of the tree that held it.
        tree = TComPtr<TJxInterfaceItemList>(group);
        --n;
    }
    // The number of skipped levels is the starting level, so GroupCaption reads the right part of
    // the item paths.
    FillMenuFromInterfaceItemTree(*tree, menu, levels - n, tracePrefix);
}

} // namespace kelvara
