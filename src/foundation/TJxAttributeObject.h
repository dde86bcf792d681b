#pragma once

#include "foundation/TJxCustomAttribute.h"

#include <memory>

namespace kelvara {

class TJxChangedEventSrc;
class TObject;

// An attribute that announces changes of its value to the sinks on its own connection
// points.
class TJxChangeableAttribute : public TJxCustomAttribute
{
public:
    explicit TJxChangeableAttribute(IInterface *controller);
    ~TJxChangeableAttribute() override;

    void Changed() noexcept;

private:
    std::unique_ptr<TJxChangedEventSrc> FChangedEventSrc;
};

// An attribute read live from a published property of the target object, named like that
// property ("RangeUnit"). Made through CreateObject; the set-up refuses a nil target and a
// target without the property.
class TJxAttributeObject : public TJxChangeableAttribute
{
public:
    TJxAttributeObject(TObject *targetObject, std::string itemName, IInterface *controller);

    Variant GetValue() override;
    const TTypeInfo *GetKind() override;

protected:
    void AfterConstruction() override;

private:
    TObject *FTargetObject;
};

} // namespace kelvara
