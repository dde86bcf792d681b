/*
 * Provides attributes that can announce a change, and a kind whose value is read from a published
 * property of a target object. The item name doubles as the property name, and set-up checks both
 * target and property, so later reads rely on them.
 */
#include "foundation/TJxAttributeObject.h"

#include "foundation/PublishedProperties.h"
#include "foundation/TJxChangedEventSrc.h"
#include "foundation/TObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

TJxChangeableAttribute::TJxChangeableAttribute(IInterface *controller)
    : TJxCustomAttribute(controller)
    , FChangedEventSrc(std::make_unique<TJxChangedEventSrc>(Self(), ConnectionPoints()))
{}

TJxChangeableAttribute::~TJxChangeableAttribute() = default;

void TJxChangeableAttribute::Changed() noexcept
{
    FChangedEventSrc->DoChanged();
}

TJxAttributeObject::TJxAttributeObject(TObject *targetObject,
                                       std::string itemName,
                                       IInterface *controller)
    : TJxChangeableAttribute(controller)
    , FTargetObject(targetObject)
{
    // FItemName is inherited, so it cannot be set in the initializer list.
    FItemName = std::move(itemName);
}

void TJxAttributeObject::AfterConstruction()
{
    TJxChangeableAttribute::AfterConstruction();
    // Must come before the property lookup, which dereferences the target.
    if (FTargetObject == nullptr) {
        throw Exception(ClassName() + ": TargetObject must be set.");
    }
    if (GetPropertyKind(*FTargetObject, FItemName) == nullptr) {
        throw Exception(ClassName() + ": Property " + FItemName + " not found in target object "
                        + FTargetObject->ClassName() + ".");
    }
}

Variant TJxAttributeObject::GetValue()
{
    // Nothing is cached: each call reads the property again, so the target must outlive the
    // attribute.
    return GetPropertyVariant(*FTargetObject, FItemName, false);
}

const TTypeInfo *TJxAttributeObject::GetKind()
{
    return GetPropertyKind(*FTargetObject, FItemName);
}

} // namespace kelvara
