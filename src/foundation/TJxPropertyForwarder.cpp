/*
 * Makes one published item stand in for another: reads, writes and attribute requests go to the
 * contained property, and its change events are fired again as the forwarder's own.
 * SetContainedPublishedItem re-targets both the base class and the change sink, so the two follow
 * the same item. The alias variant lays its own name, group, category and state over the contained
 * ones, and the gain/offset variant builds on it by swapping gain and unit attributes in a list
 * made per request. CreatePropertyForwarder assembles a plain forwarder and returns it already
 * referenced.
 */
#include "foundation/TJxPropertyForwarder.h"

#include "foundation/AttributeAccess.h"
#include "foundation/AttributeNames.h"
#include "foundation/TJxChangedEventSinkSingle.h"
#include "foundation/TJxChangedEventSrc.h"
#include "foundation/TJxConstantAttribute.h"
#include "foundation/TJxInterfaceItemEventsSrc.h"
#include "platform/rtl/Exception.h"

#include <vector>

namespace kelvara {
namespace {

// The attribute list a gain/offset forwarder hands out: references to the attributes of
// another list at the time of the request, some of them replaced.
class TForwardedAttributeList : public TInterfaced<TOwnInterfacedObject, IJxAttributeList>
{
public:
    explicit TForwardedAttributeList(IJxAttributeList *source)
    {
        // A nil source gives an empty list, to which Put can still append.
        const std::int32_t count = source ? source->GetCount() : 0;
        for (std::int32_t i = 0; i < count; ++i) {
            FItems.push_back(source->GetAttribute(i));
        }
    }

    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    TComPtr<IJxAttribute> GetAttribute(std::int32_t nIndex) override
    {
        if (nIndex < 0 || nIndex >= GetCount()) {
            throw EListError();
        }
        return FItems[static_cast<std::size_t>(nIndex)];
    }

