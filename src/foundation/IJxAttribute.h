#pragma once

#include "foundation/IJxInterfaceItem.h"

namespace kelvara {

class Variant;
struct TTypeInfo;

// A named value that describes a property to the user interface: a limit, the allowed
// values, the unit, aliases, display scaling, its default.
class IJxAttribute : public IJxPublishedItem
{
public:
    static constexpr TGUID IID = TGUID::FromText("{37039378-0800-4487-BA73-1E317764081C}");

    virtual Variant GetValue() = 0;
    // The type of the value; for an array value the element type.
    virtual const TTypeInfo *GetKind() = 0;

protected:
    ~IJxAttribute() = default;
};

class IJxAttributeList : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{69D348EB-EB5C-4873-B6AA-7778B9E20872}");

    virtual std::int32_t GetCount() = 0;
    virtual TComPtr<IJxAttribute> GetAttribute(std::int32_t nIndex) = 0;

protected:
    ~IJxAttributeList() = default;
};

} // namespace kelvara
