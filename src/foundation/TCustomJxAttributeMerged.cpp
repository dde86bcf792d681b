/*
 * Merges the values of several weakly referenced attributes into one cached value. A later Add, a
 * sub-attribute's change or a removal marks the cache stale; the next GetValue runs MergeValues
 * and stores the result through SetMergedValue, which may itself announce a change. The reference
 * list and the changed-event sink work as a pair: an attribute that can change enters both on Add
 * and is disconnected when the list reports its removal.
 */
#include "foundation/TCustomJxAttributeMerged.h"

#include "common/VariantRoutines.h"
#include "foundation/AttributeAccess.h"
#include "foundation/AttributeNames.h"
#include "foundation/IControlledObject.h"
#include "foundation/TJxChangedEventSinkMulti.h"
#include "foundation/TObjectReferences.h"
#include "platform/rtl/TypeInfo.h"

#include <exception>

namespace kelvara {
namespace {

bool NameEndsWithAny(std::string_view name, std::initializer_list<std::string_view> suffixes)
{
    for (std::string_view suffix : suffixes) {
        if (AttributeNameIs(name, suffix)) {
            return true;
        }
    }
    return false;
}

bool Less(const Variant &a, const Variant &b) noexcept
{
    // Values that cannot be compared count as not less, so the merge keeps the result it has.
    try {
        return a < b;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

TCustomJxAttributeMerged::TCustomJxAttributeMerged(IInterface *controller)
    : TJxChangeableAttribute(controller)
    , FSubAttributeRefs(CreateOwned<TObjectReferences>(/*keepAlive=*/false))
    , FChangedEventSink(std::make_unique<TJxChangedEventSinkMulti>())
{
    FSubAttributeRefs->OnObjectRemoved =
        TNotifyIUnknownIndex(this, &TCustomJxAttributeMerged::OnSubAttributeRemoved);
    FChangedEventSink->SetOnChanged(
        TNotifyIUnknown(this, &TCustomJxAttributeMerged::OnSubAttributeChanged));
}

TCustomJxAttributeMerged::~TCustomJxAttributeMerged() = default;

void TCustomJxAttributeMerged::BeforeDestruction() noexcept
{
    // The handlers are methods of this object, so they are unhooked while it is still whole; a
    // removal during teardown then cannot reach them.
    FSubAttributeRefs->OnObjectRemoved = {};
    FChangedEventSink->SetOnChanged({});
    TJxChangeableAttribute::BeforeDestruction();
}

bool TCustomJxAttributeMerged::Add(IJxAttribute *attribute)
{
    if (FSubAttributeRefs->Count() == 0) {
        FSubAttributeRefs->Add(attribute);
        // Constants have no changed event: only attributes that can change are listened to.
        static_cast<void>(FChangedEventSink->TryConnect(attribute));
        // A single attribute needs no merge: its value fills the cache directly.
        FItemName = attribute->GetItemName();
        FKind = attribute->GetKind();
        FValue = attribute->GetValue();
        FIsValueValid = true;
        return true;
    }
    if (attribute->GetItemName() != FItemName || attribute->GetKind() != FKind) {
        return false;
    }
    FSubAttributeRefs->Add(attribute);
    static_cast<void>(FChangedEventSink->TryConnect(attribute));
    // Stale first, then announced: a listener that reads the value inside Changed gets a fresh
    // merge, not the old cache.
    Invalidate();
    Changed();
    return true;
}

void TCustomJxAttributeMerged::Remove(IJxAttribute *attribute)
{
    FSubAttributeRefs->Remove(attribute);
}

void TCustomJxAttributeMerged::RemoveSubAttributesOf(IInterface *controller)
{
    for (std::int32_t i = FSubAttributeRefs->Count() - 1; i >= 0; --i) {
        // A removal can run handlers that drop further entries. If removing index 4 shrinks the
        // list from 5 to 3, index 3 is skipped and the loop goes on at 2.
        if (i >= FSubAttributeRefs->Count()) {
            continue;
        }
        IInterface *attribute = FSubAttributeRefs->Objects(i);
        TComPtr<IControlledObject> controlled;
        if (Supports(attribute, controlled) && controlled->GetController().Get() == controller) {
            FSubAttributeRefs->Remove(attribute);
        }
    }
}

void TCustomJxAttributeMerged::Clear()
{
    FItemName.clear();
    FSubAttributeRefs->Clear();
    Invalidate();
}

Variant TCustomJxAttributeMerged::GetValue()
{
    if (!FIsValueValid) {
        SetMergedValue(MergeValues());
    }
    return FValue;
}

void TCustomJxAttributeMerged::SetMergedValue(Variant value)
{
    // Set before Changed, so that a listener reading the value there gets the cache and does not
    // start another merge.
    FIsValueValid = true;
    // Arrays are not compared and always count as changed; so does a step between an empty and a
    // non-empty value.
    if (!VarIsArray(value) && VarIsEmpty(value) == VarIsEmpty(FValue)
        && SameVariantValues(value, FValue)) {
        return;
    }
    FValue = std::move(value);
    Changed();
}

Variant TCustomJxAttributeMerged::MergeValues()
{
    const std::int32_t count = FSubAttributeRefs->Count();
    std::vector<Variant> values;
    for (std::int32_t i = 0; i < count; ++i) {
        TComPtr<IJxAttribute> attribute;
        if (Supports(FSubAttributeRefs->Objects(i), attribute)) {
            values.push_back(attribute->GetValue());
        }
    }
    if (values.empty()) {
        return Unassigned;
    }
    Variant result = values.front();
    const std::string_view name = FItemName;
    if (NameEndsWithAny(name, {AttrMin, AttrNativeMin, AttrDecimalCount})) {
        // The largest value wins: minimums 1, 5 and 3 give 5, the tightest lower bound.
        for (const Variant &value : values) {
            if (Less(result, value)) {
                result = value;
            }
        }
    } else if (NameEndsWithAny(name, {AttrMax, AttrNativeMax})) {
        // The smallest value wins: maximums 10 and 7 give 7.
        for (const Variant &value : values) {
            if (Less(value, result)) {
                result = value;
            }
        }
    } else if (NameEndsWithAny(name, {AttrUnitPrefixAllowed, AttrUserDefinedAllowed})) {
        for (const Variant &value : values) {
            // One differing value settles the flag as False; equal values pass through unchanged.
            if (!SameVariantValues(value, result)) {
                return Variant(false);
            }
        }
    } else if (NameEndsWithAny(name,
                               {AttrAllowedSet,
                                AttrAliasKeyArray,
                                AttrAliasStringOrIDArray,
                                AttrAlternativeRangeArray})) {
        if (VarIsArray(result)) {
            for (std::size_t i = 1; i < values.size(); ++i) {
                result = VarArrayIntersect(result, values[i]);
            }
        } else if (IsSetTypeInfo(FKind)) {
            // -1 has all bits set, so the first AND copies that value's bits: sets 7 and 6 leave
            // 6, returned in the type of the first value.
            std::int64_t bits = -1;
            for (const Variant &value : values) {
                bits &= value.AsInt64();
            }
            result = VarAsType(Variant(bits), result.Type());
        } else {
            result.Clear();
        }
    } else {
        for (const Variant &value : values) {
            if (!SameVariantValues(value, result)) {
                return Unassigned;
            }
        }
    }
    return result;
}

void TCustomJxAttributeMerged::OnSubAttributeChanged(TObject *, IInterface *)
{
    Invalidate();
    Changed();
}

void TCustomJxAttributeMerged::OnSubAttributeRemoved(TObject *, IInterface *object, std::int32_t)
{
    Invalidate();
    // Constants were never connected, so the sink is asked first.
    if (FChangedEventSink->IndexOf(object) >= 0) {
        FChangedEventSink->Disconnect(object);
    }
    if (FSubAttributeRefs->Count() > 0) {
        Changed();
    } else {
        HideNotify();
    }
}

} // namespace kelvara
