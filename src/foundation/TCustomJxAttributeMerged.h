#pragma once

#include "foundation/TJxAttributeObject.h"
#include "foundation/TOwned.h"
#include "platform/rtl/Variant.h"

#include <memory>

namespace kelvara {

class TJxChangedEventSinkMulti;
class TObjectReferences;

// The same-named attribute of the sub-properties of a merged property, with one merged
// value: the largest minimum, the smallest maximum, the common allowed values and aliases,
// and so on (see MergeValues). Sub-attributes are weak references; the merged attribute
// hides when the last one goes. The value is cached and recomputed on the first read
// after a change, which announces it. Owned by the merged property's attribute list and
// aggregated by the merged property. Main thread.
class TCustomJxAttributeMerged : public TJxChangeableAttribute
{
public:
    explicit TCustomJxAttributeMerged(IInterface *controller);
    ~TCustomJxAttributeMerged() override;

    Variant GetValue() override;
    const TTypeInfo *GetKind() override { return FKind; }

    // The first attribute is always taken and names the merged attribute; later ones only
    // with the same name and type.
    virtual bool Add(IJxAttribute *attribute);
    void Remove(IJxAttribute *attribute);
    // Removes the sub-attributes aggregated by `controller`: a sub-property going away
    // takes its attributes along.
    void RemoveSubAttributesOf(IInterface *controller);
    void Clear();

protected:
    void BeforeDestruction() noexcept override;

    // The merged value of the sub-attributes, by the attribute's name.
    virtual Variant MergeValues();
    virtual void OnSubAttributeRemoved(TObject *sender, IInterface *object, std::int32_t index);

private:
    void OnSubAttributeChanged(TObject *sender, IInterface *source);
    void SetMergedValue(Variant value);
    void Invalidate() noexcept { FIsValueValid = false; }

    TOwned<TObjectReferences> FSubAttributeRefs;
    std::unique_ptr<TJxChangedEventSinkMulti> FChangedEventSink;
    bool FIsValueValid = false;
    Variant FValue;
    const TTypeInfo *FKind = nullptr;
};

// The merged attribute that merged properties create.
class TJxAttributeMerged : public TCustomJxAttributeMerged
{
public:
    using TCustomJxAttributeMerged::TCustomJxAttributeMerged;
};

} // namespace kelvara
