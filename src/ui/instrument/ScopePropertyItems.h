#pragma once

#include "instruments/hw/HWObjectInterfaces.h"
#include "ui/base/TJxInterfaceItemTBItem.h"

#include <string>

class QAction;

namespace kelvara {

// A channel's published property (bandwidth, probe gain, the demonstration signal) on its
// dock bar: the value, its presets as drop-down and the value dialog, shown through a
// TJxTBItemAction that owns the item. The property is the interface item of the bound
// object named PropertyID; an object whose list names its items without their group part
// is searched for the member name too. Binding the same object again does nothing. Main
// thread.
class TJxPropertyToolbarLabelItemScope : public TJxPropertyTBItemShortCaption
{
public:
    explicit TJxPropertyToolbarLabelItemScope(std::string propertyID);

    virtual const char *ClassName() const noexcept = 0;
    const std::string &PropertyID() const noexcept { return FPropertyID; }
    IScopeHW *ScopeHW() const noexcept { return FScopeHW.Get(); }
    // Binds the item to the object's property. Raises Exception "<class>: Scope/Channel
    // should have properties." for an object without interface items and "<class>:
    // Scope/Channel does not have property <id>." when the property is missing. The usage
    // traces take the object's dock-bar prefix.
    virtual void SetScopeHW(IScopeHW *value);
    // The object publishes the property.
    bool IsSupportedScopeHW(IInterface *scopeHW) const;

private:
    TComPtr<IScopeHW> FScopeHW;
    std::string FPropertyID;
};

// The channel's bandwidth as its value only.
class TJxPropertyToolbarLabelItemBandwidth : public TJxPropertyToolbarLabelItemScope
{
public:
    TJxPropertyToolbarLabelItemBandwidth();
    const char *ClassName() const noexcept override
    {
        return "TJxPropertyToolbarLabelItemBandwidth";
    }
};

// The probe gain, name above value.
class TJxPropertyToolbarLabelItemProbeGain : public TJxPropertyToolbarLabelItemScope
{
public:
    TJxPropertyToolbarLabelItemProbeGain();
    const char *ClassName() const noexcept override
    {
        return "TJxPropertyToolbarLabelItemProbeGain";
    }
};

// The demonstration channel's signal, named "Signal", name above value.
class TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo : public TJxPropertyToolbarLabelItemScope
{
public:
    TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo();
    const char *ClassName() const noexcept override
    {
        return "TJxPropertyToolbarLabelItemSignalTypeAndSourceDemo";
    }
};

// The property item inside its toolbar action, or nil when `item` shows none.
TJxPropertyToolbarLabelItemScope *PropertyItemOf(QAction &item);

} // namespace kelvara
