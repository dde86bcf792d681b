#pragma once

#include "foundation/IJxAttribute.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxInterfaceItemMerged.h"
#include "platform/rtl/Variant.h"

#include <memory>

namespace kelvara {

class TJxAttributeList;
class TJxChangedEventSinkMulti;
class TJxChangedEventSrc;

// One property item for the same-named property of several objects: its value is the
// common value of the sub-properties (Unassigned while they disagree), announced with one
// changed event when it changes; writing sets every sub-property; its attributes are merged
// attributes. A property whose attributes or ranges do not merge stays in its list,
// disabled and invisible. Re-entrant: sub-properties announce their changes while SetValue
// runs, and may hide meanwhile. Main thread.
class TJxPropertyMerged : public TInterfaced<TJxInterfaceItemMerged, IJxProperty, IJxAttributeList>
{
public:
    explicit TJxPropertyMerged(IInterface *controller = nullptr);
    ~TJxPropertyMerged() override;

    // The IJxInterfaceItem methods once more, for the second path to it through the
    // merged interface.
    std::string GetItemName() override { return TJxInterfaceItemMerged::GetItemName(); }
    WideString GetItemDisplayName() override
    {
        return TJxInterfaceItemMerged::GetItemDisplayName();
    }
    std::uint32_t GetGroupID() override { return TJxInterfaceItemMerged::GetGroupID(); }
    TUICategory GetCategory() override { return TJxInterfaceItemMerged::GetCategory(); }
    bool GetEnabled() override { return TJxInterfaceItemMerged::GetEnabled(); }
    bool GetVisible() override { return TJxInterfaceItemMerged::GetVisible(); }
    bool GetGroupable() override { return TJxInterfaceItemMerged::GetGroupable(); }

    // Properties only, of the same type as the first; merges their attributes.
    bool Add(IJxInterfaceItem *item) override;

    Variant GetValue() override { return FValue; }
    // Sets every sub-property in turn. EConvertError stops the loop and passes on; other
    // errors of one sub-property (an invalid value among them) are dropped.
    void SetValue(const Variant &value) override;
    const TTypeInfo *GetKind() override { return FKind; }

    std::int32_t GetCount() override;
    TComPtr<IJxAttribute> GetAttribute(std::int32_t nIndex) override;

protected:
    void OnSubItemHiding(TObject *sender, IInterface *object) override;
    void OnSubItemRemoved(TObject *sender, IInterface *object, std::int32_t index) override;

private:
    bool MergeAttributes(IJxProperty *property);
    bool RangesValid();
    Variant ComputeValue();
    void OnSubPropertyChanged(TObject *sender, IInterface *source);
    // Recomputes the common value; announces it when it is assigned afterwards.
    void Recompute();

    std::unique_ptr<TJxChangedEventSrc> FChangedEventSrc;
    std::unique_ptr<TJxChangedEventSinkMulti> FChangedEventSink;
    std::unique_ptr<TJxAttributeList> FAttributeList;
    Variant FValue;
    const TTypeInfo *FKind = nullptr;
};

} // namespace kelvara
