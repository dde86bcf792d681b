#pragma once

#include "platform/com/TComPtr.h"

namespace kelvara {

// An object that may be aggregated by a controller object.
class IControlledObject : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{C65B8E18-A946-4E96-ABA6-F01F583B0C8A}");

    // The controller; nil when the object stands free.
    virtual TComPtr<IInterface> GetController() noexcept = 0;

protected:
    ~IControlledObject() = default;
};

} // namespace kelvara