    // Replaces the first attribute whose name ends with `name`, or appends `attribute`.
    void Put(std::string_view name, TComPtr<IJxAttribute> attribute)
    {
        for (TComPtr<IJxAttribute> &item : FItems) {
            if (item && AttributeNameIs(item->GetItemName(), name)) {
                item = std::move(attribute);
                return;
            }
        }
        FItems.push_back(std::move(attribute));
    }

private:
    std::vector<TComPtr<IJxAttribute>> FItems;
};

} // namespace

TJxPropertyForwarder::TJxPropertyForwarder(IInterface *controller)
    : TJxPublishedItemAs(controller)
    , FChangedEventSrc(std::make_unique<TJxChangedEventSrc>(Self(), ConnectionPoints()))
    , FChangedEventSink(std::make_unique<TJxChangedEventSinkSingle>())
{
    FChangedEventSink->SetOnChanged(TNotifyEvent(this, &TJxPropertyForwarder::ContainedChanged));
}

TJxPropertyForwarder::~TJxPropertyForwarder()
{
    // Detached first, so no late change calls into a forwarder whose members are going away.
    FChangedEventSink->SetOnChanged({});
}

HRESULT TJxPropertyForwarder::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    // The attribute list is a separate object obtained through the virtual GetAttributeList, so a
    // derived class can hand out a changed one. While the object is being destroyed the request
    // goes to the base instead.
    if (iid == IJxAttributeList::IID && !Destroying()) {
        TComPtr<IJxAttributeList> list;
        try {
            list = GetAttributeList();
        } catch (...) {
            // Nothing may leave a noexcept function; a failure is answered as an unsupported
            // interface.
            list = nullptr;
        }
        if (list) {
            return list->QueryInterface(iid, obj);
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    return TInterfaced::QueryInterface(iid, obj);
}

TComPtr<IJxProperty> TJxPropertyForwarder::ContainedProperty() const
{
    return Query<IJxProperty>(ContainedItem());
}

void TJxPropertyForwarder::SetContainedPublishedItem(IInterface *item)
{
    // The base must take the item first, because the sink is then pointed at what ContainedItem
    // returns.
    TJxInterfaceItemForwarder::SetContainedPublishedItem(item);
    FChangedEventSink->SetIFace(ContainedItem());
}

Variant TJxPropertyForwarder::GetValue()
{
    return AskContained(&IJxProperty::GetValue, Variant());
}

void TJxPropertyForwarder::SetValue(const Variant &value)
{
    // Without a contained property the value is dropped.
    if (const TComPtr<IJxProperty> property = ContainedProperty()) {
        property->SetValue(value);
    }
}

const TTypeInfo *TJxPropertyForwarder::GetKind()
{
    return AskContained(&IJxProperty::GetKind, nullptr);
}

TComPtr<IJxAttributeList> TJxPropertyForwarder::GetAttributeList()
{
    return Query<IJxAttributeList>(ContainedItem());
}

void TJxPropertyForwarder::ContainedChanged(TObject * /*sender*/)
{
    FChangedEventSrc->DoChanged();
}

std::string TJxPropertyForwarderAlias::GetItemName()
{
    if (!FItemName.empty()) {
        return FItemName;
    }
    const TComPtr<IJxPublishedItem> item = ContainedPublishedItem();
    return item ? item->GetItemName() : std::string();
}

WideString TJxPropertyForwarderAlias::GetItemDisplayName()
{
    return FItemDisplayName.empty() ? TJxPropertyForwarder::GetItemDisplayName() : FItemDisplayName;
}

std::uint32_t TJxPropertyForwarderAlias::GetGroupID()
{
    // Zero means not set, so an alias cannot force group 0 over a contained non-zero one; the
    // category works alike.
    return FGroupID != 0 ? FGroupID : TJxPropertyForwarder::GetGroupID();
}

TUICategory TJxPropertyForwarderAlias::GetCategory()
{
    return FCategory != 0 ? FCategory : TJxPropertyForwarder::GetCategory();
}

bool TJxPropertyForwarderAlias::GetEnabled()
{
    return FEnabled && ContainedEnabled();
}

bool TJxPropertyForwarderAlias::GetVisible()
{
    return FVisible && ContainedVisible();
}

bool TJxPropertyForwarderAlias::ContainedEnabled()
{
    // The qualified call gives the contained state without this alias's flag, which the alias's
    // own GetEnabled would mix in.
    return TJxPropertyForwarder::GetEnabled();
}

bool TJxPropertyForwarderAlias::ContainedVisible()
{
    return TJxPropertyForwarder::GetVisible();
}

void TJxPropertyForwarderAlias::SetEnabled(bool value)
{
    if (value == FEnabled) {
        return;
    }
    FEnabled = value;
    // The outside state is FEnabled and the contained state together. With the contained item
    // disabled it is false before and after, so no event is due; with it enabled, the outside
    // state is the new FEnabled.
    if (ContainedEnabled()) {
        InterfaceItemEvents().DoEnabledChanged(FEnabled);
    }
}

void TJxPropertyForwarderAlias::SetVisible(bool value)
{
    if (value == FVisible) {
        return;
    }
    FVisible = value;
    if (ContainedVisible()) {
        InterfaceItemEvents().DoVisibleChanged(FVisible);
    }
}

void TJxPropertyForwarderAlias::ContainedEnabledChanged(TObject *sender, bool newState)
{
    // A disabled alias reads as disabled whatever the contained item does, so the contained item's
    // changes are kept back.
    if (FEnabled) {
        TJxPropertyForwarder::ContainedEnabledChanged(sender, newState);
    }
}

void TJxPropertyForwarderAlias::ContainedVisibleChanged(TObject *sender, bool newState)
{
    if (FVisible) {
        TJxPropertyForwarder::ContainedVisibleChanged(sender, newState);
    }
}

TComPtr<IJxAttributeList> TJxPropertyForwarderGainOffset::GetAttributeList()
{
    TComPtr<IJxAttributeList> source = TJxPropertyForwarderAlias::GetAttributeList();
    // With nothing to alter, the contained list itself is returned, which may be nil.
    if (FGain == 1.0 && FUnit_.empty()) {
        return source;
    }
    const TComPtr<IJxProperty> property = ContainedProperty();
    TComPtr<TForwardedAttributeList> list(CreateObject<TForwardedAttributeList>(source.Get()));
    if (FGain != 1.0) {
        // Gains multiply: a contained gain of 2.0 with FGain 0.5 is published as 1.0. Without a
        // property FGain stands alone.
        const double gain = (property ? GetAttributeGain(property.Get()) : 1.0) * FGain;
        list->Put(AttrGain,
                  TComPtr<IJxAttribute>(CreateObject<TJxConstantAttributeFloat>(
                      std::string(AttrGain), gain, nullptr)));
    }
    // An equal unit leaves the contained unit attribute in place.
    if (!FUnit_.empty() && (!property || FUnit_ != GetAttributeUnit(property.Get()))) {
        list->Put(AttrUnit,
                  TComPtr<IJxAttribute>(CreateObject<TJxConstantAttributeJxUnit>(
                      std::string(AttrUnit), FUnit_, nullptr)));
    }
    return TComPtr<IJxAttributeList>(list.Get());
}

TComPtr<IJxProperty>
CreatePropertyForwarder(IJxProperty *property, IInterface *controller, std::string prefix)
{
    if (!property) {
        return {};
    }
    TJxPropertyForwarder *forwarder = CreateObject<TJxPropertyForwarder>(controller);
    // The reference is taken before set-up, so calls that count the new object up and down do not
    // free it, and a raise releases it.
    const TComPtr<IJxProperty> result(static_cast<IJxProperty *>(forwarder));
    forwarder->SetItemNamePrefix(std::move(prefix));
    forwarder->SetContainedProperty(property);
    return result;
}

} // namespace kelvara
