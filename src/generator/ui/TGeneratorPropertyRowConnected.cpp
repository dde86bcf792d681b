/*
 * Ties a display row to one property item in both directions. SetTpProperty points the weak
 * reference and both event sinks at the item and fills the row; after that, change events arrive
 * in ItemChanged, which reads the item again through UpdateFromProperty. In the other direction
 * the digit display asks ValueIsInRange about a value and hands a requested one to
 * ValueUpdateRequest, which writes it to the item. The handlers look the item up through the
 * reference on each call and do nothing when it is gone.
 */
#include "generator/ui/TGeneratorPropertyRowConnected.h"

#include "display/meters/ui/TUpDownSegmentDisplay.h"
#include "foundation/AttributeAccess.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxChangedEventSinkMulti.h"
#include "foundation/TJxInterfaceItemEventsSinkSingle.h"
#include "foundation/TObjectRef.h"
#include "generator/display/GeneratorDisplayRules.h"
#include "ui/base/PropertyValueEditing.h"

#include <algorithm>

namespace kelvara {

TGeneratorPropertyRowConnected::TGeneratorPropertyRowConnected(QWidget *parent)
    : TGeneratorPropertyRow(parent)
    , FPropertyRef(new TObjectRef())
    , FPropertyEventsSink(std::make_unique<TJxInterfaceItemEventsSinkSingle>())
    , FChangedEventSink(std::make_unique<TJxChangedEventSinkMulti>())
{
    // The handlers are bound to this row, so the sinks and the reference must not outlive it; the
    // destructor ends all three.
    FPropertyRef->OnObjectHiding = TNotifyEvent(this, &TGeneratorPropertyRowConnected::ItemHiding);
    FPropertyEventsSink->OnInterfaceItemEnabledChanged =
        TNotifyBool(this, &TGeneratorPropertyRowConnected::ItemEnabledChanged);
    FPropertyEventsSink->OnInterfaceItemVisibleChanged =
        TNotifyBool(this, &TGeneratorPropertyRowConnected::ItemVisibleChanged);
    FChangedEventSink->SetOnChanged(
        TNotifyIUnknown(this, &TGeneratorPropertyRowConnected::ItemChanged));
    Display().OnValueUpdateRequest =
        TNotifyDouble(this, &TGeneratorPropertyRowConnected::ValueUpdateRequest);
    Display().OnValueIsInRange =
        TNotifyDoubleModifyBoolean(this, &TGeneratorPropertyRowConnected::ValueIsInRange);
}

TGeneratorPropertyRowConnected::~TGeneratorPropertyRowConnected()
{
    // Both sinks go before the reference, because their handlers still reach the item through
    // FPropertyRef.
    FChangedEventSink.reset();
    FPropertyEventsSink.reset();
    // A plain pointer made in the constructor, so it has to be freed by hand.
    FPropertyRef->Free();
}

IJxProperty *TGeneratorPropertyRowConnected::TpProperty() const
{
    // The smart pointer from Query is a temporary, so the caller gets a borrowed pointer without a
    // reference of its own: use it at once and don't store it.
    return Query<IJxProperty>(FPropertyRef->IFace()).Get();
}

void TGeneratorPropertyRowConnected::SetTpProperty(IJxProperty *property)
{
    // This sink can hold several connections; without the disconnect a previously bound item would
    // go on refreshing the row.
    FChangedEventSink->DisconnectAll();
    FPropertyRef->SetIFace(property);
    FPropertyEventsSink->SetIFace(property);
    if (!property) {
        SetDescription({});
        return;
    }
    SetDescription(property->GetItemDisplayName());
    Tag = property->GetCategory();
    setEnabled(property->GetEnabled());
    setVisible(property->GetVisible());
    FChangedEventSink->Connect(property);
    UpdateFromProperty();
}

void TGeneratorPropertyRowConnected::UpdateFromProperty()
{
    IJxProperty *property = TpProperty();
    if (!property) {
        return;
    }
    const bool prefixAllowed = GetAttributeUnitPrefixAllowed(property);
    const Variant displayValue = GetPropertyDisplayValue(property);
    // An empty display value leaves 0 here, and the format is then worked out for 0.
    double value = 0;
    if (!VarIsEmpty(displayValue)) {
        value = displayValue.AsDouble();
    }
    double lo = 0, hi = 0;
    GetAttributeNativeMinMaxDisplay(property, lo, hi);
    const TGeneratorRowFormat format =
        GeneratorRowFormat(value, lo, hi, GetAttributeDecimalCount(property), prefixAllowed);
    TUpDownSegmentDisplay &display = Display();
    if (format.HasDigits) {
        display.BeginUpdateValueText();
        display.SetValue(value);
        // The clamp keeps the cast within eight bits: a power of 200 becomes 120, where the bare
        // cast would wrap to -56.
        display.SetValuePower(static_cast<std::int8_t>(std::clamp(format.ValuePower, -120, 120)));
        display.SetDigitCount(format.DigitCount);
        display.SetDecimalCount(format.DecimalCount);
        display.EndUpdateValueText();
    } else {
        display.SetText({});
    }
    SetUnitPrefix(format.UnitPrefix);
    // Must follow SetUnitPrefix, which turns this flag on when given a prefix; in the reverse
    // order a false prefixAllowed could be lost.
    SetUnitPrefixPossible(prefixAllowed);
    SetUnit(GetAttributeUnit(property));
}

void TGeneratorPropertyRowConnected::DescriptionClick()
{
    if (IJxProperty *property = TpProperty(); property && isEnabled()) {
        EditPropertyValue(property);
    }
}

void TGeneratorPropertyRowConnected::ItemHiding(TObject *)
{
    FChangedEventSink->DisconnectAll();
    FPropertyEventsSink->SetIFace(nullptr);
    hide();
    // This runs inside a call from FPropertyRef, which the destructor frees, so the deletion waits
    // for the event loop.
    deleteLater();
}

void TGeneratorPropertyRowConnected::ItemEnabledChanged(TObject *, bool state)
{
    setEnabled(state);
}

void TGeneratorPropertyRowConnected::ItemVisibleChanged(TObject *, bool state)
{
    setVisible(state);
}

void TGeneratorPropertyRowConnected::ItemChanged(TObject *, IInterface *)
{
    UpdateFromProperty();
}

void TGeneratorPropertyRowConnected::ValueUpdateRequest(TObject *, double value)
{
    if (IJxProperty *property = TpProperty()) {
        // The digits are not set here; the refresh comes through ItemChanged, with the value the
        // item then reports.
        SetPropertyDisplayValue(property, Variant(value));
    }
}

void TGeneratorPropertyRowConnected::ValueIsInRange(TObject *, double value, bool &inRange)
{
    IJxProperty *property = TpProperty();
    if (!property) {
        // Without an item, inRange keeps what the caller put in.
        return;
    }
    double lo = 0, hi = 0;
    GetAttributeMinMaxDisplay(property, lo, hi);
    inRange = GeneratorValueInRange(value, lo, hi);
}

} // namespace kelvara
