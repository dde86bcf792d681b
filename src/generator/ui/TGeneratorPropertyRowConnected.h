#pragma once

#include "generator/ui/TGeneratorPropertyRow.h"

#include <memory>

namespace kelvara {

class IInterface;
class IJxProperty;
class TJxChangedEventSinkMulti;
class TJxInterfaceItemEventsSinkSingle;
class TObject;
class TObjectRef;

// A generator display row bound to one numeric property item: it shows the item's display
// value with the digits, decimals and prefix the value and the item's limits call for, and
// follows the item's changes, enabled and visible states. Turning the wheel on a digit
// writes the requested value to the item; a click on the label opens the item's value
// dialog. The row holds the item weakly and deletes itself (later) when the item hides.
// Owned by its Qt parent; main thread.
class TGeneratorPropertyRowConnected : public TGeneratorPropertyRow
{
public:
    explicit TGeneratorPropertyRowConnected(QWidget *parent = nullptr);
    ~TGeneratorPropertyRowConnected() override;

    // Nil: the row shows nothing and follows nothing.
    void SetTpProperty(IJxProperty *property);
    // The bound property; nil after it hid.
    IJxProperty *TpProperty() const;
    // Shows the property's present value, limits and unit.
    void UpdateFromProperty();

protected:
    void DescriptionClick() override;

private:
    void ItemHiding(TObject *sender);
    void ItemEnabledChanged(TObject *sender, bool state);
    void ItemVisibleChanged(TObject *sender, bool state);
    void ItemChanged(TObject *sender, IInterface *item);
    void ValueUpdateRequest(TObject *sender, double value);
    void ValueIsInRange(TObject *sender, double value, bool &inRange);

    TObjectRef *FPropertyRef;
    std::unique_ptr<TJxInterfaceItemEventsSinkSingle> FPropertyEventsSink;
    std::unique_ptr<TJxChangedEventSinkMulti> FChangedEventSink;
};

} // namespace kelvara
