#pragma once

#include "foundation/IJxAttribute.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxInterfaceItemForwarder.h"
#include "foundation/TJxPublishedItemAs.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

class TJxChangedEventSinkSingle;
class TJxChangedEventSrc;

// A forwarded property: value, kind and attribute list pass through to the contained
// property, and each of its changes is announced by the forwarder's own Changed event.
// Asked for IJxAttributeList it answers with GetAttributeList (none when that is nil).
class TJxPropertyForwarder : public TJxPublishedItemAs<TJxInterfaceItemForwarder, IJxProperty>
{
public:
    explicit TJxPropertyForwarder(IInterface *controller = nullptr);
    ~TJxPropertyForwarder() override;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;

    Variant GetValue() override;
    void SetValue(const Variant &value) override;
    const TTypeInfo *GetKind() override;
    // The contained item's attribute list; nil when it has none.
    virtual TComPtr<IJxAttributeList> GetAttributeList();

    TComPtr<IJxProperty> ContainedProperty() const;
    void SetContainedProperty(IJxProperty *property) { SetContainedPublishedItem(property); }
    void SetContainedPublishedItem(IInterface *item) override;

private:
    void ContainedChanged(TObject *sender);

    std::unique_ptr<TJxChangedEventSrc> FChangedEventSrc;
    std::unique_ptr<TJxChangedEventSinkSingle> FChangedEventSink;
};

// A forwarded property with an identity of its own: each of name, display name, group and
// category is its own when set (not empty, not 0), else the contained item's; the prefix
// is not used. Enabled (Visible) is its own flag and the contained item's; while the own
// flag is False the contained item's changes are not passed on.
class TJxPropertyForwarderAlias : public TJxPropertyForwarder
{
public:
    using TJxPropertyForwarder::TJxPropertyForwarder;

    std::string GetItemName() override;
    WideString GetItemDisplayName() override;
    std::uint32_t GetGroupID() override;
    TUICategory GetCategory() override;
    bool GetEnabled() override;
    bool GetVisible() override;
    bool GetGroupable() override { return FGroupable; }

    void SetItemName(std::string value) { FItemName = std::move(value); }
    void SetItemDisplayName(WideString value) { FItemDisplayName = std::move(value); }
    void SetGroupID(std::uint32_t value) noexcept { FGroupID = value; }
    void SetCategory(TUICategory value) noexcept { FCategory = value; }
    void SetGroupable(bool value) noexcept { FGroupable = value; }
    // A change is announced only while the contained item is enabled (visible): a
    // disabled contained item keeps the alias disabled either way.
    void SetEnabled(bool value);
    void SetVisible(bool value);

protected:
    void ContainedEnabledChanged(TObject *sender, bool newState) override;
    void ContainedVisibleChanged(TObject *sender, bool newState) override;

private:
    bool ContainedEnabled();
    bool ContainedVisible();

    std::string FItemName;
    WideString FItemDisplayName;
    std::uint32_t FGroupID = 0;
    TUICategory FCategory = 0;
    bool FGroupable = true;
    bool FEnabled = true;
    bool FVisible = true;
};

// An alias that scales the display of the contained property and offers another unit:
// the value passes through unscaled; its attribute list offers the contained gain (with
// the defaults of percentages and angles) times Gain, and Unit_ when it differs from the
// contained unit. The list is a snapshot built at every request.
class TJxPropertyForwarderGainOffset : public TJxPropertyForwarderAlias
{
public:
    using TJxPropertyForwarderAlias::TJxPropertyForwarderAlias;

    TComPtr<IJxAttributeList> GetAttributeList() override;

    double Gain() const noexcept { return FGain; }
    void SetGain(double value) noexcept { FGain = value; }
    const WideString &Unit_() const noexcept { return FUnit_; }
    void SetUnit_(WideString value) { FUnit_ = std::move(value); }

private:
    double FGain = 1.0;
    WideString FUnit_;
};

// Nil for a nil property; else a new forwarder aggregated by `controller` (stand-alone
// when nil) over `property`, with `prefix` before its name.
TComPtr<IJxProperty>
CreatePropertyForwarder(IJxProperty *property, IInterface *controller, std::string prefix);

} // namespace kelvara
