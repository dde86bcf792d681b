/*
 * Merges the same property of several objects into one item with a common value, a common kind and
 * a list of merged attributes. Add checks a sub-property, hands it to the base class, merges its
 * attributes and then connects to its changed event; after that the event handler and the removal
 * hook keep FValue current. An empty FValue stands for disagreement, and the decisions to
 * recompute and announce rest on it. The base class keeps the sub-items, so the place of each base
 * call matters to code that reads SubItemCount.
 */
#include "foundation/TJxPropertyMerged.h"

#include "foundation/AttributeAccess.h"
#include "foundation/AttributeNames.h"
#include "foundation/TCustomJxAttributeMerged.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxChangedEventSinkMulti.h"
#include "foundation/TJxChangedEventSrc.h"
#include "platform/rtl/Exception.h"

#include <vector>

namespace kelvara {

TJxPropertyMerged::TJxPropertyMerged(IInterface *controller)
    : TInterfaced(controller)
    , FChangedEventSrc(std::make_unique<TJxChangedEventSrc>(Self(), ConnectionPoints()))
    , FChangedEventSink(std::make_unique<TJxChangedEventSinkMulti>())
    , FAttributeList(std::make_unique<TJxAttributeList>())
{
    FChangedEventSink->SetOnChanged(
        TNotifyIUnknown(this, &TJxPropertyMerged::OnSubPropertyChanged));
}

// The handler is cleared first so that the sink cannot call into this object while its members are
// torn down.
TJxPropertyMerged::~TJxPropertyMerged()
{
    FChangedEventSink->SetOnChanged({});
}

bool TJxPropertyMerged::Add(IJxInterfaceItem *item)
{
    TComPtr<IJxProperty> property;
    if (!Supports(item, property)) {
        return false;
    }
    if (HasSubItem(item)) {
        return true;
    }
    // Read before the base Add, which raises the count. The first item sets the kind, and later
    // ones must have the same type info pointer.
    const bool first = SubItemCount() == 0;
    if (!first && property->GetKind() != FKind) {
        return false;
    }
    if (!TJxInterfaceItemMerged::Add(item)) {
        return false;
    }
    if (first) {
        FKind = property->GetKind();
    }
    // Must follow the base Add: MergeAttributes takes a count of 1 as the sign of the first item.
    // A failed merge only marks the item invalid; the sub-property stays and Add still answers
    // true.
    if (!MergeAttributes(property.Get()) || !RangesValid()) {
        MarkMergeInvalid();
    }
    FChangedEventSink->Connect(item);
    const Variant value = property->GetValue();
    if (first) {
        FValue = value;
    } else if (!SameVariantValues(value, FValue) && !VarIsEmpty(FValue)) {
        // Only the step from agreement to disagreement is announced. With values 5, 5, 7 the third
        // Add clears FValue and announces it; a fourth item finds it empty and stays silent.
        FValue.Clear();
        FChangedEventSrc->DoChanged();
    }
    return true;
}

bool TJxPropertyMerged::MergeAttributes(IJxProperty *property)
{
    TComPtr<IJxAttributeList> list;
    if (!Supports(property, list)) {
        for (std::int32_t k = 0; k < FAttributeList->Count(); ++k) {
            const std::string name = FAttributeList->GetAttributeObject(k)->GetItemName();
            if (!IsImplicitAttribute(FKind, name) && !IsDefaultOrIsStoredAttribute(name)) {
                return false;
            }
        }
        return true;
    }
    // A mismatch below only sets the result to false; the loops go on, so the remaining attributes
    // are still merged.
    bool result = true;
    const auto addMerged = [&](IJxAttribute *attribute) {
        TOwned<TJxAttributeMerged> owned = CreateOwned<TJxAttributeMerged>(Self());
        // The plain pointer is taken before the move, because the list owns the object afterwards.
        TJxAttributeMerged *merged = owned.get();
        FAttributeList->Add(std::move(owned));
        if (!merged->Add(attribute)) {
            result = false;
        }
    };
    if (SubItemCount() == 1) {
        for (std::int32_t i = 0; i < list->GetCount(); ++i) {
            addMerged(list->GetAttribute(i).Get());
        }
        return result;
    }
    // Two passes pair the lists by name. With A and B merged so far and B and C in the new list, B
    // is merged and marked, A is judged in the first pass and C, left unmarked, in the second.
    std::vector<bool> matched(static_cast<std::size_t>(list->GetCount()), false);
    const std::int32_t mergedCount = FAttributeList->Count();
    for (std::int32_t k = 0; k < mergedCount; ++k) {
        auto *merged = static_cast<TJxAttributeMerged *>(FAttributeList->GetAttributeObject(k));
        const std::string name = merged->GetItemName();
        const std::int32_t index = IndexOfAttribute(list.Get(), name);
        if (index < 0 || index >= static_cast<std::int32_t>(matched.size())) {
            if (!IsImplicitAttribute(FKind, name)) {
                result = false;
            }
            continue;
        }
        matched[static_cast<std::size_t>(index)] = true;
        if (!merged->Add(list->GetAttribute(index).Get())) {
            result = false;
        } else if (VarIsEmpty(merged->GetValue()) && !IsDefaultOrIsStoredAttribute(name)) {
            result = false;
        }
    }
    for (std::size_t i = 0; i < matched.size(); ++i) {
        if (matched[i]) {
            continue;
        }
        const TComPtr<IJxAttribute> attribute = list->GetAttribute(static_cast<std::int32_t>(i));
        const std::string name = attribute->GetItemName();
        if (IsImplicitAttribute(FKind, name)) {
            // The new merged entry starts with this one sub-attribute; the earlier sub-properties
            // add nothing to it.
            addMerged(attribute.Get());
        } else if (!IsDefaultOrIsStoredAttribute(name)) {
            result = false;
        }
    }
    return result;
}

bool TJxPropertyMerged::RangesValid()
{
    // The accessors read the merged attributes through this object's own interface, so the check
    // has to run after MergeAttributes. A merged Min of 10 with a Max of 5 gives false, and so
    // does an accessor that throws.
    IJxProperty *self = this;
    if (SubItemCount() == 1 || !PropertyIsNumeric(self)) {
        return true;
    }
    try {
        return GetAttributeMin(self) <= GetAttributeMax(self)
               && GetAttributeNativeMin(self) <= GetAttributeNativeMax(self);
    } catch (const std::exception &) {
        return false;
    }
}

void TJxPropertyMerged::SetValue(const Variant &value)
{
    ForEachSubItem([&](IInterface *entry) {
        TComPtr<IJxProperty> property;
        if (!Supports(entry, property)) {
            return;
        }
        try {
            property->SetValue(value);
        } catch (const EConvertError &) {
            // Nothing is rolled back: sub-properties set earlier in the loop keep the new value.
            throw;
        } catch (const std::exception &) {
            // The other objects are still set.
        }
    });
}

// Compares with the value of sub-item 0 and stops at the first difference: 3, 3, 4 gives
// Unassigned, while 3, 3, 3 gives 3.
Variant TJxPropertyMerged::ComputeValue()
{
    if (SubItemCount() == 0) {
        return Unassigned;
    }
    Variant value;
    for (std::int32_t i = 0; i < SubItemCount(); ++i) {
        TComPtr<IJxProperty> property;
        if (!Supports(SubItem(i).Get(), property)) {
            continue;
        }
        if (i == 0) {
            value = property->GetValue();
        } else if (!SameVariantValues(property->GetValue(), value)) {
            return Unassigned;
        }
    }
    return value;
}

void TJxPropertyMerged::Recompute()
{
    FValue = ComputeValue();
    if (!VarIsEmpty(FValue)) {
        FChangedEventSrc->DoChanged();
    }
}

// Setting three sub-properties from 1 to 2, each announcing its change, runs through both
// branches. The first change finds 2, 1, 1 and announces an empty value, the second recomputes
// silently, and the third finds 2, 2, 2 and announces 2. The extra reference keeps this object
// alive if a listener releases it meanwhile.
void TJxPropertyMerged::OnSubPropertyChanged(TObject *, IInterface *source)
{
    const TComPtr<IInterface> keep(Self());
    if (VarIsEmpty(FValue)) {
        Recompute();
        return;
    }
    TComPtr<IJxProperty> property;
    if (Supports(source, property) && !SameVariantValues(property->GetValue(), FValue)) {
        FValue = ComputeValue();
        FChangedEventSrc->DoChanged();
    }
}

void TJxPropertyMerged::OnSubItemHiding(TObject *sender, IInterface *object)
{
    // The check covers an item that hides before Add has connected it.
    if (FChangedEventSink->IndexOf(object) >= 0) {
        FChangedEventSink->Disconnect(object);
    }
    // The merged attributes hold the sub-property's attributes, and through them the
    // sub-property: let go of them now.
    for (std::int32_t k = 0; k < FAttributeList->Count(); ++k) {
        static_cast<TCustomJxAttributeMerged *>(FAttributeList->GetAttributeObject(k))
            ->RemoveSubAttributesOf(object);
    }
    TJxInterfaceItemMerged::OnSubItemHiding(sender, object);
}

// While FValue is assigned the remaining items still agree, so only an empty value needs a new
// look: with 5 and 7, removing the 7 leaves 5, which Recompute announces. The extra reference is
// held because the base call follows that announcement.
void TJxPropertyMerged::OnSubItemRemoved(TObject *sender, IInterface *object, std::int32_t index)
{
    const TComPtr<IInterface> keep(Self());
    if (SubItemCount() > 0 && VarIsEmpty(FValue)) {
        Recompute();
    }
    TJxInterfaceItemMerged::OnSubItemRemoved(sender, object, index);
}

std::int32_t TJxPropertyMerged::GetCount()
{
    return FAttributeList->Count();
}

TComPtr<IJxAttribute> TJxPropertyMerged::GetAttribute(std::int32_t nIndex)
{
    return FAttributeList->GetAttribute(nIndex);
}

} // namespace kelvara
