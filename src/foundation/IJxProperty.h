#pragma once

#include "foundation/IJxInterfaceItem.h"

namespace kelvara {

class Variant;
struct TTypeInfo;

// The interface item of a published property: its value and its type.
class IJxProperty : public IJxInterfaceItem
{
public:
    static constexpr TGUID IID = TGUID::FromText("{FC3B883C-3E96-46D7-9021-2636CFDAB4CF}");

    virtual Variant GetValue() = 0;
    virtual void SetValue(const Variant &value) = 0;
    virtual const TTypeInfo *GetKind() = 0;

protected:
    ~IJxProperty() = default;
};

} // namespace kelvara
