/*
 * Keeps an action in step with one interface item and passes its execution on to that item.
 * Binding runs the chain of CheckInterfaceItem overrides, then hands the item to FBinding, whose
 * notifications drive the enabled and visible state and the end of the action. Property actions
 * add a sink that calls PropertyChanged to set the check mark. The value actions share one Execute
 * and differ only in what they accept, write and show as checked.
 */
#include "ui/base/TJxInterfaceItemAction.h"

#include "foundation/IJxAction.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxChangedEventSinkSingle.h"
#include "platform/rtl/Variant.h"
#include "ui/base/ItemActionRules.h"
#include "ui/base/QtTexts.h"

namespace kelvara {

// A pointer to a virtual member calls the override, so for a property action the hiding event
// reaches TJxPropertyAction::InterfaceItemHiding first.
TJxInterfaceItemAction::TJxInterfaceItemAction(QObject *owner)
    : TJXAction(owner)
    , FBinding(TNotifyEvent(this, &TJxInterfaceItemAction::InterfaceItemHiding),
               TNotifyBool(this, &TJxInterfaceItemAction::InterfaceItemEnabledChanged),
               TNotifyBool(this, &TJxInterfaceItemAction::InterfaceItemVisibleChanged))
{}

TJxInterfaceItemAction::~TJxInterfaceItemAction() = default;

TComPtr<IJxInterfaceItem> TJxInterfaceItemAction::GetJxInterfaceItem() const
{
    return Query<IJxInterfaceItem>(FBinding.IFace());
}

void TJxInterfaceItemAction::CheckInterfaceItem(IJxInterfaceItem *) {}

void TJxInterfaceItemAction::SetJxInterfaceItem(IJxInterfaceItem *value)
{
    // The check must come before SetIFace: a refusal raises here and leaves the former item and
    // caption in place.
    CheckInterfaceItem(value);
    FBinding.SetIFace(value);
    if (value) {
        // The events report later changes only, so the present state is copied once by hand.
        setText(ToQString(value->GetItemDisplayName()));
        setEnabled(value->GetEnabled());
        setVisible(value->GetVisible());
    } else {
        setText(QString());
    }
}

void TJxInterfaceItemAction::InterfaceItemEnabledChanged(TObject *, bool newState)
{
    setEnabled(newState);
}

void TJxInterfaceItemAction::InterfaceItemVisibleChanged(TObject *, bool newState)
{
    setVisible(newState);
}

void TJxInterfaceItemAction::InterfaceItemHiding(TObject *)
{
    FBinding.StopEvents();
    setVisible(false);
    deleteLater();
}

TJxPropertyAction::TJxPropertyAction(QObject *owner)
    : TJxInterfaceItemAction(owner)
    , FChangedEventSink(std::make_unique<TJxChangedEventSinkSingle>())
{
    FChangedEventSink->SetOnChanged(TNotifyEvent(this, &TJxPropertyAction::PropertyChanged));
}

// Defined here because the unique_ptr needs the complete sink type, which the header only
// declares.
TJxPropertyAction::~TJxPropertyAction() = default;

TComPtr<IJxProperty> TJxPropertyAction::GetJxProperty() const
{
    return Query<IJxProperty>(GetJxInterfaceItem().Get());
}

void TJxPropertyAction::SetJxProperty(IJxProperty *value)
{
    SetJxInterfaceItem(value);
}

void TJxPropertyAction::CheckInterfaceItem(IJxInterfaceItem *value)
{
    TJxInterfaceItemAction::CheckInterfaceItem(value);
    if (!IsPropertyItem(value)) {
        // ClassName is virtual, so the text names the concrete class even when this parent check
        // refuses: an enum action gives "TJxPropertyActionEnumItem only supports properties!".
        RefuseInterfaceItem(ClassName(), " only supports properties!");
    }
}

void TJxPropertyAction::SetJxInterfaceItem(IJxInterfaceItem *value)
{
    TJxInterfaceItemAction::SetJxInterfaceItem(value);
    if (IsPropertyItem(value)) {
        FChangedEventSink->Connect(value);
        // Sets the first check mark through the subclass override. That override may use FValue,
        // which is why CreateForValue stores it before binding.
        PropertyChanged(FChangedEventSink.get());
    }
}

void TJxPropertyAction::InterfaceItemHiding(TObject *sender)
{
    FChangedEventSink->Disconnect();
    TJxInterfaceItemAction::InterfaceItemHiding(sender);
}

void TJxPropertyAction::PropertyChanged(TObject *) {}

namespace {

// The bound property's type.
const TTypeInfo *KindOf(IJxInterfaceItem *value)
{
    // Needs a property item, as the query result is used untested; call it after the property
    // check has passed.
    return Query<IJxProperty>(value)->GetKind();
}

} // namespace

TJxPropertyActionBoolean::TJxPropertyActionBoolean(QObject *owner)
    : TJxPropertyAction(owner)
{
    setCheckable(true);
}

void TJxPropertyActionBoolean::CheckInterfaceItem(IJxInterfaceItem *value)
{
    TJxPropertyAction::CheckInterfaceItem(value);
    if (!IsBooleanType(KindOf(value))) {
        RefuseInterfaceItem(ClassName(), " only supports Boolean properties!");
    }
}

bool TJxPropertyActionBoolean::Execute()
{
    if (isEnabled()) {
        const TComPtr<IJxProperty> property = GetJxProperty();
        // The value is read back after writing, so the mark shows what the property holds now, not
        // what was asked for.
        property->SetValue(Variant(!property->GetValue().AsBoolean()));
        setChecked(property->GetValue().AsBoolean());
    }
    return true;
}

void TJxPropertyActionBoolean::PropertyChanged(TObject *)
{
    if (const TComPtr<IJxProperty> property = GetJxProperty()) {
        setChecked(OrdinalOfValue(property->GetValue()) != 0);
    }
}

TJxPropertyValueAction::TJxPropertyValueAction(QObject *owner)
    : TJxPropertyAction(owner)
{
    setCheckable(true);
}

void TJxPropertyValueAction::SetJxInterfaceItem(IJxInterfaceItem *value)
{
    TJxPropertyAction::SetJxInterfaceItem(value);
    // Replaces the item's display name, which the base class has just set as caption.
    setText(ToQString(ValueActionCaption(KindOf(value), FValue)));
}

bool TJxPropertyValueAction::Execute()
{
    if (isEnabled()) {
        const TComPtr<IJxProperty> property = GetJxProperty();
        property->SetValue(ExecutedValue(OrdinalOfValue(property->GetValue())));
        setChecked(IsCheckedFor(OrdinalOfValue(property->GetValue())));
    }
    return true;
}

void TJxPropertyValueAction::PropertyChanged(TObject *)
{
    if (const TComPtr<IJxProperty> property = GetJxProperty()) {
        setChecked(IsCheckedFor(OrdinalOfValue(property->GetValue())));
    }
}

void TJxPropertyActionEnumItem::CheckInterfaceItem(IJxInterfaceItem *value)
{
    TJxPropertyValueAction::CheckInterfaceItem(value);
    if (!IsEnumerationType(KindOf(value))) {
        RefuseInterfaceItem(ClassName(), " only supports enumeration properties!");
    }
}

Variant TJxPropertyActionEnumItem::ExecutedValue(std::uint32_t current) const
{
    // With ZeroIsOff and FValue 2, executing at 2 writes 0 and the mark goes; executing at 1
    // writes 2.
    return Variant(EnumItemTarget(current, FValue, ZeroIsOff));
}

bool TJxPropertyActionEnumItem::IsCheckedFor(std::uint32_t current) const
{
    return current == FValue;
}

void TJxPropertyActionSetItem::CheckInterfaceItem(IJxInterfaceItem *value)
{
    TJxPropertyValueAction::CheckInterfaceItem(value);
    if (!IsSetType(KindOf(value))) {
        RefuseInterfaceItem(ClassName(), " only supports set properties!");
    }
}

Variant TJxPropertyActionSetItem::ExecutedValue(std::uint32_t current) const
{
    // With FValue 6 (members 1 and 2), a set of 4 becomes 0, while a set of 1 becomes 7.
    return Variant(SetItemToggled(static_cast<std::int32_t>(current), FValue));
}

bool TJxPropertyActionSetItem::IsCheckedFor(std::uint32_t current) const
{
    return SetItemChecked(current, FValue);
}

TComPtr<IJxAction> TJxActionAction::GetJxAction() const
{
    return Query<IJxAction>(GetJxInterfaceItem().Get());
}

void TJxActionAction::SetJxAction(IJxAction *value)
{
    SetJxInterfaceItem(value);
}

void TJxActionAction::CheckInterfaceItem(IJxInterfaceItem *value)
{
    TJxInterfaceItemAction::CheckInterfaceItem(value);
    if (!IsActionItem(value)) {
        RefuseInterfaceItem(ClassName(), " only supports actions!");
    }
}

// Has no isEnabled test, unlike the property actions, because the item checks that itself. Without
// a bound action nothing runs and the result is still true.
bool TJxActionAction::Execute()
{
    // The item is held for the call: it may end inside it, and the action goes only later.
    if (const TComPtr<IJxAction> action = GetJxAction()) {
        action->Execute();
    }
    return true;
}

} // namespace kelvara
